// SPDX-License-Identifier: GPL-3.0-or-later
// The Blade settings window: what it shows and what Save writes; the shared cases do the rest.
#include "dialogs/CEngineMp3BladeDlg.h"

#include <QtTest>

#include "SettingsDlgSuite.h"

namespace vlk {

using test::Changed;
using test::Raw;

// Runs the shared settings-window cases against the Blade window. It has no slots of its own, only
// show and save rows.
class CEngineMp3BladeDlgTest : public test::SettingsDlgSuite {
    Q_OBJECT

  public:
    CEngineMp3BladeDlgTest() : SettingsDlgSuite("blade") {}

  protected:
    void AddShowRows() const override;
    void AddSaveRows() const override;
};

// Each Changed row starts from these defaults and alters only the fields its lambda sets.
const Mp3BladeSettings kDefaults = DefaultSettings().mp3Blade;

// At defaults, 1008 shows 44100 Hz and 1009 shows 320 kbps. One channel button (1011) is checked,
// and the four header boxes 1018, 1013, 1014 and 1015 are checked.
void CEngineMp3BladeDlgTest::AddShowRows() const {
    QTest::newRow("defaults") << Raw(kDefaults)
                              << QStringList{"1008: 44100",   "1009: 320",       "1010: unchecked",
                                             "1011: checked", "1012: unchecked", "1018: checked",
                                             "1013: checked", "1014: checked",   "1015: checked"};
    // Only the first flag field is set, and only 1014 shows checked. Channel code 3 checks 1012,
    // and index 0 in both lists shows 32000 Hz and 32 kbps.
    QTest::newRow("each flag on its own box")
        << Raw(Mp3BladeSettings{1, 0, 0, 0, 0, 0, 32, 32000, 3})
        << QStringList{"1008: 32000",     "1009: 32",      "1010: unchecked",
                       "1011: unchecked", "1012: checked", "1018: unchecked",
                       "1013: unchecked", "1014: checked", "1015: unchecked"};
    // Indexes 14 and 3 match no item, so both combos show none even though the stored 320 and
    // 44100 are valid values: the combos go by index. Channel code 4 checks no button, and the
    // second flag field alone checks 1015.
    QTest::newRow("indexes and code outside the lists")
        << Raw(Mp3BladeSettings{0, 1, 0, 0, 14, 3, 320, 44100, 4})
        << QStringList{"1008: none",      "1009: none",      "1010: unchecked",
                       "1011: unchecked", "1012: unchecked", "1018: unchecked",
                       "1013: unchecked", "1014: unchecked", "1015: checked"};
}

void CEngineMp3BladeDlgTest::AddSaveRows() const {
    QTest::newRow("unchanged") << Raw(kDefaults) << QStringList{} << Raw(kDefaults);
    // 32 kbps and 32000 Hz are each item 0 of their lists, so one pick writes both the index and
    // the value it stands for.
    QTest::newRow("32 kbps and 32000 Hz are both index 0")
        << Raw(kDefaults) << QStringList{"1009=32", "1008=32000"}
        << Changed(kDefaults, [](auto& s) {
               s.bitrateIndex = 0;
               s.bitrate = 32;
               s.sampleRateIndex = 0;
               s.sampleRate = 32000;
           });
    // 160 kbps is item 9 and 48000 Hz is item 2.
    QTest::newRow("160 kbps, 48000 Hz") << Raw(kDefaults) << QStringList{"1009=160", "1008=48000"}
                                        << Changed(kDefaults, [](auto& s) {
                                               s.bitrateIndex = 9;
                                               s.bitrate = 160;
                                               s.sampleRateIndex = 2;
                                               s.sampleRate = 48000;
                                           });
    // The dual-channel button writes code 3, the same code that checked 1012 in the show rows.
    QTest::newRow("dual channel") << Raw(kDefaults) << QStringList{"1012"}
                                  << Changed(kDefaults, [](auto& s) { s.channelMode = 3; });
    // The mono button writes channel code 1.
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

}  // namespace vlk

// QTEST_MAIN supplies main(), which creates the Qt application and runs this object's test slots.
QTEST_MAIN(vlk::CEngineMp3BladeDlgTest)
#include "CEngineMp3BladeDlgTest.moc"
