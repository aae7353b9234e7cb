// SPDX-License-Identifier: GPL-3.0-or-later
// The general settings window: what it shows and what Save writes, the folder field and Browse;
// the shared cases do the rest.
#include "dialogs/CGeneralSettingsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "GuiTestSupport.h"
#include "SettingsDlgSuite.h"
#include "support/CFolderBrowserDlg.h"
#include "support/CXTargetButton.h"

namespace vlk {

using test::Bytes;
using test::Shown;

// The rows fill the shared SettingsDlgSuite cases under "general". A show row pairs stored bytes
// with what each control displays. A save row pairs starting bytes and the controls acted on with
// the bytes expected after Save.
class CGeneralSettingsDlgTest : public test::SettingsDlgSuite {
    Q_OBJECT

  public:
    CGeneralSettingsDlgTest() : SettingsDlgSuite("general") {}

  protected:
    void AddShowRows() const override;
    void AddSaveRows() const override;

  private slots:
    void folderFieldAndBrowse();
    void browse_data();
    void browse();
    void browseThenDeleteSourcesKeepsFolder();
    void reachingFolderField_data();
    void reachingFolderField();
    void cancelAfterBrowse();
    void enterOnBrowseBrowses();
    void libraryOptionsAndPreview();

  private:
    // Folders to pick, removed at the end.
    QTemporaryDir folders_;
    // Answers the folder picker when it opens: chooses the folder, or cancels for an empty one.
    static void AnswerPicker(const QString& folder) {
        // The handler must be registered before Browse is clicked, because the picker is modal and
        // the click returns only once the picker is answered.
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

// The part with the three codes, the default folder, the files-at-once byte and the tag option
// bits; afterFolder goes after the folder's terminator.
QByteArray General(int location, int policy, int after, char afterFolder = 0, int atOnce = 0,
                   uint8_t tagOptions = 0) {
    // Starting from the defaults keeps every field not set here at its default value. The casts
    // let out-of-range codes such as 0, 4 or 9 stand for values the window has no control for.
    GeneralOptions general = DefaultSettings().general;
    general.outputLocation = OutputLocation(location);
    general.existingFilePolicy = ExistingFilePolicy(policy);
    general.afterConversion = AfterConversion(after);
    // This is the second-to-last byte of the buffer. It lies past the terminator only while the
    // default folder is shorter than that, and a nonzero 'x' there lets the save rows check that
    // Save zeroes it.
    general.outputFolder[sizeof general.outputFolder - 2] = afterFolder;
    // The two single bytes follow the record in this order: first the files-at-once count, then
    // the tag option bits. The suite compares the whole array.
    return test::Raw(general) + QByteArray(1, char(atOnce)) + QByteArray(1, char(tagOptions));
}

QString Folder(const GeneralOptions& general) {
    // fromUtf8 on the buffer stops at the first NUL, so bytes after the terminator never reach the
    // comparison.
    return QString::fromUtf8(general.outputFolder);
}

void CGeneralSettingsDlgTest::folderFieldAndBrowse() {
    test::Fixture f(Window());
    auto& dialog = f.As<CGeneralSettingsDlg>();
    QVERIFY(test::Open(dialog));
    QCOMPARE(dialog.BrowseButton()->objectName(), QStringLiteral("1090"));
    QCOMPARE(dialog.BrowseButton()->text(), QStringLiteral("浏览(&B)"));
    QVERIFY(!dialog.BrowseButton()->IconRect().isEmpty());
    // The icon sits wholly to the left of the label text.
    QVERIFY(dialog.BrowseButton()->IconRect().right() < dialog.BrowseButton()->TextRect().left());
    auto* field = test::Control<QLineEdit>(&dialog, 1087);
    // By default the field shows the home folder with its separator.
    QCOMPARE(field->text(), QString::fromStdString(DefaultOutputFolder()));
    QVERIFY(field->text().endsWith('/'));
    // A folder can be typed in; it is kept with its separator and chooses the folder location.
    QVERIFY(!field->isReadOnly());
    field->setFocus();
    // Selecting all first makes the typed text replace the default folder. Save then adds the
    // separator, so "/tmp/typed" is stored as "/tmp/typed/".
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("/tmp/typed"));
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(Folder(f.record.general), QStringLiteral("/tmp/typed/"));
    // Typing alone switched the location to the folder, with no radio button clicked.
    QCOMPARE(f.record.general.outputLocation, OutputLocation::OutputFolder);
}

// These rows show how codes map to controls. Location 1 and 2 check 1088 and 1089. Policy 1, 2 and
// 3 check 1084, 1085 and 1086. After-conversion 1 and 2 check 1092 and 1091. So General(1, 2, 1)
// checks 1088, 1085 and 1092.
void CGeneralSettingsDlgTest::AddShowRows() const {
    const QString folder = "1087: " + QString::fromStdString(DefaultOutputFolder());
    QTest::newRow("defaults") << General(1, 2, 1)
                              << QStringList{"1088: checked",   "1089: unchecked",
                                             "1084: unchecked", "1085: checked",
                                             "1086: unchecked", "1092: checked",
                                             "1091: unchecked", folder,
                                             "1142: 自动",      "1143: checked"};
    // General(2, 3, 2) moves each group to its other button (1089, 1086, 1091), and a count of 1
    // is shown as "1".
    QTest::newRow("folder, skip, delete, one file at a time")
        << General(2, 3, 2, 0, 1)
        << QStringList{"1088: unchecked", "1089: checked",   "1084: unchecked", "1085: unchecked",
                       "1086: checked",   "1092: unchecked", "1091: checked",   folder,
                       "1142: 1",         "1143: checked"};
    // Codes with no button leave every button of their group unchecked, and 64 is still shown as a
    // number.
    QTest::newRow("codes outside the groups, the most files at once")
        << General(0, 4, 9, 0, 64)
        << QStringList{"1088: unchecked", "1089: unchecked", "1084: unchecked", "1085: unchecked",
                       "1086: unchecked", "1092: unchecked", "1091: unchecked", folder,
                       "1142: 64",        "1143: checked"};
    // The count 65 falls back to the same automatic entry as 0.
    QTest::newRow("a count over the most reads as automatic")
        << General(1, 2, 1, 0, 65)
        << QStringList{"1088: checked",   "1089: unchecked", "1084: unchecked", "1085: checked",
                       "1086: unchecked", "1092: checked",   "1091: unchecked", folder,
                       "1142: 自动",      "1143: checked"};
    // Only bit 0 says "no tags"; other bits mean nothing to this window.
    QTest::newRow("tags switched off")
        << General(1, 2, 1, 0, 0, kTagOptionNoTags)
        << QStringList{"1088: checked",   "1089: unchecked", "1084: unchecked", "1085: checked",
                       "1086: unchecked", "1092: checked",   "1091: unchecked", folder,
                       "1142: 自动",      "1143: unchecked"};
    // 0xFE sets every bit except bit 0, so tags stay on.
    QTest::newRow("other tag option bits keep tags on")
        << General(1, 2, 1, 0, 0, 0xFE)
        << QStringList{"1088: checked",   "1089: unchecked", "1084: unchecked", "1085: checked",
                       "1086: unchecked", "1092: checked",   "1091: unchecked", folder,
                       "1142: 自动",      "1143: checked"};
}

// Each starting record carries 'x' after the folder's terminator, while each expected record has 0
// there.
void CGeneralSettingsDlgTest::AddSaveRows() const {
    // Save clears the bytes after the folder's terminator; the folder itself stays.
    QTest::newRow("unchanged") << General(1, 2, 1, 'x') << QStringList{} << General(1, 2, 1);
    QTest::newRow("overwrite") << General(1, 2, 1, 'x') << QStringList{"1084"} << General(1, 1, 1);
    QTest::newRow("skip, delete sources")
        << General(1, 2, 1, 'x') << QStringList{"1086", "1091"} << General(1, 3, 2);
    // Checking 1089 alone stores location 2 and leaves the folder text as it was.
    QTest::newRow("folder by its radio button")
        << General(1, 2, 1, 'x') << QStringList{"1089"} << General(2, 2, 1);
    QTest::newRow("back to the source's folder, rename, keep")
        << General(2, 1, 2, 'x') << QStringList{"1088", "1085", "1092"} << General(1, 2, 1);
    QTest::newRow("unchecked groups keep their codes")
        << General(0, 4, 9, 'x') << QStringList{} << General(0, 4, 9);
    // "1142=8" sets the combo's text, which Save writes as the count byte 8.
    QTest::newRow("a fixed number of files at once")
        << General(1, 2, 1) << QStringList{"1142=8"} << General(1, 2, 1, 0, 8);
    // Choosing the automatic entry writes 0, as in General(1, 2, 1).
    QTest::newRow("back to automatic")
        << General(1, 2, 1, 0, 3) << QStringList{"1142=自动"} << General(1, 2, 1);
    QTest::newRow("an unchanged count stays")
        << General(1, 2, 1, 0, 64) << QStringList{} << General(1, 2, 1, 0, 64);
    // The switch writes bit 0 alone; bits this version does not know stay as read.
    QTest::newRow("tags off") << General(1, 2, 1) << QStringList{"1143"}
                              << General(1, 2, 1, 0, 0, kTagOptionNoTags);
    // 0x82 with bit 0 set becomes 0x83. Clicking 1143 again clears only bit 0, so 0x83 becomes
    // 0x82.
    QTest::newRow("tags off, other bits kept")
        << General(1, 2, 1, 0, 0, 0x82) << QStringList{"1143"} << General(1, 2, 1, 0, 0, 0x83);
    QTest::newRow("tags on again, other bits kept")
        << General(1, 2, 1, 0, 0, 0x83) << QStringList{"1143"} << General(1, 2, 1, 0, 0, 0x82);
    QTest::newRow("unchanged bits stay")
        << General(1, 2, 1, 0, 0, 0x41) << QStringList{} << General(1, 2, 1, 0, 0, 0x41);
}

// The subfolder is made here, in the data function, so it exists before any row runs. Its
// non-ASCII name checks that the picked path survives into the field.
void CGeneralSettingsDlgTest::browse_data() {
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("shown");
    QVERIFY(QDir(folders_.path()).mkpath(QStringLiteral("子文件夹")));
    const QString sub = folders_.path() + QStringLiteral("/子文件夹");
    QTest::newRow("cancelled: the old folder stays")
        << QString() << QString::fromStdString(DefaultOutputFolder());
    // A separator is added only when the path lacks one, so "/" stays "/".
    QTest::newRow("a subfolder gets a trailing separator") << sub << sub + '/';
    QTest::newRow("the root already has one") << QStringLiteral("/") << QStringLiteral("/");
}

// In every row, even the cancelled one, clicking Browse checks 1089, and Save then stores
// OutputFolder with the folder shown in 1087.
void CGeneralSettingsDlgTest::browse() {
    QFETCH(QString, pick);
    QFETCH(QString, shown);
    test::Fixture f(Window());
    auto& dialog = f.As<CGeneralSettingsDlg>();
    QVERIFY(test::Open(dialog));
    AnswerPicker(pick);
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(Shown(&dialog, {1088, 1089, 1087}),
             (QStringList{"1088: unchecked", "1089: checked", "1087: " + shown}));
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(f.record.general.outputLocation, OutputLocation::OutputFolder);
    QCOMPARE(Folder(f.record.general), shown);
}

// After a cancelled Browse, checking delete-sources (1091) leaves the location on 1089, and 1092
// is cleared only because it shares 1091's group.
void CGeneralSettingsDlgTest::browseThenDeleteSourcesKeepsFolder() {
    test::Fixture f(Window());
    auto& dialog = f.As<CGeneralSettingsDlg>();
    QVERIFY(test::Open(dialog));
    AnswerPicker(QString());
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    test::Apply(&dialog, {"1091"});
    QCOMPARE(Shown(&dialog, {1088, 1089, 1092, 1091}),
             (QStringList{"1088: unchecked", "1089: checked", "1092: unchecked", "1091: checked"}));
}

void CGeneralSettingsDlgTest::reachingFolderField_data() {
    QTest::addColumn<bool>("byTab");
    QTest::newRow("Tab") << true;
    QTest::newRow("mouse") << false;
}

// Giving focus to the folder field, by Tab or by mouse, checks 1089. No more than three Tabs are
// tried, and the loop stops as soon as the field has focus.
void CGeneralSettingsDlgTest::reachingFolderField() {
    QFETCH(bool, byTab);
    test::Fixture f(Window());
    auto& dialog = f.As<CGeneralSettingsDlg>();
    auto* field = test::Control<QLineEdit>(&dialog, 1087);
    QVERIFY(test::Open(dialog));
    // The opening puts the focus on the first control, not on the field.
    QCOMPARE(QApplication::focusWidget(), test::Control(&dialog, 1088));
    QCOMPARE(Shown(&dialog, {1088, 1089}), (QStringList{"1088: checked", "1089: unchecked"}));
    if (byTab) {
        for (int i = 0; i < 3 && QApplication::focusWidget() != field; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
        QTest::mouseClick(field, Qt::LeftButton);
    }
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(Shown(&dialog, {1088, 1089}), (QStringList{"1088: unchecked", "1089: checked"}));

    // Leaving with the focus in the field does not make the next opening choose the folder.
    test::CloseWithoutSave(dialog, 1094, "esc", 0);
    QCOMPARE(f.record.general.outputLocation, OutputLocation::BesideSource);
    QVERIFY(test::Open(dialog));
    QCOMPARE(Shown(&dialog, {1088, 1089}), (QStringList{"1088: checked", "1089: unchecked"}));
}

void CGeneralSettingsDlgTest::cancelAfterBrowse() {
    test::Fixture f(Window());
    auto& dialog = f.As<CGeneralSettingsDlg>();
    const ConverterSettings before = f.record;
    QVERIFY(test::Open(dialog));
    AnswerPicker(QStringLiteral("/"));
    QTest::mouseClick(dialog.BrowseButton(), Qt::LeftButton);
    QCOMPARE(Shown(&dialog, {1087}), QStringList{"1087: /"});
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    // The whole record is compared byte for byte, so the folder picked by Browse left no trace
    // after Cancel.
    QCOMPARE(Bytes(f.record), Bytes(before));
    // The next opening starts again from the stored folder.
    QVERIFY(test::Open(dialog));
    QCOMPARE(
        Shown(&dialog, {1088, 1087}),
        (QStringList{"1088: checked", "1087: " + QString::fromStdString(DefaultOutputFolder())}));
}

// Return on the focused Browse button opens the picker and does not close the window.
void CGeneralSettingsDlgTest::enterOnBrowseBrowses() {
    test::Fixture f(Window());
    auto& dialog = f.As<CGeneralSettingsDlg>();
    QVERIFY(test::Open(dialog));
    bool pickerShown = false;
    test::WhenModalAppears<CFolderBrowserDlg>([&pickerShown](CFolderBrowserDlg* picker) {
        pickerShown = true;
        picker->reject();
    });
    dialog.BrowseButton()->setFocus();
    QTest::keyClick(dialog.BrowseButton(), Qt::Key_Return);
    QVERIFY(pickerShown);
    QVERIFY(dialog.isVisible());
}

// Library and loudness options are stored in the ConfFile given by SetConf, not in the record. The
// ".ogg" given to SetPreviewSource is the extension the preview ends with.
void CGeneralSettingsDlgTest::libraryOptionsAndPreview() {
    test::Fixture f(Window());
    auto& dialog = f.As<CGeneralSettingsDlg>();
    ConfFile conf;
    dialog.SetConf(&conf);
    dialog.SetPreviewSource({}, {}, ".ogg");
    QVERIFY(test::Open(dialog));
    // Defaults: sub-folders kept, nothing written to vlk.conf by a plain Save.
    QVERIFY(test::Control<QRadioButton>(&dialog, 1150)->isChecked());
    QVERIFY(!test::Control<QCheckBox>(&dialog, 1155)->isChecked());
    auto* gain = test::Control<QComboBox>(&dialog, 1157);
    QCOMPARE(gain->currentIndex(), 0);

    // Typing a pattern chooses naming by it, and the preview follows each key.
    test::Control<QRadioButton>(&dialog, 1152)->click();
    auto* pattern = test::Control<QComboBox>(&dialog, 1153);
    pattern->setEditText(QStringLiteral("%artist%/%title% %year%"));
    QVERIFY2(dialog.PreviewText().endsWith(QStringLiteral("歌手/标题 2024.ogg")),
             qPrintable(dialog.PreviewText()));
    // A name that is not a known placeholder stays in the preview literally.
    pattern->setEditText(QStringLiteral("%artst%"));
    QVERIFY2(dialog.PreviewText().contains(QStringLiteral("%artst%")),
             qPrintable(dialog.PreviewText()));
    pattern->setEditText(QStringLiteral("%album%/%track%"));
    test::Control<QCheckBox>(&dialog, 1155)->click();
    test::Control<QCheckBox>(&dialog, 1156)->click();
    // The combo's index 2 is saved as "album" under loudness.replaygain.
    gain->setCurrentIndex(2);
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    QCOMPARE(conf.Get("library.layout").value_or(""), std::string("pattern"));
    QCOMPARE(conf.Get("library.name_pattern").value_or(""), std::string("%album%/%track%"));
    QCOMPARE(conf.Get("library.update").value_or(""), std::string("1"));
    QCOMPARE(conf.Get("library.copy_same_format").value_or(""), std::string("1"));
    // library.verify was not touched, so Save writes no entry for it at all.
    QVERIFY(!conf.Get("library.verify"));
    QCOMPARE(conf.Get("loudness.replaygain").value_or(""), std::string("album"));

    // Shown again as saved.
    QVERIFY(test::Open(dialog));
    QVERIFY(test::Control<QRadioButton>(&dialog, 1152)->isChecked());
    QCOMPARE(pattern->currentText(), QStringLiteral("%album%/%track%"));
    QCOMPARE(gain->currentIndex(), 2);
}

}  // namespace vlk

QTEST_MAIN(vlk::CGeneralSettingsDlgTest)
#include "CGeneralSettingsDlgTest.moc"
