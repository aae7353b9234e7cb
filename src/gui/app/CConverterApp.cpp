// The application object: style, font and icon of the program, then the main window's run.
#include "app/CConverterApp.h"

#include "app/CConverterDlg.h"
#include "app/StopSignals.h"
#include "support/DialogUnits.h"
#include "support/ResourceIcons.h"

namespace vlk {

CConverterApp::CConverterApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("vlk"));
    setApplicationDisplayName(QString());
    setDesktopFileName(QStringLiteral("vlk"));
    // Every window is laid out in pixels from its font; one style everywhere keeps the
    // controls' own sizes, and so the layouts, the same on every desktop.
    setStyle(QStringLiteral("Fusion"));
    setFont(DialogUnits::DialogFont());
    setWindowIcon(ResourceIcons::Icon(128));
    // The main window hides while the progress window runs; when that one closes no window is
    // visible for a moment, which must not end the program. Its end is the main window's end.
    setQuitOnLastWindowClosed(false);
}

int CConverterApp::InitInstance() {
    // Made first, so that a stop signal during start-up waits in its pipe for the window.
    StopSignals stopSignals;
    // The window object is made here, so the start directory is the current directory now.
    CConverterDlg dialog;
    connect(&stopSignals, &StopSignals::stopRequested, &dialog, &CConverterDlg::OnStopSignal);
    dialog.RunModal();
    return 0;
}

}  // namespace vlk
