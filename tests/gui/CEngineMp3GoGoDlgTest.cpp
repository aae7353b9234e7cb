// SPDX-License-Identifier: GPL-3.0-or-later
// The GoGo settings window: its choices, what it shows, how the modes enable their controls,
// what Save writes; the shared cases do the rest.
#include "dialogs/CEngineMp3GoGoDlg.h"

#include <QtTest>

#include "SettingsDlgSuite.h"

namespace vlk {

using test::Changed;
using test::Raw;
using test::Shown;

// Runs the mp3 flavour of the shared cases against the GoGo window. It adds checks of the control
// ranges and of which controls each bitrate mode or rate choice enables.
class CEngineMp3GoGoDlgTest : public test::Mp3SettingsDlgSuite {
    Q_OBJECT

  public:
    CEngineMp3GoGoDlgTest() : Mp3SettingsDlgSuite("gogo") {}

  protected:
    void AddShowRows() const override;
    void AddSaveRows() const override;

  private slots:
    void choices();
    void enabling_data();
    void enabling();
};

// Each Changed row starts from these defaults and alters only the fields its lambda sets.
const Mp3GoGoSettings kDefaults = DefaultSettings().mp3GoGo;

// Fixes the sizes the rows rely on: a 0–9 quality slider, 17 bitrates in 1065 and 3 resample rates
// in 1076.
void CEngineMp3GoGoDlgTest::choices() {
    test::Fixture f(Window());
    auto* slider = test::Control<QSlider>(f.dialog.get(), 1077);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 9);
    QCOMPARE(test::Control<QComboBox>(f.dialog.get(), 1065)->count(), 17);
    QCOMPARE(test::Control<QComboBox>(f.dialog.get(), 1076)->count(), 3);
    // The processor-unit flags change nothing in our encoder: not offered, still carried.
    QVERIFY(test::Open(*f.dialog));
    // These checks come after Open because isVisible is false for every child of a window that has
    // not been shown. 1070 stays visible, which shows the eight boxes are hidden on purpose rather
    // than merely unshown.
    for (const int id : {1055, 1056, 1057, 1058, 1059, 1062, 1060, 1061})
        QVERIFY(!test::Control(f.dialog.get(), id)->isVisible());
    QVERIFY(test::Control(f.dialog.get(), 1070)->isVisible());
}

void CEngineMp3GoGoDlgTest::AddShowRows() const {
    // CBR (1098) enables only the bitrate list 1065. The VBR range lists 1066 and 1067 and the
    // resample list 1076 stay disabled, yet they still show their stored values.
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
                       "1051: 50/15 µs"};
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
    // Index 17 is one past the 17 bitrates, and indexes -1, 3 and 5 fall outside their lists.
    // Codes 0, 4, 0 and 3 match no button, so no mode is checked and nothing is disabled.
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

// Each row clicks its steps in order, then states whether the bitrate list, the four VBR range
// controls and the resample list end up enabled.
void CEngineMp3GoGoDlgTest::enabling_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("bitrateList");
    QTest::addColumn<bool>("rangeLists");
    QTest::addColumn<bool>("resampleList");
    // Clicking VBR first and then CBR checks that leaving VBR disables the range controls again.
    QTest::newRow("CBR") << QStringList{"1064", "1098"} << true << false << false;
    QTest::newRow("ABR") << QStringList{"1064", "1063"} << true << false << false;
    QTest::newRow("VBR") << QStringList{"1064"} << false << true << false;
    // Resampling enables 1076 without touching the bitrate mode, which stays at its default CBR.
    QTest::newRow("resample") << QStringList{"1075"} << true << false << true;
    QTest::newRow("back to the source's rate")
        << QStringList{"1075", "1074"} << true << false << false;
}

void CEngineMp3GoGoDlgTest::enabling() {
    QFETCH(QStringList, steps);
    QFETCH(bool, bitrateList);
    QFETCH(bool, rangeLists);
    QFETCH(bool, resampleList);
    test::Fixture f(Window());
    QVERIFY(test::Open(*f.dialog));
    test::Apply(f.dialog.get(), steps);
    // CBR and ABR both use 1065; only VBR moves the choice over to the range lists.
    QCOMPARE(test::Control(f.dialog.get(), 1065)->isEnabled(), bitrateList);
    // The two range lists and their companions 1068 and 1069 are enabled and disabled together.
    for (const int id : {1066, 1068, 1067, 1069})
        QCOMPARE(test::Control(f.dialog.get(), id)->isEnabled(), rangeLists);
    QCOMPARE(test::Control(f.dialog.get(), 1076)->isEnabled(), resampleList);
    // The quality slider does not depend on the mode.
    QVERIFY(test::Control(f.dialog.get(), 1077)->isEnabled());
    // Exactly two of the three mode buttons are unchecked, so one always stays checked and the
    // three act as one exclusive group.
    QCOMPARE(Shown(f.dialog.get(), {1098, 1063, 1064}).filter("unchecked").size(), 2);
}

void CEngineMp3GoGoDlgTest::AddSaveRows() const {
    QTest::newRow("unchanged") << Raw(kDefaults) << QStringList{} << Raw(kDefaults);
    // CCITT is item 2 of the emphasis list but its stored code is 3, so the index and the code are
    // written separately.
    QTest::newRow("emphasis CCITT is 2 and 3")
        << Raw(kDefaults) << QStringList{"1051=CCITT"} << Changed(kDefaults, [](auto& s) {
               s.emphasisIndex = 2;
               s.emphasis = 3;
           });
    // 无 is item 0 with code 0; unlike CCITT, the index and the code agree here.
    QTest::newRow("emphasis 无 is 0 and 0")
        << Raw(kDefaults) << QStringList{"1051=无"} << Changed(kDefaults, [](auto& s) {
               s.emphasisIndex = 0;
               s.emphasis = 0;
           });
    // ABR writes mode 2, and 224 is item 14 of the bitrate list.
    QTest::newRow("ABR 224") << Raw(kDefaults) << QStringList{"1063", "1065=224"}
                             << Changed(kDefaults, [](auto& s) {
                                    s.bitrateMode = 2;
                                    s.bitrateIndex = 14;
                                    s.bitrate = 224;
                                });
    // 56 is picked in CBR before switching to VBR. The now disabled list still saves index 6 and
    // 56, alongside the range 40 (index 4) to 192 (index 13).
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
    // The two boxes unchecked at defaults, 1055 and 1057, are the two flags that turn on. One
    // click on each of the ten boxes also clears the other six processor flags, psychoacoustics
    // and the lowpass filter.
    QTest::newRow("each box its own flag")
        << Raw(kDefaults) << QStringList{"1055", "1056", "1057", "1058", "1059",
                                         "1062", "1060", "1061", "1073", "1052"}
        << Changed(kDefaults, [](auto& s) {
               s.useMMX = 1;
               s.use3DNow = 1;
               s.useEMMX = s.useE3DNow = s.useKNI = s.useSSE2 = s.useCMov = s.useAltivec = 0;
               s.psychoacoustics = s.lowpassFilter = 0;
           });
    // Joint stereo writes channel code 3 and the LAME tag (1053) writes kind 1. Resampling writes
    // mode 2 with 32000 at index 0, and the slider's end position is 9.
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
    // The row starts with the LAME tag and resampling set. Clicking 1054 and 1074 writes back the
    // default tag and rate codes, so mono's channel code 1 is the only change.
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

}  // namespace vlk

// QTEST_MAIN supplies main(), which creates the Qt application and runs this object's test slots.
QTEST_MAIN(vlk::CEngineMp3GoGoDlgTest)
#include "CEngineMp3GoGoDlgTest.moc"
