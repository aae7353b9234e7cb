// The Monkey's Audio settings window: shown values, Save, and leaving without saving.
#include "dialogs/CEngineApeMonkeyDlg.h"

#include <QtTest>

#include "SettingsDlgTestSupport.h"
#include "support/CXTargetButton.h"

namespace vlk {

using test::Bytes;
using test::Changed;
using test::Raw;
using test::Shown;

class CEngineApeMonkeyDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void frameAndLayout();
    void shows_data();
    void shows();
    void save_data();
    void save();
    void savedChoiceShowsAgain();
    void closingWithoutSave_data();
    void closingWithoutSave();

  private:
    struct Fixture {
        Fixture() { dialog.SetSettings(&record.apeMonkey); }
        ConverterSettings record = DefaultSettings();
        CEngineApeMonkeyDlg dialog;
    };
};

const QList<int> kAll{1124, 1126, 1127, 1128, 1129};
const ApeMonkeySettings kDefaults = DefaultSettings().apeMonkey;

void CEngineApeMonkeyDlgTest::frameAndLayout() {
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(f.dialog.objectName(), QStringLiteral("172"));
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Ape 类型"));
    QCOMPARE(f.dialog.size(), DialogUnits(f.dialog.font()).Size(151, 94));
    QCOMPARE(test::LayoutFaults(&f.dialog), QStringList());
    QCOMPARE(f.dialog.SaveButton()->objectName(), QStringLiteral("1130"));
    QCOMPARE(f.dialog.CancelButton()->objectName(), QStringLiteral("1131"));
    auto* list = test::Control<QComboBox>(&f.dialog, 1124);
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    QCOMPARE(items, (QStringList{"快", "正常", "高", "非常高", "疯狂"}));
}

void CEngineApeMonkeyDlgTest::shows_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("defaults") << Raw(kDefaults)
                              << QStringList{"1124: 正常", "1126: unchecked", "1127: checked",
                                             "1128: unchecked", "1129: checked"};
    QTest::newRow("fast, mono, 8-bit")
        << Raw(ApeMonkeySettings{0, 1000, {1, 1}})
        << QStringList{"1124: 快", "1126: checked", "1127: unchecked", "1128: checked",
                       "1129: unchecked"};
    QTest::newRow("index and codes outside the lists")
        << Raw(ApeMonkeySettings{5, 6000, {3, 0}})
        << QStringList{"1124: none", "1126: unchecked", "1127: unchecked", "1128: unchecked",
                       "1129: unchecked"};
    QTest::newRow("negative index") << Raw(ApeMonkeySettings{-1, 2000, {2, 2}})
                                    << QStringList{"1124: none", "1126: unchecked", "1127: checked",
                                                   "1128: unchecked", "1129: checked"};
}

void CEngineApeMonkeyDlgTest::shows() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, shown);
    Fixture f;
    f.record.apeMonkey = test::FromRaw<ApeMonkeySettings>(stored);
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(Shown(&f.dialog, kAll), shown);
}

void CEngineApeMonkeyDlgTest::save_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("unchanged") << Raw(kDefaults) << QStringList{} << Raw(kDefaults);
    QTest::newRow("疯狂 is 4 and 5000")
        << Raw(kDefaults) << QStringList{"1124=疯狂"} << Changed(kDefaults, [](auto& s) {
               s.compressionIndex = 4;
               s.compressionLevel = 5000;
           });
    QTest::newRow("快 is 0 and 1000")
        << Raw(kDefaults) << QStringList{"1124=快"} << Changed(kDefaults, [](auto& s) {
               s.compressionIndex = 0;
               s.compressionLevel = 1000;
           });
    QTest::newRow("mono, 8-bit") << Raw(kDefaults) << QStringList{"1126", "1128"}
                                 << Changed(kDefaults, [](auto& s) {
                                        s.pcm = {1, 1};
                                    });
    QTest::newRow("stereo, 16-bit")
        << Raw(ApeMonkeySettings{2, 3000, {1, 1}}) << QStringList{"1127", "1129"}
        << Raw(ApeMonkeySettings{2, 3000, {2, 2}});
    // Nothing is looked up outside the list: index and level stay as they were.
    QTest::newRow("no selection keeps index and level")
        << Raw(ApeMonkeySettings{9, 1234, {2, 2}}) << QStringList{"1126"}
        << Raw(ApeMonkeySettings{9, 1234, {1, 2}});
    QTest::newRow("choosing after no selection")
        << Raw(ApeMonkeySettings{9, 1234, {2, 2}}) << QStringList{"1124=高"}
        << Raw(ApeMonkeySettings{2, 3000, {2, 2}});
    QTest::newRow("unchecked groups keep their codes")
        << Raw(ApeMonkeySettings{1, 2000, {0, 9}}) << QStringList{}
        << Raw(ApeMonkeySettings{1, 2000, {0, 9}});
}

void CEngineApeMonkeyDlgTest::save() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, saved);
    Fixture f;
    f.record.apeMonkey = test::FromRaw<ApeMonkeySettings>(stored);
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, steps);
    QTest::mouseClick(f.dialog.SaveButton(), Qt::LeftButton);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(Bytes(f.record.apeMonkey), Bytes(test::FromRaw<ApeMonkeySettings>(saved)));
}

void CEngineApeMonkeyDlgTest::savedChoiceShowsAgain() {
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, {"1124=疯狂"});
    QTest::mouseClick(f.dialog.SaveButton(), Qt::LeftButton);
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(Shown(&f.dialog, {1124}), QStringList{"1124: 疯狂"});
}

void CEngineApeMonkeyDlgTest::closingWithoutSave_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void CEngineApeMonkeyDlgTest::closingWithoutSave() {
    QFETCH(QString, way);
    Fixture f;
    const ConverterSettings before = f.record;
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, {"1124=疯狂", "1126", "1128"});
    test::CloseWithoutSave(f.dialog, 1131, way, 0);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(Bytes(f.record), Bytes(before));
}

}  // namespace vlk

QTEST_MAIN(vlk::CEngineApeMonkeyDlgTest)
#include "CEngineApeMonkeyDlgTest.moc"
