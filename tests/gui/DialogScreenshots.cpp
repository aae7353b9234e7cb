// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the settings windows' screenshots for docs/ under xvfb-run and reports layout faults.
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "SettingsDlgSuite.h"
#include "SettingsDlgTestSupport.h"
#include "app/CConverterApp.h"
#include "app/Language.h"

using namespace vlk;

namespace {

int Shoot(QDialog& dialog, const QString& path) {
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return 1;
    QTest::qWait(200);
    int faults = 0;
    for (const QString& fault : test::LayoutFaults(&dialog)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(fault));
        ++faults;
    }
    // From the screen, as the user sees it.
    dialog.screen()->grabWindow(dialog.winId()).save(path);
    dialog.reject();
    return faults;
}

}  // namespace

int main(int argc, char** argv) {
    CConverterApp app(argc, argv);
    const QString docs = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(docs);
    // The application follows LANG; the English shots get their own names.
    const QString suffix =
        LanguageFromEnvironment() == UiLanguage::English ? QStringLiteral("-en") : QString();
    int faults = 0;
    for (const test::SettingsWindow& window : test::SettingsWindows()) {
        ConverterSettings record = DefaultSettings();
        // Not the home folder of the machine that takes the shots.
        SetOutputFolder(record.general, "/home/user/Music/");
        const auto dialog = window.make(record);
        faults += Shoot(*dialog, docs + "/" + window.name + "-settings" + suffix + ".png");
    }
    return faults == 0 ? 0 : 1;
}
