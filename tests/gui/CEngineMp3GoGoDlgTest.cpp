// The GoGo settings window: shown values, mode enabling, VBR range, Save, leaving unsaved.
#include "dialogs/CEngineMp3GoGoDlg.h"

#include <QtTest>

#include "SettingsDlgTestSupport.h"
#include "support/CXTargetButton.h"

namespace vlk {

using test::Bytes;
using test::Changed;
using test::Raw;
using test::Shown;

class CEngineMp3GoGoDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void frameAndLayout();
    void shows_data();
    void shows();
    void enabling_data();
    void enabling();
    void vbrRange_data();
    void vbrRange();
    void save_data();
    void save();
    void closingWithoutSave_data();
    void closingWithoutSave();

  private:
    struct Fixture {
        Fixture() { dialog.SetSettings(&record.mp3GoGo); }
        ConverterSettings record = DefaultSettings();
        CEngineMp3GoGoDlg dialog;
    };
};

const QList<int> kAll{1098, 1063, 1064, 1065, 1066, 1068, 1067, 1069, 1055, 1056,
                      1057, 1058, 1059, 1062, 1060, 1061, 1070, 1071, 1072, 1053,
                      1054, 1073, 1052, 1074, 1075, 1076, 1077, 1051};
const Mp3GoGoSettings kDefaults = DefaultSettings().mp3GoGo;

void CEngineMp3GoGoDlgTest::frameAndLayout() {
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(f.dialog.objectName(), QStringLiteral("134"));
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Mp3 GoGo 类型"));
    QCOMPARE(f.dialog.size(), DialogUnits(f.dialog.font()).Size(282, 156));
    QCOMPARE(test::LayoutFaults(&f.dialog), QStringList());
    QCOMPARE(f.dialog.SaveButton()->objectName(), QStringLiteral("1079"));
    QCOMPARE(f.dialog.CancelButton()->objectName(), QStringLiteral("1080"));
    auto* slider = test::Control<QSlider>(&f.dialog, 1077);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 9);
    QCOMPARE(test::Control<QComboBox>(&f.dialog, 1065)->count(), 17);
    QCOMPARE(test::Control<QComboBox>(&f.dialog, 1076)->count(), 3);
}

void CEngineMp3GoGoDlgTest::shows_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("defaults: CBR 128, MMX and 3DNow off, VBR tag")
        << Raw(kDefaults)
        << QStringList{"1098: checked",
                       "1063: unchecked",
                       "1064: unchecked",
                       "1065: 128",
                       "1066: 128 (disabled)",
                       "1068: shown (disabled)",
                       "1067: 320 (disabled)",
                       "1069: shown (disabled)",
                       "1055: unchecked",
                       "1056: checked",
                       "1057: unchecked",
                       "1058: checked",
                       "1059: checked",
                       "1062: checked",
                       "1060: checked",
                       "1061: checked",
                       "1070: unchecked",
                       "1071: checked",
                       "1072: unchecked",
                       "1053: unchecked",
                       "1054: checked",
                       "1073: checked",
                       "1052: checked",
                       "1074: checked",
                       "1075: unchecked",
                       "1076: 44100 (disabled)",
                       "1077: 0",
                       "1051: 50/15ms"};
    // Every flag the other way round, so each box is shown to read its own field.
    QTest::newRow("VBR, resampling, LAME tag, flags swapped")
        << Raw(Mp3GoGoSettings{1, 0, 0, 0,   0, 0, 0,     1, 0, 0, 0, 16, 0,
                               2, 2, 8, 320, 8, 3, 48000, 3, 3, 2, 1, 6})
        << QStringList{
               "1098: unchecked", "1063: unchecked", "1064: checked",   "1065: 8 (disabled)",
               "1066: 8",         "1068: shown",     "1067: 320",       "1069: shown",
               "1055: checked",   "1056: unchecked", "1057: checked",   "1058: unchecked",
               "1059: unchecked", "1062: unchecked", "1060: unchecked", "1061: unchecked",
               "1070: unchecked", "1071: unchecked", "1072: checked",   "1053: checked",
               "1054: unchecked", "1073: unchecked", "1052: unchecked", "1074: unchecked",
               "1075: checked",   "1076: 48000",     "1077: 6",         "1051: CCITT"};
    QTest::newRow("codes and indexes outside the lists: nothing chosen, all enabled")
        << Changed(kDefaults,
                   [](auto& s) {
                       s.bitrateIndex = 17;
                       s.vbrMinBitrateIndex = -1;
                       s.emphasisIndex = 3;
                       s.resampleRateIndex = 5;
                       s.bitrateMode = 0;
                       s.channelMode = 4;
                       s.sampleRateMode = 0;
                       s.tagKind = 3;
                   })

        << QStringList{"1098: unchecked", "1063: unchecked", "1064: unchecked", "1065: none",
                       "1066: none",      "1068: shown",     "1067: 320",       "1069: shown",
                       "1055: unchecked", "1056: checked",   "1057: unchecked", "1058: checked",
                       "1059: checked",   "1062: checked",   "1060: checked",   "1061: checked",
                       "1070: unchecked", "1071: unchecked", "1072: unchecked", "1053: unchecked",
                       "1054: unchecked", "1073: checked",   "1052: checked",   "1074: unchecked",
                       "1075: unchecked", "1076: none",      "1077: 0",         "1051: none"};
}

void CEngineMp3GoGoDlgTest::shows() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, shown);
    Fixture f;
    // A previous opening in VBR mode with the source's rate must leave nothing disabled behind.
    f.record.mp3GoGo.bitrateMode = 3;
    QVERIFY(test::Open(f.dialog));
    f.dialog.reject();
    f.record.mp3GoGo = test::FromRaw<Mp3GoGoSettings>(stored);
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(Shown(&f.dialog, kAll), shown);
}

void CEngineMp3GoGoDlgTest::enabling_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("bitrateList");
    QTest::addColumn<bool>("rangeLists");
    QTest::addColumn<bool>("resampleList");
    QTest::newRow("CBR") << QStringList{"1064", "1098"} << true << false << false;
    QTest::newRow("ABR") << QStringList{"1064", "1063"} << true << false << false;
    QTest::newRow("VBR") << QStringList{"1064"} << false << true << false;
    QTest::newRow("resample") << QStringList{"1075"} << true << false << true;
    QTest::newRow("back to the source's rate")
        << QStringList{"1075", "1074"} << true << false << false;
}

void CEngineMp3GoGoDlgTest::enabling() {
    QFETCH(QStringList, steps);
    QFETCH(bool, bitrateList);
    QFETCH(bool, rangeLists);
    QFETCH(bool, resampleList);
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, steps);
    QCOMPARE(test::Control(&f.dialog, 1065)->isEnabled(), bitrateList);
    for (const int id : {1066, 1068, 1067, 1069})
        QCOMPARE(test::Control(&f.dialog, id)->isEnabled(), rangeLists);
    QCOMPARE(test::Control(&f.dialog, 1076)->isEnabled(), resampleList);
    // The quality slider does not depend on the mode.
    QVERIFY(test::Control(&f.dialog, 1077)->isEnabled());
    QCOMPARE(Shown(&f.dialog, {1098, 1063, 1064}).filter("unchecked").size(), 2);
}

void CEngineMp3GoGoDlgTest::vbrRange_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("maximum below the minimum turns back")
        << QStringList{"1066=128", "1067=96"} << QStringList{"1066: 128", "1067: 128"};
    QTest::newRow("minimum above the maximum turns back")
        << QStringList{"1067=160", "1066=256"} << QStringList{"1066: 160", "1067: 160"};
    QTest::newRow("equal bitrates are allowed")
        << QStringList{"1067=224", "1066=224"} << QStringList{"1066: 224", "1067: 224"};
}

void CEngineMp3GoGoDlgTest::vbrRange() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    Fixture f;
    f.record.mp3GoGo.bitrateMode = 3;
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, steps);
    QCOMPARE(Shown(&f.dialog, {1066, 1067}), shown);
}

void CEngineMp3GoGoDlgTest::save_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("unchanged") << Raw(kDefaults) << QStringList{} << Raw(kDefaults);
    QTest::newRow("emphasis CCITT is 2 and 3")
        << Raw(kDefaults) << QStringList{"1051=CCITT"} << Changed(kDefaults, [](auto& s) {
               s.emphasisIndex = 2;
               s.emphasis = 3;
           });
    QTest::newRow("emphasis 无 is 0 and 0")
        << Raw(kDefaults) << QStringList{"1051=无"} << Changed(kDefaults, [](auto& s) {
               s.emphasisIndex = 0;
               s.emphasis = 0;
           });
    QTest::newRow("ABR 224") << Raw(kDefaults) << QStringList{"1063", "1065=224"}
                             << Changed(kDefaults, [](auto& s) {
                                    s.bitrateMode = 2;
                                    s.bitrateIndex = 14;
                                    s.bitrate = 224;
                                });
    QTest::newRow("VBR keeps the disabled bitrate list as shown")
        << Raw(kDefaults) << QStringList{"1065=56", "1064", "1066=40", "1067=192"}
        << Changed(kDefaults, [](auto& s) {
               s.bitrateMode = 3;
               s.bitrateIndex = 6;
               s.bitrate = 56;
               s.vbrMinBitrateIndex = 4;
               s.vbrMinBitrate = 40;
               s.vbrMaxBitrateIndex = 13;
               s.vbrMaxBitrate = 192;
           });
    QTest::newRow("each box its own flag")
        << Raw(kDefaults) << QStringList{"1055", "1056", "1057", "1058", "1059",
                                         "1062", "1060", "1061", "1073", "1052"}
        << Changed(kDefaults, [](auto& s) {
               s.useMMX = 1;
               s.use3DNow = 1;
               s.useEMMX = s.useE3DNow = s.useKNI = s.useSSE2 = s.useCMov = s.useAltivec = 0;
               s.psychoacoustics = s.lowpassFilter = 0;
           });
    QTest::newRow("joint stereo, LAME tag, resample 32000, quality 9")
        << Raw(kDefaults) << QStringList{"1072", "1053", "1075", "1076=32000", "1077=9"}
        << Changed(kDefaults, [](auto& s) {
               s.channelMode = 3;
               s.tagKind = 1;
               s.sampleRateMode = 2;
               s.resampleRateIndex = 0;
               s.resampleRate = 32000;
               s.quality = 9;
           });
    QTest::newRow("mono, VBR tag, source rate") << Changed(kDefaults, [](auto& s) {
        s.tagKind = 1;
        s.sampleRateMode = 2;
    }) << QStringList{"1070", "1054", "1074"} << Changed(kDefaults, [](auto& s) {
        s.channelMode = 1;
    });
    // Nothing is looked up outside the lists, and unchecked groups keep their codes.
    const QByteArray outside = Changed(kDefaults, [](auto& s) {
        s.bitrateIndex = 20;
        s.bitrate = 1;
        s.emphasisIndex = 3;
        s.emphasis = 9;
        s.resampleRateIndex = -1;
        s.resampleRate = 7;
        s.bitrateMode = 0;
        s.channelMode = 5;
        s.sampleRateMode = 4;
        s.tagKind = 0;
    });
    QTest::newRow("no selection keeps index and value") << outside << QStringList{} << outside;
}

void CEngineMp3GoGoDlgTest::save() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, saved);
    Fixture f;
    f.record.mp3GoGo = test::FromRaw<Mp3GoGoSettings>(stored);
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, steps);
    QTest::mouseClick(f.dialog.SaveButton(), Qt::LeftButton);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(Bytes(f.record.mp3GoGo), Bytes(test::FromRaw<Mp3GoGoSettings>(saved)));
}

void CEngineMp3GoGoDlgTest::closingWithoutSave_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void CEngineMp3GoGoDlgTest::closingWithoutSave() {
    QFETCH(QString, way);
    Fixture f;
    const ConverterSettings before = f.record;
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog,
                {"1064", "1067=256", "1055", "1072", "1053", "1075", "1077=3", "1051=CCITT"});
    test::CloseWithoutSave(f.dialog, 1080, way, 0);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(Bytes(f.record), Bytes(before));
}

}  // namespace vlk

QTEST_MAIN(vlk::CEngineMp3GoGoDlgTest)
#include "CEngineMp3GoGoDlgTest.moc"
