// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: sets up Qt, runs the main window and ends with it.
#pragma once

#include <QApplication>
#include <QStringList>

namespace vlk {

class CConverterApp : public QApplication {
    Q_OBJECT

  public:
    CConverterApp(int& argc, char** argv);
    // Runs the main window modally, with the files named on the command line listed; its end
    // is the end of the program.
    int InitInstance();

    // The files and folders among the arguments (the program's name first), made absolute
    // against dir; anything starting with '-' before a "--" is an option and left out.
    static QStringList FileArguments(const QStringList& arguments, const QString& dir);
};

}  // namespace vlk
