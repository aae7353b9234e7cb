// SPDX-License-Identifier: GPL-3.0-or-later
// The LAME settings window: its choices, what it shows, how the modes enable their controls, what
// Save writes; the shared cases do the rest.
#include "dialogs/CEngineMp3LameDlg.h"

#include <QtTest>

#include "SettingsDlgSuite.h"

namespace vlk {

using test::Changed;
using test::Items;
using test::Raw;
using test::Shown;

// Runs the mp3 flavour of the shared cases against the LAME window. It adds checks of its lists
// and of which controls each bitrate mode enables.
class CEngineMp3LameDlgTest : public test::Mp3SettingsDlgSuite {
    Q_OBJECT

  public:
    CEngineMp3LameDlgTest() : Mp3SettingsDlgSuite("lame") {}

  protected:
    void AddShowRows() const override;
    void AddSaveRows() const override;

  private slots:
    void choices();
    void enabling_data();
    void enabling();
};

// What the bitrate modes enable and disable.
const QList<int> kModeControls{1022, 1023, 1024, 1032, 1049, 1050,
                               1026, 1036, 1027, 1037, 1038, 1028};
// Each Changed row starts from these defaults and alters only the fields its lambda sets.
const Mp3LameSettings kDefaults = DefaultSettings().mp3Lame;

// Pins list contents whose positions are the stored indexes. For example, 64 is index 7 and 192 is
// index 13 in every bitrate list, and 44100 is index 7 of the nine resample rates.
void CEngineMp3LameDlgTest::choices() {
    test::Fixture f(Window());
    const QStringList bitrates{"8",  "16",  "24",  "32",  "40",  "48",  "56",  "64", "80",
                               "96", "112", "128", "160", "192", "224", "256", "320"};
    // The CBR, ABR, VBR minimum and VBR maximum lists share the same 17 entries, so an index means
    // the same bitrate in each.
    for (const int id : {1022, 1023, 1024, 1032}) QCOMPARE(Items(f.dialog.get(), id), bitrates);
    QCOMPARE(Items(f.dialog.get(), 1027),
             (QStringList{"无", "默认", "原版", "新建", "MTRH", "ABR"}));
    QCOMPARE(Items(f.dialog.get(), 1031), (QStringList{"8000", "11025", "12000", "16000", "22050",
                                                       "24000", "32000", "44100", "48000"}));
    QCOMPARE(Items(f.dialog.get(), 1033),
             (QStringList{"无", "正常", "低", "高", "声音", "R3mix", "电话线", "SW", "AM", "FM",
                          "Voice1", "广播", "录音", "HIFI", "CD", "录音室"}));
    // The VBR quality slider 1026 spans 0–9, the range vbrQuality is stored in.
    auto* slider = test::Control<QSlider>(f.dialog.get(), 1026);
    QCOMPARE(slider->minimum(), 0);
    QCOMPARE(slider->maximum(), 9);
}

void CEngineMp3LameDlgTest::AddShowRows() const {
    // CBR is checked, so of the twelve mode controls only 1022 is enabled. The resample list 1031
    // is disabled while the source's rate (1029) is chosen.
    QTest::newRow("defaults: CBR 128, only its list enabled")
        << Raw(kDefaults)
        << QStringList{"1019: checked",
                       "1022: 128",
                       "1020: unchecked",
                       "1023: 128 (disabled)",
                       "1021: unchecked",
                       "1024: 128 (disabled)",
                       "1049: shown (disabled)",
                       "1032: 320 (disabled)",
                       "1050: shown (disabled)",
                       "1026: 0 (disabled)",
                       "1036: shown (disabled)",
                       "1027: 默认 (disabled)",
                       "1037: shown (disabled)",
                       "1038: checked (disabled)",
                       "1028: checked (disabled)",
                       "1039: unchecked",
                       "1040: checked",
                       "1041: unchecked",
                       "1042: checked",
                       "1043: checked",
                       "1044: checked",
                       "1045: checked",
                       "1029: checked",
                       "1030: unchecked",
                       "1031: 44100 (disabled)",
                       "1033: 正常",
                       "1140: unchecked",
                       "1141: checked"};
    // Selections made from the record are not coupled: a minimum above the maximum shows as
    // stored.
    QTest::newRow("VBR, resampling, MPEG1, joint stereo, crossed range")
        << Changed(kDefaults,
                   [](auto& s) {
                       // Mode 3 checks VBR (1021), which enables its ten controls and leaves 1022
                       // and 1023 disabled.
                       s.bitrateMode = 3;
                       s.sampleRateMode = 2;
                       s.mpegVersion = 1;
                       s.channelMode = 3;
                       // Index 16 shows 320 in the minimum list and index 0 shows 8 in the maximum
                       // list.
                       s.vbrMinBitrateIndex = 16;
                       s.vbrMaxBitrateIndex = 0;
                       s.vbrQuality = 7;
                       // bitReservoir 0 clears 1028, and privateBit 0 clears 1042.
                       s.bitReservoir = 0;
                       s.privateBit = 0;
                   })
        << QStringList{"1019: unchecked", "1022: 128 (disabled)",
                       "1020: unchecked", "1023: 128 (disabled)",
                       "1021: checked",   "1024: 320",
                       "1049: shown",     "1032: 8",
                       "1050: shown",     "1026: 7",
                       "1036: shown",     "1027: 默认",
                       "1037: shown",     "1038: checked",
                       "1028: unchecked", "1039: unchecked",
                       "1040: unchecked", "1041: checked",
                       "1042: unchecked", "1043: checked",
                       "1044: checked",   "1045: checked",
                       "1029: unchecked", "1030: checked",
                       "1031: 44100",     "1033: 正常",
                       "1140: checked",   "1141: unchecked"};
    QTest::newRow("codes and indexes outside the lists: nothing chosen, all enabled")
        << Changed(kDefaults,
                   [](auto& s) {
                       // Mode 0 checks no bitrate button, so all twelve mode controls and 1031
                       // stay enabled.
                       s.bitrateMode = 0;
                       s.sampleRateMode = 3;
                       // MPEG version 25 and channel code -1 match no button, so 1140, 1141 and
                       // 1039–1041 are all unchecked.
                       s.mpegVersion = 25;
                       s.channelMode = -1;
                       // Indexes 17, 6, 16 and 9 each equal their list's length, one past the last
                       // item, and -1 is below the first item, so those combos show none.
                       s.cbrBitrateIndex = 17;
                       s.abrBitrateIndex = -1;
                       s.vbrMethodIndex = 6;
                       s.presetIndex = 16;
                       s.resampleRateIndex = 9;
                   })
        << QStringList{"1019: unchecked", "1022: none",      "1020: unchecked", "1023: none",
                       "1021: unchecked", "1024: 128",       "1049: shown",     "1032: 320",
                       "1050: shown",     "1026: 0",         "1036: shown",     "1027: none",
                       "1037: shown",     "1038: checked",   "1028: checked",   "1039: unchecked",
                       "1040: unchecked", "1041: unchecked", "1042: checked",   "1043: checked",
                       "1044: checked",   "1045: checked",   "1029: unchecked", "1030: unchecked",
                       "1031: none",      "1033: none",      "1140: unchecked", "1141: unchecked"};
}

// Each row lists the steps to click and the mode controls expected to be enabled afterwards. The
// third list holds 1031 when the resample list must end disabled and is empty when it must be
// enabled.
void CEngineMp3LameDlgTest::enabling_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<QList<int>>("disabledResample");
    // Clicking VBR and then CBR checks that leaving VBR disables its controls again.
    QTest::newRow("CBR") << QStringList{"1021", "1019"} << QList<int>{1022} << QList<int>{1031};
    QTest::newRow("ABR") << QStringList{"1020"} << QList<int>{1023} << QList<int>{1031};
    QTest::newRow("VBR") << QStringList{"1021"}
                         << QList<int>{1024, 1032, 1049, 1050, 1026, 1036, 1027, 1037, 1038, 1028}
                         << QList<int>{1031};
    // Resampling leaves the mode at CBR, so 1022 stays the only enabled mode control while 1031
    // turns on.
    QTest::newRow("resample") << QStringList{"1030"} << QList<int>{1022} << QList<int>{};
    QTest::newRow("back to the source's rate")
        << QStringList{"1030", "1029"} << QList<int>{1022} << QList<int>{1031};
}

void CEngineMp3LameDlgTest::enabling() {
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, enabled);
    QFETCH(QList<int>, disabledResample);
    test::Fixture f(Window());
    QVERIFY(test::Open(*f.dialog));
    test::Apply(f.dialog.get(), steps);
    // Every mode control must be enabled exactly when it is listed. The id is passed as the
    // failure message so the wrong control is named.
    for (const int id : kModeControls)
        QVERIFY2(test::Control(f.dialog.get(), id)->isEnabled() == enabled.contains(id),
                 qPrintable(QString::number(id)));
    QCOMPARE(test::Control(f.dialog.get(), 1031)->isEnabled(), disabledResample.isEmpty());
    // The mode buttons stay one group.
    QCOMPARE(Shown(f.dialog.get(), {1019, 1020, 1021}).filter("unchecked").size(), 2);
}

void CEngineMp3LameDlgTest::AddSaveRows() const {
    QTest::newRow("unchanged") << Raw(kDefaults) << QStringList{} << Raw(kDefaults);
    // 录音室 is item 15 of the presets and writes code 10000, so the preset code is not derived from
    // the index.
    QTest::newRow("preset 录音室 is 15 and 10000")
        << Raw(kDefaults) << QStringList{"1033=录音室"} << Changed(kDefaults, [](auto& s) {
               s.presetIndex = 15;
               s.preset = 10000;
           });
    // 无 writes preset code -1, not 0.
    QTest::newRow("preset 无 is 0 and -1")
        << Raw(kDefaults) << QStringList{"1033=无"} << Changed(kDefaults, [](auto& s) {
               s.presetIndex = 0;
               s.preset = -1;
           });
    // VBR is picked first, which enables 1027 (it is disabled under CBR). MTRH is item 4 but
    // writes method code 3.
    QTest::newRow("method MTRH is 4 and 3")
        << Raw(kDefaults) << QStringList{"1021", "1027=MTRH"} << Changed(kDefaults, [](auto& s) {
               s.bitrateMode = 3;
               s.vbrMethodIndex = 4;
               s.vbrMethod = 3;
           });
    // 64 is item 7. The mode is already CBR, so no mode button is clicked.
    QTest::newRow("CBR 64") << Raw(kDefaults) << QStringList{"1022=64"}
                            << Changed(kDefaults, [](auto& s) {
                                   s.cbrBitrateIndex = 7;
                                   s.cbrBitrate = 64;
                               });
    // ABR writes mode 2, with 192 at index 13.
    QTest::newRow("ABR 192") << Raw(kDefaults) << QStringList{"1020", "1023=192"}
                             << Changed(kDefaults, [](auto& s) {
                                    s.bitrateMode = 2;
                                    s.abrBitrateIndex = 13;
                                    s.abrBitrate = 192;
                                });
    // 32 is index 3 and 256 is index 15. The two header boxes start checked, so one click each
    // writes 0 to xingVbrHeader and bitReservoir.
    QTest::newRow("VBR range, quality, header boxes")
        << Raw(kDefaults) << QStringList{"1021", "1024=32", "1032=256", "1026=9", "1038", "1028"}
        << Changed(kDefaults, [](auto& s) {
               s.bitrateMode = 3;
               s.vbrMinBitrateIndex = 3;
               s.vbrMinBitrate = 32;
               s.vbrMaxBitrateIndex = 15;
               s.vbrMaxBitrate = 256;
               s.vbrQuality = 9;
               s.xingVbrHeader = 0;
               s.bitReservoir = 0;
           });
    // This VBR record has a non-default range, method and quality, so the next row can show that
    // leaving VBR does not reset them.
    const QByteArray vbr = Changed(kDefaults, [](auto& s) {
        s.bitrateMode = 3;
        s.vbrMinBitrateIndex = 5;
        s.vbrMinBitrate = 48;
        s.vbrMaxBitrateIndex = 12;
        s.vbrMaxBitrate = 160;
        s.vbrMethodIndex = 5;
        s.vbrMethod = 4;
        s.vbrQuality = 4;
        s.xingVbrHeader = 0;
    });
    // FromRaw turns the bytes back into a record so Changed can alter it. Only bitrateMode
    // changes, to 1 (CBR).
    QTest::newRow("VBR to CBR keeps the VBR controls as shown")
        << vbr << QStringList{"1019"}
        << Changed(test::FromRaw<Mp3LameSettings>(vbr), [](auto& s) { s.bitrateMode = 1; });
    // 1041 writes joint stereo code 3, 1042–1045 clear the four header bits, and 1140 writes MPEG
    // version 1.
    QTest::newRow("channels, header bits, MPEG1")
        << Raw(kDefaults) << QStringList{"1041", "1042", "1043", "1044", "1045", "1140"}
        << Changed(kDefaults, [](auto& s) {
               s.channelMode = 3;
               s.privateBit = s.originalBit = s.copyrightBit = s.crcBit = 0;
               s.mpegVersion = 1;
           });
    // Starting from version 1, clicking 1141 writes the default version back, so only mono's
    // channel code 1 differs from the defaults.
    QTest::newRow("mono, MPEG2") << Changed(kDefaults, [](auto& s) { s.mpegVersion = 1; })
                                 << QStringList{"1039", "1141"}
                                 << Changed(kDefaults, [](auto& s) { s.channelMode = 1; });
    // Resampling writes mode 2, and 22050 is item 4 of the rates.
    QTest::newRow("resample to 22050")
        << Raw(kDefaults) << QStringList{"1030", "1031=22050"} << Changed(kDefaults, [](auto& s) {
               s.sampleRateMode = 2;
               s.resampleRateIndex = 4;
               s.resampleRate = 22050;
           });
    // Nothing is looked up outside the lists, and unchecked groups keep their codes.
    const QByteArray outside = Changed(kDefaults, [](auto& s) {
        s.cbrBitrateIndex = 17;
        s.cbrBitrate = 999;
        s.vbrMethodIndex = -2;
        s.vbrMethod = 77;
        s.presetIndex = 16;
        s.preset = 12345;
        s.resampleRateIndex = 9;
        s.resampleRate = 96000;
        s.bitrateMode = 4;
        s.channelMode = 0;
        s.sampleRateMode = 9;
        s.mpegVersion = 3;
    });
    QTest::newRow("no selection keeps index and value") << outside << QStringList{} << outside;
}

}  // namespace vlk

// QTEST_MAIN supplies main(), which creates the Qt application and runs this object's test slots.
QTEST_MAIN(vlk::CEngineMp3LameDlgTest)
#include "CEngineMp3LameDlgTest.moc"
