// The general settings window: shown values, Save, folder field and Browse, leaving unsaved.
#include "dialogs/CGeneralSettingsDlg.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "GuiTestSupport.h"
#include "SettingsDlgTestSupport.h"
#include "support/CFolderBrowserDlg.h"
#include "support/CXTargetButton.h"

namespace vlk {

using test::Bytes;
using test::Shown;

class CGeneralSettingsDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void frameAndLayout();
    void shows_data();
    void shows();
    void save_data();
    void save();
    void browse_data();
    void browse();
    void browseThenDeleteSourcesKeepsFolder();
    void reachingFolderField_data();
    void reachingFolderField();
    void cancelAfterBrowse();
    void enterOnBrowseBrowses();
    void closingWithoutSave_data();
    void closingWithoutSave();

  private:
    // Folders to pick, removed at the end.
    QTemporaryDir folders_;
    struct Fixture {
        Fixture() { dialog.SetSettings(&record.general); }
        ConverterSettings record = DefaultSettings();
        CGeneralSettingsDlg dialog;
    };
    // Answers the folder picker when it opens: chooses the folder, or cancels for an empty one.
    static void AnswerPicker(const QString& folder) {
        test::WhenModalAppears<CFolderBrowserDlg>([folder](CFolderBrowserDlg* picker) {
            if (folder.isEmpty()) {
                picker->reject();
                return;
            }
            // In folder mode, with nothing selected inside it, the folder shown is the answer.
            picker->setDirectory(folder);
            picker->accept();
        });
    }
};

const QList<int> kRadios{1088, 1089, 1084, 1085, 1086, 1092, 1091};

QString Folder(const GeneralOptions& general) {
    return QString::fromUtf8(general.outputFolder);
}

void CGeneralSettingsDlgTest::frameAndLayout() {
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(f.dialog.objectName(), QStringLiteral("141"));
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("常规设置"));
    QCOMPARE(f.dialog.size(), DialogUnits(f.dialog.font()).Size(226, 124));
    QCOMPARE(test::LayoutFaults(&f.dialog), QStringList());
    QCOMPARE(f.dialog.SaveButton()->objectName(), QStringLiteral("1093"));
    QCOMPARE(f.dialog.CancelButton()->objectName(), QStringLiteral("1094"));
    QCOMPARE(f.dialog.BrowseButton()->objectName(), QStringLiteral("1090"));
    QCOMPARE(f.dialog.BrowseButton()->text(), QStringLiteral("浏览"));
    for (CXTargetButton* button :
         {f.dialog.BrowseButton(), f.dialog.SaveButton(), f.dialog.CancelButton()}) {
        QVERIFY(!button->IconRect().isEmpty());
        QVERIFY(button->IconRect().right() < button->TextRect().left());
    }
    QVERIFY(test::Control<QLineEdit>(&f.dialog, 1087)->isReadOnly());
}

void CGeneralSettingsDlgTest::shows_data() {
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("after");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("defaults") << 1 << 2 << 1
                              << QStringList{"1088: checked",  "1089: unchecked", "1084: unchecked",
                                             "1085: checked",  "1086: unchecked", "1092: checked",
                                             "1091: unchecked"};
    QTest::newRow("folder, skip, delete")
        << 2 << 3 << 2
        << QStringList{"1088: unchecked", "1089: checked",   "1084: unchecked", "1085: unchecked",
                       "1086: checked",   "1092: unchecked", "1091: checked"};
    QTest::newRow("codes outside the groups")
        << 0 << 4 << 9
        << QStringList{"1088: unchecked", "1089: unchecked", "1084: unchecked", "1085: unchecked",
                       "1086: unchecked", "1092: unchecked", "1091: unchecked"};
}

void CGeneralSettingsDlgTest::shows() {
    QFETCH(int, location);
    QFETCH(int, policy);
    QFETCH(int, after);
    QFETCH(QStringList, shown);
    Fixture f;
    f.record.general.outputLocation = OutputLocation(location);
    f.record.general.existingFilePolicy = ExistingFilePolicy(policy);
    f.record.general.afterConversion = AfterConversion(after);
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(Shown(&f.dialog, kRadios), shown);
    // The field shows the stored folder: the home folder with its separator by default.
    QCOMPARE(test::Control<QLineEdit>(&f.dialog, 1087)->text(),
             QString::fromStdString(DefaultOutputFolder()));
    QVERIFY(test::Control<QLineEdit>(&f.dialog, 1087)->text().endsWith('/'));
}

void CGeneralSettingsDlgTest::save_data() {
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("saved");
    QTest::newRow("unchanged") << QList<int>{1, 2, 1} << QStringList{} << QList<int>{1, 2, 1};
    QTest::newRow("overwrite") << QList<int>{1, 2, 1} << QStringList{"1084"} << QList<int>{1, 1, 1};
    QTest::newRow("skip, delete sources")
        << QList<int>{1, 2, 1} << QStringList{"1086", "1091"} << QList<int>{1, 3, 2};
    QTest::newRow("folder by its radio button")
        << QList<int>{1, 2, 1} << QStringList{"1089"} << QList<int>{2, 2, 1};
    QTest::newRow("back to the source's folder, rename, keep")
        << QList<int>{2, 1, 2} << QStringList{"1088", "1085", "1092"} << QList<int>{1, 2, 1};
    QTest::newRow("unchecked groups keep their codes")
        << QList<int>{0, 4, 9} << QStringList{} << QList<int>{0, 4, 9};
}

void CGeneralSettingsDlgTest::save() {
    QFETCH(QList<int>, stored);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, saved);
    Fixture f;
    auto& g = f.record.general;
    g.outputLocation = OutputLocation(stored[0]);
    g.existingFilePolicy = ExistingFilePolicy(stored[1]);
    g.afterConversion = AfterConversion(stored[2]);
    // Bytes after the terminator are cleared by Save.
    g.outputFolder[sizeof g.outputFolder - 2] = 'x';
    const QString folder = Folder(g);
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, steps);
    QTest::mouseClick(f.dialog.SaveButton(), Qt::LeftButton);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE((QList<int>{int(g.outputLocation), int(g.existingFilePolicy), int(g.afterConversion)}),
             saved);
    QCOMPARE(Folder(g), folder);
    QCOMPARE(g.outputFolder[sizeof g.outputFolder - 2], '\0');
}

void CGeneralSettingsDlgTest::browse_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("shown");
    QVERIFY(QDir(folders_.path()).mkpath(QStringLiteral("子文件夹")));
    const QString sub = folders_.path() + QStringLiteral("/子文件夹");
    QTest::newRow("cancelled: the old folder stays")
        << QString() << QString::fromStdString(DefaultOutputFolder());
    QTest::newRow("a subfolder gets a trailing separator") << sub << sub + '/';
    QTest::newRow("the root already has one") << QStringLiteral("/") << QStringLiteral("/");
}

void CGeneralSettingsDlgTest::browse() {
    QFETCH(QString, pick);
    QFETCH(QString, shown);
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    AnswerPicker(pick);
    QTest::mouseClick(f.dialog.BrowseButton(), Qt::LeftButton);
    QVERIFY(f.dialog.isVisible());
    QCOMPARE(Shown(&f.dialog, {1088, 1089, 1087}),
             (QStringList{"1088: unchecked", "1089: checked", "1087: " + shown}));
    QTest::mouseClick(f.dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(f.record.general.outputLocation, OutputLocation::OutputFolder);
    QCOMPARE(Folder(f.record.general), shown);
}

void CGeneralSettingsDlgTest::browseThenDeleteSourcesKeepsFolder() {
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    AnswerPicker(QString());
    QTest::mouseClick(f.dialog.BrowseButton(), Qt::LeftButton);
    test::Apply(&f.dialog, {"1091"});
    QCOMPARE(Shown(&f.dialog, {1088, 1089, 1092, 1091}),
             (QStringList{"1088: unchecked", "1089: checked", "1092: unchecked", "1091: checked"}));
}

void CGeneralSettingsDlgTest::reachingFolderField_data() {
    QTest::addColumn<bool>("byTab");
    QTest::newRow("Tab") << true;
    QTest::newRow("mouse") << false;
}

void CGeneralSettingsDlgTest::reachingFolderField() {
    QFETCH(bool, byTab);
    Fixture f;
    auto* field = test::Control<QLineEdit>(&f.dialog, 1087);
    QVERIFY(test::Open(f.dialog));
    // The opening puts the focus on the first control, not on the field.
    QCOMPARE(QApplication::focusWidget(), test::Control(&f.dialog, 1088));
    QCOMPARE(Shown(&f.dialog, {1088, 1089}), (QStringList{"1088: checked", "1089: unchecked"}));
    if (byTab) {
        for (int i = 0; i < 3 && QApplication::focusWidget() != field; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
        QTest::mouseClick(field, Qt::LeftButton);
    }
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(Shown(&f.dialog, {1088, 1089}), (QStringList{"1088: unchecked", "1089: checked"}));

    // Leaving with the focus in the field does not make the next opening choose the folder.
    test::CloseWithoutSave(f.dialog, 1094, "esc", 0);
    QCOMPARE(f.record.general.outputLocation, OutputLocation::BesideSource);
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(Shown(&f.dialog, {1088, 1089}), (QStringList{"1088: checked", "1089: unchecked"}));
}

void CGeneralSettingsDlgTest::cancelAfterBrowse() {
    Fixture f;
    const ConverterSettings before = f.record;
    QVERIFY(test::Open(f.dialog));
    AnswerPicker(QStringLiteral("/"));
    QTest::mouseClick(f.dialog.BrowseButton(), Qt::LeftButton);
    QCOMPARE(Shown(&f.dialog, {1087}), QStringList{"1087: /"});
    QTest::mouseClick(f.dialog.CancelButton(), Qt::LeftButton);
    QCOMPARE(Bytes(f.record), Bytes(before));
    // The next opening starts again from the stored folder.
    QVERIFY(test::Open(f.dialog));
    QCOMPARE(
        Shown(&f.dialog, {1088, 1087}),
        (QStringList{"1088: checked", "1087: " + QString::fromStdString(DefaultOutputFolder())}));
}

void CGeneralSettingsDlgTest::enterOnBrowseBrowses() {
    Fixture f;
    QVERIFY(test::Open(f.dialog));
    bool pickerShown = false;
    test::WhenModalAppears<CFolderBrowserDlg>([&pickerShown](CFolderBrowserDlg* picker) {
        pickerShown = true;
        picker->reject();
    });
    f.dialog.BrowseButton()->setFocus();
    QTest::keyClick(f.dialog.BrowseButton(), Qt::Key_Return);
    QVERIFY(pickerShown);
    QVERIFY(f.dialog.isVisible());
}

void CGeneralSettingsDlgTest::closingWithoutSave_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("focus");
    QTest::newRow("Cancel") << "cancel" << 0;
    QTest::newRow("Esc") << "esc" << 0;
    QTest::newRow("close box") << "close" << 0;
    QTest::newRow("Enter on a radio button") << "enter" << 1086;
}

void CGeneralSettingsDlgTest::closingWithoutSave() {
    QFETCH(QString, way);
    QFETCH(int, focus);
    Fixture f;
    const ConverterSettings before = f.record;
    QVERIFY(test::Open(f.dialog));
    test::Apply(&f.dialog, {"1089", "1086", "1091"});
    test::CloseWithoutSave(f.dialog, 1094, way, focus);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(Bytes(f.record), Bytes(before));
}

}  // namespace vlk

QTEST_MAIN(vlk::CGeneralSettingsDlgTest)
#include "CGeneralSettingsDlgTest.moc"
