// The Blade settings window: shown values, Save, and leaving without saving.
#include "dialogs/CEngineMp3BladeDlg.h"

#include <QtTest>

#include "SettingsDlgTestSupport.h"
#include "support/CXTargetButton.h"

namespace vlk {

using test::Bytes;
using test::Changed;
using test::Raw;
using test::Shown;

class CEngineMp3BladeDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void frameAndLayout();
    void shows_data();
    void shows();
    void save_data();
    void save();
    void closingWithoutSave_data();
    void closingWithoutSave();

  private:
    struct Fixture {
        Fixture() { dialog.SetSettings(&record.mp3Blade); }
        ConverterSettings record = DefaultSettings();
        CEngineMp3BladeDlg dialog;
    };
};

const QList<int> kAll{1008, 1009, 1010, 1011, 1012, 1018, 1013, 1014, 1015};
const Mp3BladeSettings kDefaults = DefaultSettings().mp3Blade;

void CEngineMp3BladeDlgTest::frameAndLayout() {
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(f.dialog.objectName(), QStringLiteral("130"));
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Mp3 Blade 类型"));
    QCOMPARE(f.dialog.size(), DialogUnits(f.dialog.font()).Size(148, 127));
    QCOMPARE(test::LayoutFaults(&f.dialog), QStringList());
    QCOMPARE(f.dialog.SaveButton()->objectName(), QStringLiteral("1016"));
    QCOMPARE(f.dialog.CancelButton()->objectName(), QStringLiteral("1017"));
}

void CEngineMp3BladeDlgTest::shows_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("defaults") << Raw(kDefaults)
                              << QStringList{"1008: 44100",   "1009: 320",       "1010: unchecked",
                                             "1011: checked", "1012: unchecked", "1018: checked",
                                             "1013: checked", "1014: checked",   "1015: checked"};
    QTest::newRow("each flag on its own box")
        << Raw(Mp3BladeSettings{1, 0, 0, 0, 0, 0, 32, 32000, 3})
        << QStringList{"1008: 32000",     "1009: 32",      "1010: unchecked",
                       "1011: unchecked", "1012: checked", "1018: unchecked",
                       "1013: unchecked", "1014: checked", "1015: unchecked"};
    QTest::newRow("indexes and code outside the lists")
        << Raw(Mp3BladeSettings{0, 1, 0, 0, 14, 3, 320, 44100, 4})
        << QStringList{"1008: none",      "1009: none",      "1010: unchecked",
                       "1011: unchecked", "1012: unchecked", "1018: unchecked",
                       "1013: unchecked", "1014: unchecked", "1015: checked"};
}

void CEngineMp3BladeDlgTest::shows() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, shown);
    Fixture f;
    f.record.mp3Blade = test::FromRaw<Mp3BladeSettings>(stored);
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(Shown(&f.dialog, kAll), shown);
}

void CEngineMp3BladeDlgTest::save_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("unchanged") << Raw(kDefaults) << QStringList{} << Raw(kDefaults);
    QTest::newRow("32 kbps and 32000 Hz are both index 0")
        << Raw(kDefaults) << QStringList{"1009=32", "1008=32000"}
        << Changed(kDefaults, [](auto& s) {
               s.bitrateIndex = 0;
               s.bitrate = 32;
               s.sampleRateIndex = 0;
               s.sampleRate = 32000;
           });
    QTest::newRow("160 kbps, 48000 Hz") << Raw(kDefaults) << QStringList{"1009=160", "1008=48000"}
                                        << Changed(kDefaults, [](auto& s) {
                                               s.bitrateIndex = 9;
                                               s.bitrate = 160;
                                               s.sampleRateIndex = 2;
                                               s.sampleRate = 48000;
                                           });
    QTest::newRow("dual channel") << Raw(kDefaults) << QStringList{"1012"}
                                  << Changed(kDefaults, [](auto& s) { s.channelMode = 3; });
    QTest::newRow("mono") << Raw(kDefaults) << QStringList{"1010"}
                          << Changed(kDefaults, [](auto& s) { s.channelMode = 1; });
    QTest::newRow("each box clears its own flag")
        << Raw(kDefaults) << QStringList{"1018", "1013", "1014", "1015"}
        << Changed(kDefaults,
                   [](auto& s) { s.privateBit = s.originalBit = s.copyrightBit = s.crcBit = 0; });
    QTest::newRow("copyright only")
        << Raw(kDefaults) << QStringList{"1018", "1013", "1015"}
        << Changed(kDefaults, [](auto& s) { s.privateBit = s.originalBit = s.crcBit = 0; });
    // Nothing is looked up outside the lists: those pairs and the unchecked mode stay.
    QTest::newRow("no selection keeps index and value")
        << Raw(Mp3BladeSettings{1, 1, 1, 1, 20, -1, 999, 11025, 7}) << QStringList{}
        << Raw(Mp3BladeSettings{1, 1, 1, 1, 20, -1, 999, 11025, 7});
}

void CEngineMp3BladeDlgTest::save() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, saved);
    Fixture f;
    f.record.mp3Blade = test::FromRaw<Mp3BladeSettings>(stored);
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, steps);
    QTest::mouseClick(f.dialog.SaveButton(), Qt::LeftButton);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(Bytes(f.record.mp3Blade), Bytes(test::FromRaw<Mp3BladeSettings>(saved)));
}

void CEngineMp3BladeDlgTest::closingWithoutSave_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void CEngineMp3BladeDlgTest::closingWithoutSave() {
    QFETCH(QString, way);
    Fixture f;
    const ConverterSettings before = f.record;
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, {"1009=32", "1008=32000", "1010", "1014"});
    test::CloseWithoutSave(f.dialog, 1017, way, 0);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(Bytes(f.record), Bytes(before));
}

}  // namespace vlk

QTEST_MAIN(vlk::CEngineMp3BladeDlgTest)
#include "CEngineMp3BladeDlgTest.moc"
