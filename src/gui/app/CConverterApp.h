// The application object: sets up Qt, runs the main window and ends with it.
#pragma once

#include <QApplication>

namespace vlk {

class CConverterApp : public QApplication {
    Q_OBJECT

  public:
    CConverterApp(int& argc, char** argv);
    // Runs the main window modally; its end is the end of the program.
    int InitInstance();
};

}  // namespace vlk
