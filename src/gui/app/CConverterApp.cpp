// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: style, font and icon of the program, then the main window's run.
#include "app/CConverterApp.h"

#include <QDir>

#include "app/CConverterDlg.h"
#include "app/Language.h"
#include "app/SingleInstance.h"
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
    // The program ends when the main window's run does (InitInstance), never because some
    // other window happened to close last.
    setQuitOnLastWindowClosed(false);
    ApplyLanguage(LanguageFromEnvironment());
}

QStringList CConverterApp::FileArguments(const QStringList& arguments, const QString& dir) {
    QStringList files;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (!(options && argument.startsWith(QLatin1Char('-'))) && !argument.isEmpty()) {
            files.append(QDir::cleanPath(QDir(dir).absoluteFilePath(argument)));
        }
    }
    return files;
}

int CConverterApp::InitInstance() {
    // Made first, so that a stop signal during start-up waits in its pipe for the window.
    StopSignals stopSignals;
    const QStringList files = FileArguments(arguments(), QDir::currentPath());
    // A second start in the same session adds its files to the window already open.
    SingleInstance instance;
    if (instance.HandOver(files)) return 0;
    // The window object is made here, so the start directory is the current directory now.
    CConverterDlg dialog;
    connect(&stopSignals, &StopSignals::stopRequested, &dialog, &CConverterDlg::OnStopSignal);
    instance.Listen();
    connect(&instance, &SingleInstance::filesArrived, &dialog, [&dialog](const QStringList& more) {
        if (!more.isEmpty()) dialog.AddSourcesInBackground(more);
        dialog.showNormal();
        dialog.raise();
        dialog.activateWindow();
    });
    // The window shows before a large folder is walked.
    if (!files.isEmpty()) dialog.AddSourcesInBackground(files);
    dialog.RunModal();
    return 0;
}

}  // namespace vlk
