// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: GetWavFileInfo on arbitrary file content.
#include <cstdlib>

#include "FuzzFile.h"
#include "inspection/InfoReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vlk::fuzz::FuzzFile file;
    // Every outcome is a one-line text; an empty one would leave the list cell blank.
    if (vlk::GetWavFileInfo(file.Hold(data, size)).empty()) std::abort();
    return 0;
}
