// Takes the settings windows' screenshots for docs/ under a real X server (xvfb-run), with the
// default settings, and reports layout faults of each window.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <cstdio>
#include <memory>

#include "SettingsDlgTestSupport.h"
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
    dialog.grab().save(path);
    dialog.reject();
    return faults;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString docs = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(docs);
    ConverterSettings record = DefaultSettings();
    int faults = 0;
    {
        CEngineWavPcmDlg d;
        d.SetSettings(&record.wavPcm);
        faults += Shoot(d, docs + "/CEngineWavPcmDlg.png");
    }
    {
        CEngineApeMonkeyDlg d;
        d.SetSettings(&record.apeMonkey);
        faults += Shoot(d, docs + "/CEngineApeMonkeyDlg.png");
    }
    {
        CEngineMp3BladeDlg d;
        d.SetSettings(&record.mp3Blade);
        faults += Shoot(d, docs + "/CEngineMp3BladeDlg.png");
    }
    {
        CEngineMp3LameDlg d;
        d.SetSettings(&record.mp3Lame);
        faults += Shoot(d, docs + "/CEngineMp3LameDlg.png");
    }
    {
        CEngineMp3GoGoDlg d;
        d.SetSettings(&record.mp3GoGo);
        faults += Shoot(d, docs + "/CEngineMp3GoGoDlg.png");
    }
    {
        CEngineOggVorbisDlg d;
        d.SetSettings(&record.oggVorbis);
        faults += Shoot(d, docs + "/CEngineOggVorbisDlg.png");
    }
    {
        CGeneralSettingsDlg d;
        d.SetSettings(&record.general);
        faults += Shoot(d, docs + "/CGeneralSettingsDlg.png");
    }
    return faults == 0 ? 0 : 1;
}
