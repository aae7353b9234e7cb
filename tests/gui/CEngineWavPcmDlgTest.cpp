// The WAV settings window, and the frame and keys that every settings window shares.
#include "dialogs/CEngineWavPcmDlg.h"

#include <QtTest>

#include "SettingsDlgTestSupport.h"
#include "support/CXTargetButton.h"

namespace vlk {

using test::Bytes;
using test::Shown;

class CEngineWavPcmDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void frameAndLayout();
    void shows_data();
    void shows();
    void save_data();
    void save();
    void closingWithoutSave_data();
    void closingWithoutSave();
    void enterOnSaveSaves();

  private:
    struct Fixture {
        Fixture() { dialog.SetSettings(&record.wavPcm); }
        ConverterSettings record = DefaultSettings();
        CEngineWavPcmDlg dialog;
    };
};

const QList<int> kAll{1100, 1101, 1102, 1103};

void CEngineWavPcmDlgTest::frameAndLayout() {
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(f.dialog.objectName(), QStringLiteral("142"));
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Wave 类型"));
    QVERIFY(f.dialog.isModal());
    QVERIFY(f.dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    const DialogUnits du(f.dialog.font());
    QCOMPARE(f.dialog.size(), du.Size(152, 78));
    QCOMPARE(test::LayoutFaults(&f.dialog), QStringList());
    // Save and Cancel: icon at the left of the caption, no default button.
    for (CXTargetButton* button : {f.dialog.SaveButton(), f.dialog.CancelButton()}) {
        QVERIFY(!button->IconRect().isEmpty());
        QVERIFY(button->IconRect().right() < button->TextRect().left());
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }
    QCOMPARE(f.dialog.SaveButton()->objectName(), QStringLiteral("1104"));
    QCOMPARE(f.dialog.SaveButton()->text(), QStringLiteral("保存"));
    QCOMPARE(f.dialog.CancelButton()->objectName(), QStringLiteral("1105"));
    QCOMPARE(f.dialog.CancelButton()->text(), QStringLiteral("取消"));
}

void CEngineWavPcmDlgTest::shows_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("defaults: stereo, 16-bit")
        << 2 << 2
        << QStringList{"1100: unchecked", "1101: checked", "1102: unchecked", "1103: checked"};
    QTest::newRow("mono, 8-bit") << 1 << 1
                                 << QStringList{"1100: checked", "1101: unchecked", "1102: checked",
                                                "1103: unchecked"};
    QTest::newRow("codes outside the lists check nothing")
        << 0 << 7
        << QStringList{"1100: unchecked", "1101: unchecked", "1102: unchecked", "1103: unchecked"};
}

void CEngineWavPcmDlgTest::shows() {
    QFETCH(int, channels);
    QFETCH(int, width);
    QFETCH(QStringList, shown);
    Fixture f;
    f.record.wavPcm = {uint16_t(channels), uint16_t(width)};
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(Shown(&f.dialog, kAll), shown);
}

void CEngineWavPcmDlgTest::save_data() {
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("savedChannels");
    QTest::addColumn<int>("savedWidth");
    QTest::newRow("unchanged") << 2 << 2 << QStringList{} << 2 << 2;
    QTest::newRow("mono, 8-bit") << 2 << 2 << QStringList{"1100", "1102"} << 1 << 1;
    QTest::newRow("stereo, 16-bit") << 1 << 1 << QStringList{"1101", "1103"} << 2 << 2;
    QTest::newRow("unchecked groups keep their codes") << 0 << 7 << QStringList{} << 0 << 7;
    QTest::newRow("only the chosen group changes") << 0 << 7 << QStringList{"1100"} << 1 << 7;
}

void CEngineWavPcmDlgTest::save() {
    QFETCH(int, channels);
    QFETCH(int, width);
    QFETCH(QStringList, steps);
    QFETCH(int, savedChannels);
    QFETCH(int, savedWidth);
    Fixture f;
    f.record.wavPcm = {uint16_t(channels), uint16_t(width)};
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, steps);
    QTest::mouseClick(f.dialog.SaveButton(), Qt::LeftButton);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.record.wavPcm.channelCount, savedChannels);
    QCOMPARE(f.record.wavPcm.bytesPerSample, savedWidth);
}

void CEngineWavPcmDlgTest::closingWithoutSave_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("focus");
    QTest::newRow("Cancel") << "cancel" << 0;
    QTest::newRow("Esc") << "esc" << 0;
    QTest::newRow("close box") << "close" << 0;
    QTest::newRow("Enter on a radio button") << "enter" << 1100;
    QTest::newRow("Enter on Cancel") << "enter" << 1105;
}

void CEngineWavPcmDlgTest::closingWithoutSave() {
    QFETCH(QString, way);
    QFETCH(int, focus);
    Fixture f;
    const ConverterSettings before = f.record;
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, {"1100", "1102"});
    test::CloseWithoutSave(f.dialog, 1105, way, focus);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(Bytes(f.record), Bytes(before));
    // The abandoned changes are gone at the next opening.
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(Shown(&f.dialog, kAll),
             (QStringList{"1100: unchecked", "1101: checked", "1102: unchecked", "1103: checked"}));
}

void CEngineWavPcmDlgTest::enterOnSaveSaves() {
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, {"1100"});
    f.dialog.SaveButton()->setFocus();
    QTest::keyClick(f.dialog.SaveButton(), Qt::Key_Return);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.record.wavPcm.channelCount, 1);
}

}  // namespace vlk

QTEST_MAIN(vlk::CEngineWavPcmDlgTest)
#include "CEngineWavPcmDlgTest.moc"
