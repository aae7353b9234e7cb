// SPDX-License-Identifier: GPL-3.0-or-later
// Entry point of the desktop program.
#include "app/CConverterApp.h"

int main(int argc, char** argv) {
    vlk::CConverterApp app(argc, argv);
    return app.InitInstance();
}
