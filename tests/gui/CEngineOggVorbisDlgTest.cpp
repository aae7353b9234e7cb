// SPDX-License-Identifier: GPL-3.0-or-later
// The Ogg Vorbis settings window: its choices, what it shows, the three modes, the quality table
// behind what Save writes; the shared cases do the rest.
#include "dialogs/CEngineOggVorbisDlg.h"

#include <QtTest>

#include "SettingsDlgSuite.h"

namespace vlk {

using test::Changed;
using test::Raw;
using test::Shown;

// Runs the shared settings-window cases against the Ogg Vorbis window. It adds checks of its lists
// and of how the three bitrate modes switch their controls.
class CEngineOggVorbisDlgTest : public test::SettingsDlgSuite {
    Q_OBJECT

  public:
    CEngineOggVorbisDlgTest() : SettingsDlgSuite("ogg") {}

  protected:
    void AddShowRows() const override;
    void AddSaveRows() const override;

  private slots:
    void choices();
    void modes_data();
    void modes();
};

// Each Changed row starts from these defaults and alters only the fields its lambda sets.
const OggVorbisSettings kDefaults = DefaultSettings().oggVorbis;

// Fixes the 0–9 quality slider, the 12 ABR bitrates, 350 at index 10 of the true VBR list, and the
// 7 resample rates.
void CEngineOggVorbisDlgTest::choices() {
    test::Fixture f(Window());
    auto* slider = test::Control<QSlider>(f.dialog.get(), 1109);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 9);
    QCOMPARE(test::Control<QComboBox>(f.dialog.get(), 1110)->count(), 12);
    QCOMPARE(test::Control<QComboBox>(f.dialog.get(), 1111)->itemText(10), QStringLiteral("350"));
    QCOMPARE(test::Control<QComboBox>(f.dialog.get(), 1116)->count(), 7);
}

void CEngineOggVorbisDlgTest::AddShowRows() const {
    // Quality VBR (1106) enables the slider. Both bitrate lists show item 5, which is 128, while
    // disabled. The resample list is disabled because the source rate (1114) is checked.
    QTest::newRow("defaults: quality VBR at 5, lists 128 and disabled")
        << Raw(kDefaults)
        << QStringList{"1106: checked",
                       "1109: 5",
                       "1113: shown",
                       "1107: unchecked",
                       "1110: 128 (disabled)",
                       "1122: shown (disabled)",
                       "1108: unchecked",
                       "1111: 128 (disabled)",
                       "1123: shown (disabled)",
                       "1114: checked",
                       "1115: unchecked",
                       "1116: 44100 (disabled)",
                       "1118: unchecked",
                       "1117: checked"};
    // Mode 3 checks true VBR (1108) and enables only 1111, which shows 500 at index 11. Index 0
    // shows 48 in the ABR list and 8000 in the resample list, and channel count 1 checks 1118.
    QTest::newRow("true VBR, resampling, mono")
        << Raw(OggVorbisSettings{3, 2, 1, 0, 1.0f, 0, 11, 0, 48, 500, 8000})
        << QStringList{"1106: unchecked", "1109: 0 (disabled)",  "1113: shown (disabled)",
                       "1107: unchecked", "1110: 48 (disabled)", "1122: shown (disabled)",
                       "1108: checked",   "1111: 500",           "1123: shown",
                       "1114: unchecked", "1115: checked",       "1116: 8000",
                       "1118: checked",   "1117: unchecked"};
    // Mode 4, rate mode 0 and channel count 3 check no button, so nothing is disabled. Index 12 is
    // one past the 12 ABR rates, -1 is below the true VBR list, and 7 is one past the 7 resample
    // rates.
    QTest::newRow("codes and indexes outside the lists: nothing chosen, all enabled")
        << Raw(OggVorbisSettings{4, 0, 3, 5, 0.5f, 12, -1, 7, 1, 2, 3})
        << QStringList{"1106: unchecked", "1109: 5",         "1113: shown",     "1107: unchecked",
                       "1110: none",      "1122: shown",     "1108: unchecked", "1111: none",
                       "1123: shown",     "1114: unchecked", "1115: unchecked", "1116: none",
                       "1118: unchecked", "1117: unchecked"};
}

// Each row clicks its steps, then gives the expected text of the three mode buttons and of the
// controls each one enables.
void CEngineOggVorbisDlgTest::modes_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("VBR") << QStringList{"1108", "1106"}
                         << QStringList{"1106: checked",         "1109: 5",
                                        "1113: shown",           "1107: unchecked",
                                        "1110: 128 (disabled)",  "1122: shown (disabled)",
                                        "1108: unchecked",       "1111: 128 (disabled)",
                                        "1123: shown (disabled)"};
    QTest::newRow("ABR") << QStringList{"1107"}
                         << QStringList{"1106: unchecked",
                                        "1109: 5 (disabled)",
                                        "1113: shown (disabled)",
                                        "1107: checked",
                                        "1110: 128",
                                        "1122: shown",
                                        "1108: unchecked",
                                        "1111: 128 (disabled)",
                                        "1123: shown (disabled)"};
    QTest::newRow("true VBR") << QStringList{"1107", "1108"}
                              << QStringList{"1106: unchecked",
                                             "1109: 5 (disabled)",
                                             "1113: shown (disabled)",
                                             "1107: unchecked",
                                             "1110: 128 (disabled)",
                                             "1122: shown (disabled)",
                                             "1108: checked",
                                             "1111: 128",
                                             "1123: shown"};
    // Clicking the checked button again leaves it checked, so the group never ends with no mode
    // chosen.
    QTest::newRow("clicking the checked mode keeps it") << QStringList{"1107", "1107"}
                                                        << QStringList{"1106: unchecked",
                                                                       "1109: 5 (disabled)",
                                                                       "1113: shown (disabled)",
                                                                       "1107: checked",
                                                                       "1110: 128",
                                                                       "1122: shown",
                                                                       "1108: unchecked",
                                                                       "1111: 128 (disabled)",
                                                                       "1123: shown (disabled)"};
}

// After the mode steps, resampling is switched on and off to show that 1116 follows the rate
// buttons whatever the bitrate mode.
void CEngineOggVorbisDlgTest::modes() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    test::Fixture f(Window());
    QVERIFY(test::Open(*f.dialog));
    test::Apply(f.dialog.get(), steps);
    QCOMPARE(Shown(f.dialog.get(), {1106, 1109, 1113, 1107, 1110, 1122, 1108, 1111, 1123}), shown);
    test::Apply(f.dialog.get(), {"1115"});
    QVERIFY(test::Control(f.dialog.get(), 1116)->isEnabled());
    test::Apply(f.dialog.get(), {"1114"});
    QVERIFY(!test::Control(f.dialog.get(), 1116)->isEnabled());
}

void CEngineOggVorbisDlgTest::AddSaveRows() const {
    QTest::newRow("unchanged") << Raw(kDefaults) << QStringList{} << Raw(kDefaults);
    // Positions map to quality as (10 − position) / 10, so position 0 gives 1.0.
    QTest::newRow("slider far left is 0 and quality 1.0")
        << Raw(kDefaults) << QStringList{"1109=home"} << Changed(kDefaults, [](auto& s) {
               s.qualityPosition = 0;
               s.quality = 1.0f;
           });
    // Position 9 gives (10 − 9) / 10 = 0.1.
    QTest::newRow("slider far right is 9 and quality 0.1")
        << Raw(kDefaults) << QStringList{"1109=end"} << Changed(kDefaults, [](auto& s) {
               s.qualityPosition = 9;
               s.quality = 0.1f;
           });
    // Position 3 gives (10 − 3) / 10 = 0.7.
    QTest::newRow("slider at 3 is quality 0.7")
        << Raw(kDefaults) << QStringList{"1109=3"} << Changed(kDefaults, [](auto& s) {
               s.qualityPosition = 3;
               s.quality = 0.7f;
           });
    // The stored quality follows the position, whatever it held before.
    QTest::newRow("quality recomputed from the position")
        << Changed(kDefaults, [](auto& s) { s.quality = 0.25f; }) << QStringList{}
        << Raw(kDefaults);
    // Only the true VBR list is changed, so the ABR index and bitrate keep their defaults.
    QTest::newRow("true VBR 500 is mode 3, index 11, 500; ABR keeps its own")
        << Raw(kDefaults) << QStringList{"1108", "1111=500"} << Changed(kDefaults, [](auto& s) {
               s.bitrateMode = 3;
               s.trueVbrBitrateIndex = 11;
               s.trueVbrBitrate = 500;
           });
    // 350 is item 10 here, just as in the true VBR list.
    QTest::newRow("ABR 350") << Raw(kDefaults) << QStringList{"1107", "1110=350"}
                             << Changed(kDefaults, [](auto& s) {
                                    s.bitrateMode = 2;
                                    s.abrBitrateIndex = 10;
                                    s.abrBitrate = 350;
                                });
    // Resampling writes mode 2 with 8000 at index 0, and mono writes channel count 1.
    QTest::newRow("resample 8000, mono")
        << Raw(kDefaults) << QStringList{"1115", "1116=8000", "1118"}
        << Changed(kDefaults, [](auto& s) {
               s.sampleRateMode = 2;
               s.resampleRateIndex = 0;
               s.resampleRate = 8000;
               s.channelCount = 1;
           });
    // The VBR, source-rate and stereo buttons write the default codes back. Index 5 maps to 128,
    // 128 and 44100 in the three lists, which the stored values already match.
    QTest::newRow("back to VBR, source rate, stereo")
        << Raw(OggVorbisSettings{2, 2, 1, 5, 0.5f, 5, 5, 5, 128, 128, 44100})
        << QStringList{"1106", "1114", "1117"} << Raw(kDefaults);
    // Nothing is looked up outside the lists, and unchecked groups keep their codes.
    const QByteArray outside = Raw(OggVorbisSettings{0, 3, 0, 5, 0.5f, 12, -3, 7, 1, 2, 3});
    QTest::newRow("no selection keeps index and value") << outside << QStringList{} << outside;
}

}  // namespace vlk

// QTEST_MAIN supplies main(), which creates the Qt application and runs this object's test slots.
QTEST_MAIN(vlk::CEngineOggVorbisDlgTest)
#include "CEngineOggVorbisDlgTest.moc"
