// Takes the settings windows' screenshots for docs/ under xvfb-run and reports layout faults.
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "SettingsDlgTestSupport.h"
#include "app/CConverterApp.h"
#include "dialogs/CEngineApeMonkeyDlg.h"
#include "dialogs/CEngineMp3BladeDlg.h"
#include "dialogs/CEngineMp3GoGoDlg.h"
#include "dialogs/CEngineMp3LameDlg.h"
#include "dialogs/CEngineOggVorbisDlg.h"
#include "dialogs/CEngineWavPcmDlg.h"
#include "dialogs/CGeneralSettingsDlg.h"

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
    ConverterSettings record = DefaultSettings();
    int faults = 0;
    {
        CEngineWavPcmDlg d;
        d.SetSettings(&record.wavPcm);
        faults += Shoot(d, docs + "/wav-settings.png");
    }
    {
        CEngineApeMonkeyDlg d;
        d.SetSettings(&record.apeMonkey);
        faults += Shoot(d, docs + "/ape-settings.png");
    }
    {
        CEngineMp3BladeDlg d;
        d.SetSettings(&record.mp3Blade);
        faults += Shoot(d, docs + "/blade-settings.png");
    }
    {
        CEngineMp3LameDlg d;
        d.SetSettings(&record.mp3Lame);
        faults += Shoot(d, docs + "/lame-settings.png");
    }
    {
        CEngineMp3GoGoDlg d;
        d.SetSettings(&record.mp3GoGo);
        faults += Shoot(d, docs + "/gogo-settings.png");
    }
    {
        CEngineOggVorbisDlg d;
        d.SetSettings(&record.oggVorbis);
        faults += Shoot(d, docs + "/ogg-settings.png");
    }
    {
        CGeneralSettingsDlg d;
        d.SetSettings(&record.general);
        faults += Shoot(d, docs + "/general-settings.png");
    }
    return faults == 0 ? 0 : 1;
}
