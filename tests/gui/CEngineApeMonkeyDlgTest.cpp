// SPDX-License-Identifier: GPL-3.0-or-later
// The Monkey's Audio settings window: its levels, what it shows and what Save writes; the shared
// cases do the rest.
#include "dialogs/CEngineApeMonkeyDlg.h"

#include <QtTest>

#include "SettingsDlgSuite.h"

namespace vlk {

using test::Changed;
using test::Raw;

// Runs the shared settings-window cases against the Monkey's Audio window and adds a check of its
// level list. The two Add overrides supply the data rows those shared cases use.
class CEngineApeMonkeyDlgTest : public test::SettingsDlgSuite {
    Q_OBJECT

  public:
    CEngineApeMonkeyDlgTest() : SettingsDlgSuite("ape") {}

  protected:
    // Each show row pairs a stored record with the expected "id: state" text that every control
    // shows once the window has read that record.
    void AddShowRows() const override;
    // Each save row holds a starting record, the clicks and selections to apply in order, and the
    // record Save must then write.
    void AddSaveRows() const override;

  private slots:
    void choices();
};

// Each Changed row starts from these defaults and alters only the fields its lambda sets.
const ApeMonkeySettings kDefaults = DefaultSettings().apeMonkey;

// Item i of combo 1124 stands for compressionIndex i, so the show and save rows below rely on this
// order.
void CEngineApeMonkeyDlgTest::choices() {
    test::Fixture f(Window());
    QCOMPARE(test::Items(f.dialog.get(), 1124),
             (QStringList{"快", "正常", "高", "非常高", "疯狂"}));
}

void CEngineApeMonkeyDlgTest::AddShowRows() const {
    // 正常 is item 1, so the default index is 1. The pcm codes pick one channel button (1126 mono,
    // 1127 stereo) and one depth button (1128 8-bit, 1129 16-bit).
    QTest::newRow("defaults") << Raw(kDefaults)
                              << QStringList{"1124: 正常", "1126: unchecked", "1127: checked",
                                             "1128: unchecked", "1129: checked"};
    // Codes {1, 1} check 1126 and 1128, the mono and 8-bit buttons.
    QTest::newRow("fast, mono, 8-bit")
        << Raw(ApeMonkeySettings{0, 1000, {1, 1}})
        << QStringList{"1124: 快", "1126: checked", "1127: unchecked", "1128: checked",
                       "1129: unchecked"};
    // Index 5 is one past the last of the five levels, and codes 3 and 0 match no button. So the
    // combo shows no choice and every button stays unchecked.
    QTest::newRow("index and codes outside the lists")
        << Raw(ApeMonkeySettings{5, 6000, {3, 0}})
        << QStringList{"1124: none", "1126: unchecked", "1127: unchecked", "1128: unchecked",
                       "1129: unchecked"};
    // Level 2000 goes with 正常, yet the combo shows nothing, because the selection follows the
    // index and not the level. The valid codes {2, 2} still check stereo and 16-bit.
    QTest::newRow("negative index") << Raw(ApeMonkeySettings{-1, 2000, {2, 2}})
                                    << QStringList{"1124: none", "1126: unchecked", "1127: checked",
                                                   "1128: unchecked", "1129: checked"};
}

void CEngineApeMonkeyDlgTest::AddSaveRows() const {
    QTest::newRow("unchanged") << Raw(kDefaults) << QStringList{} << Raw(kDefaults);
    // 疯狂 is item 4. In every row the level is 1000 × (index + 1), so index 4 gives 5000.
    QTest::newRow("疯狂 is 4 and 5000")
        << Raw(kDefaults) << QStringList{"1124=疯狂"} << Changed(kDefaults, [](auto& s) {
               s.compressionIndex = 4;
               s.compressionLevel = 5000;
           });
    // Item 0 gives 1000 × (0 + 1) = 1000.
    QTest::newRow("快 is 0 and 1000")
        << Raw(kDefaults) << QStringList{"1124=快"} << Changed(kDefaults, [](auto& s) {
               s.compressionIndex = 0;
               s.compressionLevel = 1000;
           });
    // The default codes {2, 2} become {1, 1}. Index and level are untouched because the combo is
    // not used.
    QTest::newRow("mono, 8-bit") << Raw(kDefaults) << QStringList{"1126", "1128"}
                                 << Changed(kDefaults, [](auto& s) {
                                        s.pcm = {1, 1};
                                    });
    // This goes the other way, from {1, 1}: the stereo and 16-bit buttons each write code 2, and
    // index 2 with level 3000 passes through unchanged.
    QTest::newRow("stereo, 16-bit")
        << Raw(ApeMonkeySettings{2, 3000, {1, 1}}) << QStringList{"1127", "1129"}
        << Raw(ApeMonkeySettings{2, 3000, {2, 2}});
    // Nothing is looked up outside the list: index and level stay as they were.
    QTest::newRow("no selection keeps index and level")
        << Raw(ApeMonkeySettings{9, 1234, {2, 2}}) << QStringList{"1126"}
        << Raw(ApeMonkeySettings{9, 1234, {1, 2}});
    // Once a level is picked, both fields are written from it. 高 is item 2, so 9 and 1234 become 2
    // and 3000.
    QTest::newRow("choosing after no selection")
        << Raw(ApeMonkeySettings{9, 1234, {2, 2}}) << QStringList{"1124=高"}
        << Raw(ApeMonkeySettings{2, 3000, {2, 2}});
    // Channel code 0 and depth code 9 check no button, so with nothing clicked Save leaves both
    // codes as stored.
    QTest::newRow("unchecked groups keep their codes")
        << Raw(ApeMonkeySettings{1, 2000, {0, 9}}) << QStringList{}
        << Raw(ApeMonkeySettings{1, 2000, {0, 9}});
}

}  // namespace vlk

// QTEST_MAIN supplies main(), which creates the Qt application and runs this object's test slots.
QTEST_MAIN(vlk::CEngineApeMonkeyDlgTest)
#include "CEngineApeMonkeyDlgTest.moc"
