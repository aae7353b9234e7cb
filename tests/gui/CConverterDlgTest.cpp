// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: start-up with and without Settings.dat, saving at close and at every saved
// settings window, keys that must not end it, adding files (picker, drops, command line),
// removing and clearing them, growing, converting and its summary (with a tag warning),
// restoring defaults and the logo slot.
#include "app/CConverterDlg.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <cstdlib>
#include <filesystem>

#include "GuiTestSupport.h"
#include "app/CAboutDlg.h"
#include "app/CConverterApp.h"
#include "app/CFileListView.h"
#include "app/CLogoSlot.h"
#include "dialogs/CGeneralSettingsDlg.h"
#include "pipeline/ConversionScheduler.h"
#include "progress/CConversionProgressDlg.h"
#include "progress/CRunSummaryDlg.h"
#include "support/CFECFileDialog.h"
#include "support/CGroupBox.h"
#include "support/CXTargetButton.h"
#include "support/TestSupport.h"
#include "tags/TagCopy.h"

namespace vlk {

namespace fs = std::filesystem;

namespace {
std::vector<uint8_t> SilentWav();
}  // namespace

// QtTest runs each private slot below as one test function, in the order declared. initTestCase
// runs once before the first of them, and a slot whose name ends in _data supplies the named rows
// that its namesake is run once for. Every test builds its own Fixture, so no test sees another's
// start folder, configuration folder or settings file.
class CConverterDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void startWithoutSettingsFile();
    void startChecksStoredTarget_data();
    void startChecksStoredTarget();
    void closeWritesSettings();
    void firstStartImportsTheStartFoldersSettings();
    void unwritableSettingsAreSaid();
    void enterAndEscLeaveTheWindowOpen_data();
    void enterAndEscLeaveTheWindowOpen();
    void quitSavesLikeTheCloseBox();
    void savedSettingIsOnDiskAtOnce();
    void windowGrowsAndRemembersItsState();
    void addFiles_data();
    void addFiles();
    void addFilesThroughPicker();
    void longPathsKeepTheStateColumnInSight();
    void dropsAddFilesAndFolders();
    void commandLineFilesAreListed();
    void pickerOpensInTheLastSourceFolder();
    void removeRowsOneAndThree();
    void rowsAreDescribedOnceOffTheInterfaceThread();
    void sameFileUnderTwoNamesIsOneRow();
    void readingMarksTextNamedLikeAudioAndKeepsDurations();
    void foldersAreWalkedWhileTheWindowAnswers();
    void removingScatteredSortedRowsKeepsListAndViewInStep();
    void deleteAndBackspaceRemoveRows_data();
    void deleteAndBackspaceRemoveRows();
    void sortedRowsKeepTheirFiles();
    void stateColumnShowsFailedUnclipped();
    void clearList();
    void convertEmptyListShowsMessage();
    void convertWavToWav();
    void droppedFolderKeepsItsTreeAndUpdates();
    void tagWarningLeavesTheRowDone();
    void runSurvivesAConversion();
    void restoreDefaults();
    void logoSlotOpensAbout();
    void controlsAtTheirPlaces();
    void keyboardAndScreenReaderReachEveryControl();
    void deletingSourcesIsAskedAndShown();
    void convertAgainOffersToRemoveConvertedRows();
    void longRunEndsWithANotification();
    void openFolderWithoutAFileManagerSaysWhere();

  private:
    // A fresh start directory, and a configuration folder of its own; the window is made in the
    // start directory.
    struct Fixture {
        // The members are built before this body runs, so both scratch folders already exist here.
        // The start directory is switched first, so a window made afterwards takes it as its start
        // folder; startWithoutSettingsFile compares that folder with fs::current_path. The path
        // that UseConfigFolderIn returns is where every window in the test loads and saves its
        // settings.
        Fixture() {
            fs::current_path(dir.Path());
            test::IsolateUserState();
            settingsPath = test::UseConfigFolderIn(home.Path());
        }
        // Handed out as a copy. Several tests check that nothing exists at this path until a
        // window saves (startWithoutSettingsFile, restoreDefaults), so callers must not write it
        // themselves unless they mean to seed stored settings.
        std::string SettingsPath() const { return settingsPath; }
        // a.wav in the start folder, and settings that write outputs into out/.
        void OneSourceIntoOut(AfterConversion after = AfterConversion::KeepSource) const {
            test::WriteBytes(dir / "a.wav", SilentWav());
            ConverterSettings stored = DefaultSettings();
            stored.general.outputLocation = OutputLocation::OutputFolder;
            SetOutputFolder(stored.general, (dir / "out") + "/");
            stored.general.afterConversion = after;
            fs::create_directories(dir / "out");
            test::WriteSettingsFile(settingsPath, stored);
        }
        // Declared first, so it is built before the constructor body changes the current
        // directory, and it is destroyed last, after both scratch folders are gone.
        test::CurrentDirectoryGuard cwd;
        test::ScratchDir dir;
        test::ScratchDir home;     // holds the configuration folder, apart from the start folder
        std::string settingsPath;  // in that configuration folder
    };
};

namespace {

// Object names of the target radio buttons, indexed by target code minus one. The table has nine
// entries, so valid codes run from 1 to 9; controlsAtTheirPlaces walks codes up to kTargetCount
// through this table.
const char* const kTargetIds[] = {"1099", "1048", "1047", "1002", "1121",
                                  "1125", "1201", "1202", "1203"};

// The code is 1-based: code 1 reads kTargetIds[0] and code 5 reads kTargetIds[4]. findChild
// searches the whole window for a radio button with that object name.
QRadioButton* TargetButton(CConverterDlg& dlg, int code) {
    return dlg.findChild<QRadioButton*>(QString::fromLatin1(kTargetIds[code - 1]));
}

// Adds a list position to the selection, as a Ctrl+click does.
void Select(CFileListView* list, int index) {
    // ModelIndex takes a list position, not a view row. After a sort, Select(list, 0) still picks
    // the first file in FilePaths: in sortedRowsKeepTheirFiles that is big.wav, even though the
    // view shows it elsewhere. QItemSelectionModel::Select adds to the selection, so earlier picks
    // stay selected. Rows widens each pick to every column of its row.
    list->selectionModel()->select(list->ModelIndex(index),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The path shown on a row of the view, wherever the sort put it.
QString ShownPath(CFileListView* list, int viewRow) {
    // Goes through the view's model, so it follows the sort. Text(index, column) on CFileListView
    // instead goes by list position, and several tests compare the two to show that sorting moves
    // only what is drawn.
    return list->model()->index(viewRow, CFileListView::kSourceColumn).data().toString();
}

// Keeps the order and any duplicates, so a comparison against FilePaths also checks order and
// de-duplication.
QStringList Paths(const std::vector<std::string>& paths) {
    QStringList list;
    for (const auto& p : paths) list.append(QString::fromStdString(p));
    return list;
}

// The record in a settings file; zeros when the file is missing or of another size.
ConverterSettings StoredSettings(const std::string& path) {
    // Only a file of exactly the settings size is copied in. A missing, short or long file leaves
    // the image at zeros, and that image is what gets decoded. Callers read the file after a close
    // or a save, so a comparison against an expected field then shows whether that write happened.
    const auto bytes = test::ReadBytes(path);
    std::array<uint8_t, kSettingsFileSize> image{};
    if (bytes.size() == image.size()) std::copy(bytes.begin(), bytes.end(), image.begin());
    return DecodeSettings(image);
}

std::vector<uint8_t> SilentWav() {
    // With 2 channels of 16 bits at 44100 Hz, each frame takes 4 bytes. So 44100 * 4 / 10 = 17640
    // zero bytes make 4410 frames, a tenth of a second. That matches the 100 ms that
    // readingMarksTextNamedLikeAudioAndKeepsDurations expects and the 4410 samples behind the
    // output size in convertWavToWav.
    return test::MakeWav(2, 44100, 16, std::vector<uint8_t>(44100 * 4 / 10, 0));
}

// An engine that succeeds with an output no Ogg tag can be written into.
void NotAudio(ConversionTask* task) {
    // Writes 9 bytes of plain text to the task's destination and reports Done. The run therefore
    // counts as converted, but the later tag step has no audio container to write into.
    test::WriteBytes(task->destination, {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    task->outcome.status = StepStatus::Done;
}
EngineRoutine NotAudioEngines(std::string_view) {
    // Ignores the format name it is given, so whichever target is checked, every conversion goes
    // through NotAudio. It is handed to the window's constructor in tagWarningLeavesTheRowDone.
    return &NotAudio;
}

}  // namespace

void CConverterDlgTest::initTestCase() {
    // Windows are hidden and shown around the progress window; that must not end the test.
    QApplication::setQuitOnLastWindowClosed(false);
}

// With no settings file, the window starts in the start folder with the default record. The record
// is compared in encoded form, byte for byte. Target 1 is checked and the list is empty. The last
// check shows that merely building the window writes no file.
void CConverterDlgTest::startWithoutSettingsFile() {
    Fixture f;
    CConverterDlg dlg;
    QCOMPARE(dlg.Settings().StartDirectory(), fs::current_path().string());
    const auto defaults = EncodeSettings(DefaultSettings());
    QVERIFY(EncodeSettings(dlg.Settings().Record()) == defaults);
    QCOMPARE(dlg.CheckedTarget(), 1);
    QVERIFY(TargetButton(dlg, 1)->isChecked());
    QCOMPARE(dlg.FileList()->RowCount(), 0);
    QVERIFY(!fs::exists(f.SettingsPath()));
}

void CConverterDlgTest::startChecksStoredTarget_data() {
    QTest::addColumn<int>("code");
    // Only the first six codes are stored in this test. Each row is named after the matching
    // button's object name, so a failure points to a button.
    for (int code = 1; code <= 6; ++code) QTest::newRow(kTargetIds[code - 1]) << code;
}

void CConverterDlgTest::startChecksStoredTarget() {
    QFETCH(int, code);
    Fixture f;
    ConverterSettings stored = DefaultSettings();
    stored.targetFormat = code;
    // A second stored field is read back at the end. It shows that the whole record is loaded at
    // start, not only the target code.
    stored.mp3Lame.vbrQuality = 7;
    test::WriteSettingsFile(f.SettingsPath(), stored);
    CConverterDlg dlg;
    QCOMPARE(dlg.CheckedTarget(), code);
    for (int other = 1; other <= 6; ++other)
        QCOMPARE(TargetButton(dlg, other)->isChecked(), other == code);
    QCOMPARE(dlg.Settings().Record().mp3Lame.vbrQuality, 7);
}

void CConverterDlgTest::closeWritesSettings() {
    Fixture f;
    {
        // The inner scope destroys the window before the file is read, so the bytes checked are
        // what the close wrote.
        CConverterDlg dlg;
        dlg.show();
        TargetButton(dlg, 5)->click();
        QVERIFY(dlg.close());
    }
    ConverterSettings expected = DefaultSettings();
    expected.targetFormat = 5;
    // The check value is computed over the expected record before it is encoded, so the image
    // below matches what the window writes. That image is then compared byte for byte.
    expected.checkValue = ComputeSettingsCheckValue(expected);
    const auto bytes = test::ReadBytes(f.SettingsPath());
    // The length is checked first because std::equal walks only the bytes read. A shorter file
    // that matched as far as it went would otherwise pass.
    QCOMPARE(bytes.size(), size_t(1336));
    const auto image = EncodeSettings(expected);
    QVERIFY(std::equal(bytes.begin(), bytes.end(), image.begin()));
}

void CConverterDlgTest::firstStartImportsTheStartFoldersSettings() {
    Fixture f;
    ConverterSettings old = DefaultSettings();
    old.targetFormat = 4;
    // Settings.dat sits in the start folder, not in the configuration folder, where a first start
    // with no file of its own looks for it.
    test::WriteSettingsFile(f.dir / "Settings.dat", old);
    const auto oldBytes = test::ReadBytes(f.dir / "Settings.dat");
    {
        CConverterDlg dlg;
        // The imported file's target 4 is in effect at once, yet the window's own path is already
        // the configuration folder's.
        QCOMPARE(dlg.CheckedTarget(), 4);
        QCOMPARE(dlg.Settings().SettingsPath(), f.SettingsPath());
        dlg.show();
        TargetButton(dlg, 2)->click();
        QVERIFY(dlg.close());
    }
    // Copied, never moved: the old file is as it was; the change went to the new place.
    QVERIFY(test::ReadBytes(f.dir / "Settings.dat") == oldBytes);
    // Checks the new file by its byte at offset 4 against the code of the button clicked, 2. The
    // old file still holds 4, as the previous line proved.
    QCOMPARE(int(test::ReadBytes(f.SettingsPath()).at(4)), 2);
    // The next start reads the new place only.
    CConverterDlg again;
    QCOMPARE(again.CheckedTarget(), 2);
}

void CConverterDlgTest::unwritableSettingsAreSaid() {
    Fixture f;
    // A file where the configuration folder should be: no settings file can be made there.
    test::WriteBytes(f.home / "blocked", {'x'});
    ::setenv("XDG_CONFIG_HOME", (f.home / "blocked").c_str(), 1);
    // XDG_CONFIG_HOME is set after Fixture's own setup, so this window resolves its configuration
    // folder under blocked, which is a regular file. Creating vlk inside it fails, and the message
    // must give both the full path blocked/vlk/Settings.dat and the system's ENOTDIR text.
    CConverterDlg dlg;
    dlg.show();
    QString said;
    // The handler is registered before close() because the box opens during the close, as its
    // modal loop starts. Accepting it lets close() return true, which the next line requires.
    test::WhenModalAppears<QMessageBox>([&said](QMessageBox* box) {
        said = box->text();
        box->accept();
    });
    QVERIFY(dlg.close());
    QVERIFY2(said.contains(QString::fromStdString(f.home / "blocked/vlk/Settings.dat")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Not a directory")), qPrintable(said));
}

void CConverterDlgTest::enterAndEscLeaveTheWindowOpen_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void CConverterDlgTest::enterAndEscLeaveTheWindowOpen() {
    QFETCH(int, key);
    Fixture f;
    CConverterDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // With one row selected and the list focused, each key is sent first to the list and then to
    // the window itself. Neither Enter nor Esc may close the window or remove the row.
    dlg.AppendFiles({"/m/a.wav"});
    dlg.RebuildFileList();
    dlg.FileList()->SelectRow(0);
    dlg.FileList()->setFocus();
    QTest::keyClick(dlg.FileList(), Qt::Key(key));
    QTest::keyClick(&dlg, Qt::Key(key));
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.FileList()->RowCount(), 1);
    // No button looks like the default one, since Enter presses none but the focused one.
    for (const char* id : {"1001", "1004", "1138"})
        QVERIFY(!dlg.findChild<CXTargetButton*>(QString::fromLatin1(id))->isDefault());
}

void CConverterDlgTest::quitSavesLikeTheCloseBox() {
    Fixture f;
    CConverterDlg dlg;
    dlg.show();
    TargetButton(dlg, 3)->click();
    // The action is found by its object name. quitSavesLikeTheCloseBox then needs it to carry the
    // shortcuts and to belong to the window itself.
    auto* quit = dlg.findChild<QAction*>(QStringLiteral("quit"));
    QVERIFY(quit);
    // The platform's key and Ctrl+Q, whatever the theme defines.
    QVERIFY(quit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
    // keyBindings gives whatever the platform theme maps to Quit. If it maps nothing, this loop
    // checks nothing and only Ctrl+Q is required.
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Quit))
        QVERIFY(quit->shortcuts().contains(keys));
    QVERIFY(dlg.actions().contains(quit));
    // Triggering the action must hide the window and save just as the close box does: target 3,
    // clicked above, is read back from the file.
    quit->trigger();
    QVERIFY(!dlg.isVisible());
    const ConverterSettings stored = StoredSettings(f.SettingsPath());
    QCOMPARE(stored.targetFormat, 3);
}

void CConverterDlgTest::savedSettingIsOnDiskAtOnce() {
    // Saved in the general settings window, the setting is written right then: a SIGTERM
    // (or anything else that ends the program without closing the window) cannot lose it.
    Fixture f;
    CConverterDlg dlg;
    dlg.show();
    // The handler runs inside OnGeneralSettings' modal loop. It picks radio 1084 and presses Save.
    // The settings file is then read while the main window is still open and never closed, so the
    // value can only have come from the save itself.
    test::WhenModalAppears<CGeneralSettingsDlg>([](CGeneralSettingsDlg* general) {
        general->findChild<QRadioButton*>(QStringLiteral("1084"))->click();
        general->SaveButton()->click();
    });
    dlg.OnGeneralSettings();
    QVERIFY(dlg.isVisible());
    const ConverterSettings stored = StoredSettings(f.SettingsPath());
    QCOMPARE(stored.general.existingFilePolicy, ExistingFilePolicy::Overwrite);
}

void CConverterDlgTest::windowGrowsAndRemembersItsState() {
    Fixture f;
    QSize grown;
    int pathWidth = 0;
    {
        CConverterDlg dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The size the window first shows at, used below as the base for growing.
        const QSize start = dlg.size();
        // The described size is the smallest; nothing stops it growing.
        dlg.resize(100, 100);
        // Asking for 100 by 100 is below the minimum, so the window stops at minimumSizeHint. The
        // next check then requires that a width larger than the start is allowed.
        QCOMPARE(dlg.size(), dlg.minimumSizeHint());
        QVERIFY(dlg.maximumSize().width() > start.width());
        dlg.resize(start);
        const QSize list = dlg.FileList()->size();
        dlg.resize(start + QSize(300, 200));
        // The list must take all of the extra space: 300 pixels wider and 200 taller than before.
        // QTRY waits, since the layout may apply the new size through the event loop.
        QTRY_COMPARE(dlg.FileList()->size(), list + QSize(300, 200));
        grown = dlg.size();
        dlg.FileList()->setColumnWidth(CFileListView::kInfoColumn, 150);
        pathWidth = dlg.FileList()->columnWidth(CFileListView::kSourceColumn);
        // a.wav is never written in this test, yet the next window reports its folder as the last
        // source folder. Adding a source records its folder even when the file is not there.
        dlg.AddSources({QString::fromStdString(f.dir / "a.wav")});
        dlg.close();
    }
    CConverterDlg again;
    // A new window built after the first is destroyed gets back the grown size, both column widths
    // and the last source folder.
    QCOMPARE(again.size(), grown);
    QCOMPARE(again.FileList()->columnWidth(CFileListView::kInfoColumn), 150);
    QCOMPARE(again.FileList()->columnWidth(CFileListView::kSourceColumn), pathWidth);
    QCOMPARE(again.LastSourceFolder(), QString::fromStdString(f.dir.Path().string()));
}

void CConverterDlgTest::addFiles_data() {
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QStringList>("listed");
    // Exact duplicates are dropped whether they come in one pick or in a later one. The first
    // occurrence keeps its place: a.wav stays ahead of c.mp3 even though the second pick named
    // c.mp3 first.
    QTest::newRow("twice in one pick") << QStringList{"/m/a.wav", "/m/b.wav", "/m/a.wav"}
                                       << QStringList{} << QStringList{"/m/a.wav", "/m/b.wav"};
    QTest::newRow("again in a second pick")
        << QStringList{"/m/a.wav"} << QStringList{"/m/c.mp3", "/m/a.wav"}
        << QStringList{"/m/a.wav", "/m/c.mp3"};
    // The comparison is case-sensitive, so /M/A.WAV becomes a second row after /m/a.wav.
    QTest::newRow("case differs: two files") << QStringList{"/m/a.wav"} << QStringList{"/M/A.WAV"}
                                             << QStringList{"/m/a.wav", "/M/A.WAV"};
}

void CConverterDlgTest::addFiles() {
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QStringList, listed);
    Fixture f;
    CConverterDlg dlg;
    dlg.AppendFiles(first);
    dlg.AppendFiles(second);
    dlg.RebuildFileList();
    // Both the stored paths and each row's source text are compared in list order, so the rows
    // must follow FilePaths exactly.
    QCOMPARE(Paths(dlg.FilePaths()), listed);
    QCOMPARE(dlg.FileList()->RowCount(), listed.size());
    for (int row = 0; row < listed.size(); ++row)
        QCOMPARE(dlg.FileList()->Text(row, CFileListView::kSourceColumn), listed[row]);
}

void CConverterDlgTest::addFilesThroughPicker() {
    Fixture f;
    test::WriteBytes(f.dir / "b.wav", SilentWav());
    test::WriteBytes(f.dir / "a.wav", SilentWav());
    // Three files are written, one of them hidden. The chooser is expected to list two, so it
    // waits for the visible pair before any name is typed.
    test::WriteBytes(f.dir / ".hidden.wav", SilentWav());
    CConverterDlg dlg;
    const QString dir = QString::fromStdString(f.dir.Path().string());
    test::WhenModalAppears<CFECFileDialog>([dir](CFECFileDialog* picker) {
        // The title is compared character for character, trailing spaces included, so the
        // caption's padding is part of what is checked.
        QCOMPARE(picker->windowTitle(), QStringLiteral("加载文件       "));
        // Every source kind is in the first filter; FFmpeg's formats also have their own.
        const QStringList filters = picker->nameFilters();
        QVERIFY(filters.first().contains(QStringLiteral("*.flac *.opus *.m4a")));
        QVERIFY(filters.first().contains(QStringLiteral("*.wav")));
        // The second-to-last filter holds the FFmpeg-only formats; its label prefix and some of
        // its patterns are checked, not the whole list.
        QVERIFY(filters.at(filters.size() - 2).startsWith(QStringLiteral("其他音频文件 (")));
        QVERIFY(filters.at(filters.size() - 2).contains(QStringLiteral("*.wv *.wma *.webm *.mka")));
        picker->setDirectory(dir);
        // The chooser lists a folder in the background; names typed before that are not found.
        auto* model = picker->findChild<QFileSystemModel*>();
        QVERIFY(model);
        QTRY_COMPARE(model->rowCount(model->index(dir)), 2);
        // Typed into the name field: the chooser selects the names in the typed order.
        auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // b.wav is typed ahead of a.wav, and the list below must keep that order rather than sort
        // by name.
        name->setText(QStringLiteral("\"b.wav\" \"a.wav\""));
        static_cast<QDialog*>(picker)->accept();
    });
    dlg.OnAddFiles();
    // In the chooser's order.
    QCOMPARE(Paths(dlg.FilePaths()), (QStringList{dir + "/b.wav", dir + "/a.wav"}));
    CFileListView* list = dlg.FileList();
    // 17640 bytes of audio plus a header come to roughly 0.018 MB, which shows as 0.02 MB with two
    // decimals.
    QCOMPARE(list->Text(0, CFileListView::kStateColumn), QStringLiteral("预定的   "));
    QCOMPARE(list->Text(0, CFileListView::kSizeColumn), QStringLiteral("0.02 MB"));

    // A hidden file's row is dimmed.
    dlg.AppendFiles({dir + "/.hidden.wav"});
    dlg.RebuildFileList();
    QVERIFY(!list->IsDimmed(0));
    QVERIFY(list->IsDimmed(2));

    // A cancelled picker adds nothing but still rebuilds the rows.
    list->SetRowState(0, FileState::Done);
    test::WhenModalAppears<CFECFileDialog>([](CFECFileDialog* picker) { picker->reject(); });
    dlg.OnAddFiles();
    QCOMPARE(dlg.FilePaths().size(), size_t(3));
    QCOMPARE(list->Text(0, CFileListView::kStateColumn), QStringLiteral("预定的   "));
}

void CConverterDlgTest::longPathsKeepTheStateColumnInSight() {
    Fixture f;
    CConverterDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // A path with a 40-character folder and two long folder names, so that the source column alone
    // could run wider than the view.
    const QString deep = QStringLiteral("/music/") + QString(40, QLatin1Char('x')) +
                         QStringLiteral("/an even longer folder name/and one more/");
    dlg.AppendFiles({deep + "01 - first.wav", deep + "02 - second.mp3"});
    dlg.RebuildFileList();
    CFileListView* list = dlg.FileList();
    int total = 0;
    // The four columns must fit together inside the viewport, so no horizontal scrolling is
    // needed. The state column must stay at least as wide as its header wants, and the full path
    // remains available as the tooltip.
    for (int column = 0; column < 4; ++column) total += list->columnWidth(column);
    QVERIFY(total <= list->viewport()->width());
    QVERIFY(list->columnWidth(CFileListView::kStateColumn) >=
            list->header()->sectionSizeHint(CFileListView::kStateColumn));
    QCOMPARE(list->ToolTip(0, CFileListView::kSourceColumn), deep + "01 - first.wav");
}

void CConverterDlgTest::dropsAddFilesAndFolders() {
    Fixture f;
    // Six files are made. Dropping a.wav, the sub folder and a web address yields three: the https
    // URL is not a local file, notes.txt is not a supported kind, and .hidden/d.wav and .e.wav are
    // hidden. The folder's files follow a.wav in name order, with b.mp3 before deeper/c.ogg.
    for (const char* name : {"a.wav", "sub/b.mp3", "sub/deeper/c.ogg", "sub/notes.txt",
                             "sub/.hidden/d.wav", "sub/.e.wav"}) {
        fs::create_directories(fs::path(f.dir / name).parent_path());
        test::WriteBytes(f.dir / name, SilentWav());
    }
    CConverterDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QMimeData data;
    const QString dir = QString::fromStdString(f.dir.Path().string());
    data.setUrls({QUrl::fromLocalFile(dir + "/a.wav"), QUrl::fromLocalFile(dir + "/sub"),
                  QUrl(QStringLiteral("https://example.org/x.mp3"))});
    QWidget* target = dlg.FileList()->viewport();
    // Events go to the list's viewport, where drags arrive. The enter event has to be accepted
    // before the drop is sent, just as a real drag needs.
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // The folder's supported files, hidden ones left out, in name order after the file.
    QCOMPARE(Paths(dlg.FilePaths()),
             (QStringList{dir + "/a.wav", dir + "/sub/b.mp3", dir + "/sub/deeper/c.ogg"}));
    QCOMPARE(dlg.FileList()->RowCount(), 3);

    // Nothing local: refused.
    QMimeData text;
    // Plain text with no URLs is refused already at the enter event, so no drop can follow.
    text.setText(QStringLiteral("a.wav"));
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &refused);
    QVERIFY(!refused.isAccepted());
}

void CConverterDlgTest::commandLineFilesAreListed() {
    Fixture f;
    test::WriteBytes(f.dir / "a.wav", SilentWav());
    fs::create_directories(f.dir / "more");
    test::WriteBytes(f.dir / "more/b.wav", SilentWav());
    const QString dir = QString::fromStdString(f.dir.Path().string());
    // The first argument is the program name and is skipped. Relative names are resolved against
    // dir, --verbose is dropped as an option, and after -- even -odd.wav is taken as a file name.
    // A folder stays one argument here; AddSources below expands more into more/b.wav.
    const QStringList files = CConverterApp::FileArguments(
        {"vlk", "a.wav", "--verbose", dir + "/more", "--", "-odd.wav"}, dir);
    QCOMPARE(files, (QStringList{dir + "/a.wav", dir + "/more", dir + "/-odd.wav"}));
    CConverterDlg dlg;
    dlg.AddSources(files);
    QCOMPARE(Paths(dlg.FilePaths()),
             (QStringList{dir + "/a.wav", dir + "/more/b.wav", dir + "/-odd.wav"}));
    QCOMPARE(dlg.FileList()->RowCount(), 3);
}

void CConverterDlgTest::pickerOpensInTheLastSourceFolder() {
    Fixture f;
    fs::create_directories(f.dir / "music");
    const QString music = QString::fromStdString(f.dir / "music");
    CConverterDlg dlg;
    // music/a.wav is never written; adding it is enough to make music the folder the picker opens
    // in. The picker is rejected, so nothing is added.
    dlg.AddSources({music + "/a.wav"});
    QString opened;
    test::WhenModalAppears<CFECFileDialog>([&opened](CFECFileDialog* picker) {
        opened = picker->directory().absolutePath();
        picker->reject();
    });
    dlg.OnAddFiles();
    QCOMPARE(opened, music);
}

// Adding or removing rows describes only files the list has not described yet, and the
// descriptions arrive after the rows are shown.
void CConverterDlgTest::rowsAreDescribedOnceOffTheInterfaceThread() {
    Fixture f;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        test::WriteBytes(f.dir / name, SilentWav());
    CConverterDlg dlg;
    CFileListView* list = dlg.FileList();
    // rowDescribed fires once per row the list reads. Its first argument is the row's list
    // position: the last signal carries 2, which is c.wav's position.
    QSignalSpy described(list, &CFileListView::rowDescribed);
    dlg.AddSources(Paths({f.dir / "a.wav", f.dir / "b.wav"}));
    // Straight after adding, the info column shows the reading text. The description arrives later
    // through the event loop, which is why QTRY waits for Described().
    QCOMPARE(list->Text(0, CFileListView::kInfoColumn), CFileListView::tr("正在读取…"));
    QTRY_VERIFY(list->Described());
    QCOMPARE(described.count(), 2);
    const QString description = list->Text(0, CFileListView::kInfoColumn);
    QVERIFY(description.contains("44100"));

    dlg.AddSources(Paths({f.dir / "c.wav"}));
    // Adding c.wav does not read a.wav again: row 0 still shows its earlier description at once,
    // and exactly one more signal comes.
    QCOMPARE(list->Text(0, CFileListView::kInfoColumn), description);  // at once, from before
    QTRY_VERIFY(list->Described());
    QCOMPARE(described.count(), 3);
    QCOMPARE(described.last().at(0).toInt(), 2);

    Select(list, 0);
    dlg.OnRemoveFiles();
    // Removing a.wav moves c.wav to position 1. It keeps the description it already had, which
    // equals a.wav's since both files are the same silent wave, and no new reading starts.
    QCOMPARE(list->Text(1, CFileListView::kInfoColumn), description);
    QVERIFY(list->Described());
    // A file that changed is described again.
    test::WriteBytes(f.dir / "b.wav", test::MakeWav(1, 22050, 16, std::vector<uint8_t>(4000, 0)));
    dlg.RebuildFileList();
    QTRY_VERIFY(list->Described());
    QVERIFY(list->Text(0, CFileListView::kInfoColumn).contains("22050"));
}

void CConverterDlgTest::sameFileUnderTwoNamesIsOneRow() {
    Fixture f;
    test::WriteBytes(f.dir / "a.wav", SilentWav());
    fs::create_hard_link(f.dir / "a.wav", f.dir / "hard.wav");
    fs::create_symlink(f.dir / "a.wav", f.dir / "soft.wav");
    test::WriteBytes(f.dir / "b.wav", SilentWav());
    CConverterDlg dlg;
    // a.wav, a hard link and a symbolic link to it are one file, so only the first name given
    // stays; the repeat of hard.wav is dropped too.
    dlg.AppendFiles(Paths({f.dir / "a.wav", f.dir / "hard.wav", f.dir / "soft.wav", f.dir / "b.wav",
                           f.dir / "hard.wav"}));
    QCOMPARE(Paths(dlg.FilePaths()), Paths({f.dir / "a.wav", f.dir / "b.wav"}));
    QCOMPARE(dlg.FileList()->RowCount(), 2);
    // Once its row is gone, the file may be listed again under any of its names.
    Select(dlg.FileList(), 0);
    dlg.OnRemoveFiles();
    // After a.wav's row is removed, hard.wav is accepted as a new row, while b.wav is still listed
    // and is skipped. That gives b.wav then hard.wav.
    dlg.AppendFiles(Paths({f.dir / "hard.wav", f.dir / "b.wav"}));
    QCOMPARE(Paths(dlg.FilePaths()), Paths({f.dir / "b.wav", f.dir / "hard.wav"}));
}

void CConverterDlgTest::readingMarksTextNamedLikeAudioAndKeepsDurations() {
    Fixture f;
    test::WriteBytes(f.dir / "a.wav", SilentWav());
    const std::string text = "Not a song, just notes.\n";
    // Text bytes under an .mp3 name: the name says audio, but the content does not.
    test::WriteBytes(f.dir / "notes.mp3", std::vector<uint8_t>(text.begin(), text.end()));
    CConverterDlg dlg;
    CFileListView* list = dlg.FileList();
    dlg.AddSources(Paths({f.dir / "a.wav", f.dir / "notes.mp3"}));
    // The name says audio until the bytes are read; then the row says why it will not convert.
    QCOMPARE(list->Text(1, CFileListView::kStateColumn), QStringLiteral("预定的   "));
    QTRY_VERIFY(list->Described());
    QCOMPARE(list->Text(1, CFileListView::kStateColumn), QStringLiteral("未预定的   "));
    QVERIFY2(list->ToolTip(1, CFileListView::kStateColumn).contains("text, not audio"),
             qPrintable(list->ToolTip(1, CFileListView::kStateColumn)));
    QCOMPARE(list->Text(0, CFileListView::kStateColumn), QStringLiteral("预定的   "));
    // A tenth of a second of audio; none known for the text.
    QCOMPARE(list->DurationsMs(), (std::vector<int64_t>{100, -1}));
    QCOMPARE(dlg.StatusLine()->text(), QStringLiteral("列表中有 2 个文件"));
}

void CConverterDlgTest::foldersAreWalkedWhileTheWindowAnswers() {
    Fixture f;
    for (const char* name : {"music/a.wav", "music/cd1/b.wav", "music/cd2/c.wav"}) {
        fs::create_directories(fs::path(f.dir / name).parent_path());
        test::WriteBytes(f.dir / name, SilentWav());
    }
    CConverterDlg dlg;
    QSignalSpy done(dlg.FileList(), &CFileListView::allDescribed);
    // AddSourcesInBackground returns before the folder is walked, so right afterwards the list is
    // empty and the status line shows the searching text.
    dlg.AddSourcesInBackground({QString::fromStdString(f.dir / "music")});
    // Nothing waits for the walk: the rows come through the event loop.
    QCOMPARE(dlg.FileList()->RowCount(), 0);
    QCOMPARE(dlg.StatusLine()->text(), QStringLiteral("正在查找文件…"));
    // allDescribed fires once, after all three files are listed and read. The paths come in walk
    // order, a.wav and then cd1 and cd2, and the status line then counts three.
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(Paths(dlg.FilePaths()),
             Paths({f.dir / "music/a.wav", f.dir / "music/cd1/b.wav", f.dir / "music/cd2/c.wav"}));
    QCOMPARE(dlg.StatusLine()->text(), QStringLiteral("列表中有 3 个文件"));
}

void CConverterDlgTest::removingScatteredSortedRowsKeepsListAndViewInStep() {
    Fixture f;
    CConverterDlg dlg;
    CFileListView* list = dlg.FileList();
    QStringList paths;
    // 600 names from /m/0000.wav to /m/0599.wav, zero-padded so that text order is numeric order.
    for (int n = 0; n < 600; ++n)
        paths.append(QStringLiteral("/m/%1.wav").arg(n, 4, 10, QChar('0')));
    dlg.AppendFiles(paths);
    // Newest name first, then every third row of the view away: hundreds of separate stretches.
    emit list->header()->sectionClicked(CFileListView::kSourceColumn);
    emit list->header()->sectionClicked(CFileListView::kSourceColumn);
    QCOMPARE(ShownPath(list, 0), QStringLiteral("/m/0599.wav"));
    // Selecting view rows 0, 3, ..., 597 picks 200 files, those numbered 599, 596, ..., 2, which
    // is every n with n % 3 == 2. In list order that is 200 separate one-row stretches, and 400
    // rows remain.
    for (int viewRow = 0; viewRow < 600; viewRow += 3)
        list->selectionModel()->select(list->model()->index(viewRow, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // List position 1 is /m/0001.wav, and 1 % 3 == 1, so it survives. It is still at position 1
    // afterwards, and its Done state must stay with it.
    list->SetRowState(1, FileState::Done);
    dlg.OnRemoveFiles();
    QCOMPARE(int(dlg.FilePaths().size()), 400);
    QCOMPARE(list->RowCount(), 400);
    for (int index = 0; index < 400; ++index)
        QCOMPARE(list->Text(index, CFileListView::kSourceColumn), Paths(dlg.FilePaths())[index]);
    // Still newest first, and the run's outcome stayed with its file.
    QCOMPARE(ShownPath(list, 0), QStringLiteral("/m/0598.wav"));
    QCOMPARE(ShownPath(list, 399), QStringLiteral("/m/0000.wav"));
    QCOMPARE(list->Text(1, CFileListView::kSourceColumn), QStringLiteral("/m/0001.wav"));
    QCOMPARE(list->State(1), FileState::Done);
}

void CConverterDlgTest::removeRowsOneAndThree() {
    Fixture f;
    CConverterDlg dlg;
    // The .txt row is not a supported audio kind, so its state text differs from the .wav rows'.
    dlg.AppendFiles({"/m/0.wav", "/m/1.wav", "/m/2.txt", "/m/3.wav", "/m/4.wav"});
    dlg.RebuildFileList();
    CFileListView* list = dlg.FileList();
    // Position 0 is marked Done before positions 1 and 3 are removed. Afterwards the three rows
    // must show Done, the .txt state and the scheduled state, in that order.
    list->SetRowState(0, FileState::Done);
    Select(list, 1);
    Select(list, 3);
    dlg.OnRemoveFiles();
    QCOMPARE(Paths(dlg.FilePaths()), (QStringList{"/m/0.wav", "/m/2.txt", "/m/4.wav"}));
    QCOMPARE(list->RowCount(), 3);
    // Each row keeps its own state, a run's outcome included: removing others reads nothing
    // again and forgets nothing.
    const QStringList states{"完成", "未预定的   ", "预定的   "};
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(list->Text(row, CFileListView::kSourceColumn), Paths(dlg.FilePaths())[row]);
        QCOMPARE(list->Text(row, CFileListView::kStateColumn), states[row]);
    }
}

void CConverterDlgTest::deleteAndBackspaceRemoveRows_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Delete") << int(Qt::Key_Delete);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
}

void CConverterDlgTest::deleteAndBackspaceRemoveRows() {
    QFETCH(int, key);
    Fixture f;
    CConverterDlg dlg;
    dlg.AppendFiles({"/m/0.wav", "/m/1.wav", "/m/2.wav"});
    dlg.RebuildFileList();
    // Positions 0 and 2 are selected, so one key press leaves only 1.wav. Selection moves to the
    // row now at position 0, so a second press removes it too.
    Select(dlg.FileList(), 0);
    Select(dlg.FileList(), 2);
    QTest::keyClick(dlg.FileList(), Qt::Key(key));
    QCOMPARE(Paths(dlg.FilePaths()), QStringList{"/m/1.wav"});
    QCOMPARE(dlg.FileList()->RowCount(), 1);
    // The row that took the first removed one's place is selected: the key goes on working.
    QCOMPARE(dlg.FileList()->SelectedRows(), (std::vector<int>{0}));
    QTest::keyClick(dlg.FileList(), Qt::Key(key));
    QVERIFY(dlg.FilePaths().empty());
    dlg.AppendFiles({"/m/1.wav"});
    dlg.RebuildFileList();
    // Ctrl+A selects every row.
    dlg.AppendFiles({"/m/3.wav"});
    dlg.RebuildFileList();
    dlg.FileList()->setFocus();
    QTest::keyClick(dlg.FileList(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(dlg.FileList()->SelectedRows(), (std::vector<int>{0, 1}));
}

void CConverterDlgTest::sortedRowsKeepTheirFiles() {
    Fixture f;
    // 400000 bytes of samples against SilentWav's 17640, so big.wav sorts after small.wav by size.
    // /m/none.wav does not exist and has no size, so it sorts first.
    test::WriteBytes(f.dir / "big.wav", test::MakeWav(2, 44100, 16, std::vector<uint8_t>(400000)));
    test::WriteBytes(f.dir / "small.wav", SilentWav());
    CConverterDlg dlg;
    dlg.AppendFiles({QString::fromStdString(f.dir / "big.wav"),
                     QString::fromStdString(f.dir / "small.wav"), "/m/none.wav"});
    dlg.RebuildFileList();
    CFileListView* list = dlg.FileList();
    QVERIFY(list->header()->sectionsClickable());
    emit list->header()->sectionClicked(CFileListView::kSizeColumn);
    // By size, not by text: no file, then 0.02 MB, then 0.40 MB.
    QCOMPARE(ShownPath(list, 0), QStringLiteral("/m/none.wav"));
    QVERIFY(ShownPath(list, 1).endsWith("small.wav"));
    // A second click reverses the order, putting big.wav at the top.
    emit list->header()->sectionClicked(CFileListView::kSizeColumn);
    QVERIFY(ShownPath(list, 0).endsWith("big.wav"));
    // States and removal still go by list position.
    list->SetRowState(1, FileState::Done, QStringLiteral("/out/small.wav"));
    QCOMPARE(list->Text(1, CFileListView::kSourceColumn), Paths(dlg.FilePaths())[1]);
    QVERIFY(list->ToolTip(1, CFileListView::kStateColumn).contains("/out/small.wav"));
    Select(list, 0);
    dlg.OnRemoveFiles();
    QCOMPARE(dlg.FilePaths().size(), size_t(2));
    QVERIFY(ShownPath(list, 0).endsWith("small.wav"));
}

void CConverterDlgTest::stateColumnShowsFailedUnclipped() {
    Fixture f;
    CConverterDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // A 200-character name, so the source column would take the whole width if allowed.
    dlg.AppendFiles({"/m/" + QString(200, QLatin1Char('x')) + ".wav", "/m/b.wav"});
    dlg.RebuildFileList();
    CFileListView* list = dlg.FileList();
    list->SetRowState(0, FileState::Failed, QStringLiteral("cannot read the source"));
    // Even a user's drag cannot make it narrower.
    list->header()->resizeSection(CFileListView::kStateColumn, 5);
    const QString failed = list->Text(0, CFileListView::kStateColumn);
    QCOMPARE(failed, QStringLiteral("发生错误     "));
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    QVERIFY(list->columnWidth(CFileListView::kStateColumn) >=
            list->fontMetrics().horizontalAdvance(failed) + margin);
    // The reason: the row's tooltip and, for the current row, the status line.
    QVERIFY(list->ToolTip(0, CFileListView::kStateColumn).contains("cannot read the source"));
    // Making row 0 current puts its failure reason on the status line, as well as in the tooltip.
    list->SelectRow(0);
    QVERIFY(dlg.StatusLine()->text().contains("cannot read the source"));
}

void CConverterDlgTest::clearList() {
    Fixture f;
    CConverterDlg dlg;
    dlg.AppendFiles({"/m/0.wav", "/m/1.wav"});
    dlg.RebuildFileList();
    // Both the stored paths and the rows are emptied.
    dlg.OnClearList();
    QVERIFY(dlg.FilePaths().empty());
    QCOMPARE(dlg.FileList()->RowCount(), 0);
}

void CConverterDlgTest::convertEmptyListShowsMessage() {
    Fixture f;
    CConverterDlg dlg;
    dlg.show();
    QString shown;
    QWidget* over = nullptr;
    // The box must open over the main window, parented to it, while the window stays visible.
    // Without the handler the modal box would wait for input.
    test::WhenModalAppears<QMessageBox>([&shown, &over, &dlg](QMessageBox* box) {
        shown = box->text();
        over = box->parentWidget();
        QVERIFY(dlg.isVisible());
        box->accept();
    });
    dlg.OnConvert();
    QCOMPARE(shown, QStringLiteral("队伍中无任务...    "));
    QCOMPARE(over, &dlg);
    QVERIFY(dlg.isVisible());
}

void CConverterDlgTest::convertWavToWav() {
    Fixture f;
    test::WriteBytes(f.dir / "tone.wav", SilentWav());
    // Six bytes: the RIFF tag and two zero bytes, too short to read, so this row fails while
    // tone.wav converts.
    test::WriteBytes(f.dir / "broken.wav", {'R', 'I', 'F', 'F', 0, 0});
    ConverterSettings stored = DefaultSettings();
    stored.general.outputLocation = OutputLocation::OutputFolder;
    SetOutputFolder(stored.general, (f.dir / "out") + "/");
    // With this wavPcm setting, the output of the 16-bit stereo tone is 8-bit mono, which is what
    // the summary's lost-bits text and the size check below reflect.
    stored.wavPcm = {1, 1};
    fs::create_directories(f.dir / "out");
    test::WriteSettingsFile(f.SettingsPath(), stored);

    CConverterDlg dlg;
    dlg.show();
    dlg.AppendFiles(
        {QString::fromStdString(f.dir / "broken.wav"), QString::fromStdString(f.dir / "tone.wav")});
    dlg.RebuildFileList();
    dlg.OnConvert();
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.FileList()->Text(0, CFileListView::kStateColumn), QStringLiteral("发生错误     "));
    QCOMPARE(dlg.FileList()->Text(1, CFileListView::kStateColumn), QStringLiteral("完成"));
    // The summary: counts, the failure with its reason first, where the output went.
    CRunSummaryDlg* summary = dlg.Summary();
    QVERIFY(summary && summary->isVisible());
    QCOMPARE(summary->Counts(), CRunSummaryDlg::CountsText(1, 1, 0));
    QTreeWidget* table = summary->Table();
    QCOMPARE(table->topLevelItemCount(), 2);
    // The failed row is listed first even though only broken.wav was added first. Its reason in
    // column 2 matches the list's Detail for position 0.
    QCOMPARE(table->topLevelItem(0)->text(0), QString::fromStdString(f.dir / "broken.wav"));
    QCOMPARE(table->topLevelItem(0)->text(1), QStringLiteral("发生错误"));
    QVERIFY(!table->topLevelItem(0)->text(2).isEmpty());
    QCOMPARE(table->topLevelItem(0)->text(2), dlg.FileList()->Detail(0));
    // The output is 8-bit mono from a 16-bit stereo source: the summary says what it lost.
    const QString output = table->topLevelItem(1)->text(2);
    QVERIFY2(output.startsWith(QString::fromStdString(f.dir / "out/tone.wav")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("kept 8 of the source's 16 bits, 1 of its 2 channels")),
             qPrintable(output));
    QCOMPARE(summary->OutputFolder(), QString::fromStdString(f.dir / "out"));
    QVERIFY(summary->OpenFolderButton()->isEnabled());
    QVERIFY(dlg.FileList()->ToolTip(1, CFileListView::kStateColumn).contains("out/tone.wav"));
    const auto out = test::ReadBytes(f.dir / "out/tone.wav");
    // 4410 one-byte mono samples plus a 44-byte WAV header.
    QCOMPARE(out.size(), size_t(44 + 44100 / 10));
    // No temporary file may be left in the output folder once the run ends.
    QVERIFY(!fs::exists(f.dir / "out/Temp-VLK-File"));
}

void CConverterDlgTest::droppedFolderKeepsItsTreeAndUpdates() {
    Fixture f;
    fs::create_directories(f.dir / "music/a/cd1");
    test::WriteBytes(f.dir / "music/a/cd1/01.wav", SilentWav());
    test::WriteBytes(f.dir / "loose.wav", SilentWav());
    ConverterSettings stored = DefaultSettings();
    stored.general.outputLocation = OutputLocation::OutputFolder;
    SetOutputFolder(stored.general, (f.dir / "out") + "/");
    fs::create_directories(f.dir / "out");
    test::WriteSettingsFile(f.SettingsPath(), stored);
    // vlk.conf beside it asks for update runs.
    const std::string conf = "[library]\nupdate = 1\n";
    // vlk.conf is written beside the settings file, in the configuration folder; its update key
    // asks for update runs.
    test::WriteBytes((fs::path(f.SettingsPath()).parent_path() / "vlk.conf").string(),
                     {conf.begin(), conf.end()});

    CConverterDlg dlg;
    dlg.show();
    dlg.AddSources(Paths({f.dir / "music", f.dir / "loose.wav"}));
    dlg.OnConvert();
    // The folder's tree below music is kept: music/a/cd1/01.wav becomes out/a/cd1/01.wav. The
    // loose file goes straight into out.
    QVERIFY(fs::exists(f.dir / "out/a/cd1/01.wav"));
    QVERIFY(fs::exists(f.dir / "out/loose.wav"));
    QCOMPARE(dlg.FileList()->Text(0, CFileListView::kStateColumn), QStringLiteral("完成"));

    // Nothing changed: the second run converts nothing and says so.
    bool said = false;
    // With nothing changed, the second run converts nothing: a box says so, and both rows show the
    // up-to-date text.
    test::WhenModalAppears<QMessageBox>([&said](QMessageBox* box) {
        said = box->text() == CConverterDlg::tr("所有文件已是最新");
        box->accept();
    });
    dlg.OnConvert();
    QVERIFY(said);
    QCOMPARE(dlg.FileList()->Text(0, CFileListView::kStateColumn), QStringLiteral("已是最新"));
    QCOMPARE(dlg.FileList()->Text(1, CFileListView::kStateColumn), QStringLiteral("已是最新"));
}

void CConverterDlgTest::tagWarningLeavesTheRowDone() {
    Fixture f;
    test::WriteBytes(f.dir / "plain.wav", SilentWav());
    test::WriteBytes(f.dir / "tagged.wav", SilentWav());
    tags::TagRecord record;
    record.title = "Title";
    // WriteTags returns an empty string on success, so tagged.wav really carries a title before
    // the run.
    QCOMPARE(tags::WriteTags(f.dir / "tagged.wav", tags::TagFormat::Wav, record), std::string());
    ConverterSettings stored = DefaultSettings();
    stored.general.outputLocation = OutputLocation::OutputFolder;
    SetOutputFolder(stored.general, (f.dir / "out") + "/");
    fs::create_directories(f.dir / "out");
    test::WriteSettingsFile(f.SettingsPath(), stored);

    CConverterDlg dlg(nullptr, &NotAudioEngines);
    dlg.show();
    // Target 5 writes .ogg outputs, as the paths below show. NotAudio's text output gives the tag
    // step nothing it can write into.
    dlg.CheckTarget(5);
    dlg.AppendFiles({QString::fromStdString(f.dir / "plain.wav"),
                     QString::fromStdString(f.dir / "tagged.wav")});
    dlg.RebuildFileList();
    dlg.OnConvert();
    CFileListView* list = dlg.FileList();
    const QString warning = QStringLiteral("警告: the tags could not be written");
    // Both converted; only the tagged one says what it went without, in its tooltip.
    QCOMPARE(list->Text(0, CFileListView::kStateColumn), QStringLiteral("完成"));
    QCOMPARE(list->Text(1, CFileListView::kStateColumn), QStringLiteral("完成"));
    QCOMPARE(list->Warning(0), QString());
    // Only the row whose source had tags gets a warning. plain.wav has none to copy, so its
    // warning is empty and its tooltip has no warning text.
    QCOMPARE(list->Warning(1), warning);
    const QString tip = list->ToolTip(1, CFileListView::kStateColumn);
    QVERIFY2(tip.contains("out/tagged.ogg") && tip.contains(warning), qPrintable(tip));
    QVERIFY(!list->ToolTip(0, CFileListView::kStateColumn).contains(QStringLiteral("警告")));
    list->SelectRow(1);
    QVERIFY(dlg.StatusLine()->text().contains(warning));
    // The summary counts it as converted and lists it before the files without a warning.
    CRunSummaryDlg* summary = dlg.Summary();
    QVERIFY(summary);
    QCOMPARE(summary->Counts(), CRunSummaryDlg::CountsText(2, 0, 0));
    QTreeWidget* table = summary->Table();
    // The summary counts both as converted. tagged.wav was added second yet comes first because it
    // carries a warning, and its output path and the warning are joined by a semicolon.
    QCOMPARE(table->topLevelItem(0)->text(1), QStringLiteral("完成"));
    QCOMPARE(table->topLevelItem(0)->text(2),
             QString::fromStdString(f.dir / "out/tagged.ogg") + "; " + warning);
    QCOMPARE(table->topLevelItem(1)->text(2), QString::fromStdString(f.dir / "out/plain.ogg"));
    QVERIFY(fs::exists(f.dir / "out/tagged.ogg"));
}

void CConverterDlgTest::runSurvivesAConversion() {
    // The window stays in sight while the progress window runs; its own run goes on after that
    // and ends only at the close box, which saves.
    Fixture f;
    test::WriteBytes(f.dir / "tone.wav", SilentWav());
    CConverterDlg dlg;
    bool visibleAfterConversion = false;
    bool visibleDuringConversion = false;
    test::WhenModalAppears<CConversionProgressDlg>(
        [&](CConversionProgressDlg*) { visibleDuringConversion = dlg.isVisible(); });
    // The single shot fires once RunModal's event loop is running. It adds a file, converts it
    // while the progress window's handler records the main window's visibility, and then closes
    // the window, which ends RunModal.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.AppendFiles({QString::fromStdString(f.dir / "tone.wav")});
        dlg.RebuildFileList();
        dlg.OnConvert();
        visibleAfterConversion = dlg.isVisible();
        dlg.close();
    });
    dlg.RunModal();
    QVERIFY(visibleDuringConversion);
    QVERIFY(visibleAfterConversion);
    QCOMPARE(dlg.FileList()->Text(0, CFileListView::kStateColumn), QStringLiteral("完成"));
    // The settings file exists only because the close at the end of the run saved it.
    QVERIFY(fs::exists(f.SettingsPath()));
}

void CConverterDlgTest::restoreDefaults() {
    Fixture f;
    ConverterSettings stored = DefaultSettings();
    stored.targetFormat = 5;
    stored.oggVorbis.channelCount = 1;
    test::WriteSettingsFile(f.SettingsPath(), stored);
    CConverterDlg dlg;
    QCOMPARE(dlg.CheckedTarget(), 5);
    // It asks first; No leaves everything.
    auto answer = [](QMessageBox::StandardButton which) {
        test::WhenModalAppears<QMessageBox>(
            [which](QMessageBox* box) { box->button(which)->click(); });
    };
    // Answering No leaves target 5 checked.
    answer(QMessageBox::No);
    dlg.findChild<CXTargetButton*>(QStringLiteral("1138"))->click();
    QCOMPARE(dlg.CheckedTarget(), 5);
    // Yes resets everything to the defaults: target 1 and two Ogg channels. It removes the
    // settings file rather than writing defaults into it.
    answer(QMessageBox::Yes);
    dlg.findChild<CXTargetButton*>(QStringLiteral("1138"))->click();
    QCOMPARE(dlg.CheckedTarget(), 1);
    QCOMPARE(dlg.Settings().Record().oggVorbis.channelCount, 2);
    QVERIFY(!fs::exists(f.SettingsPath()));
}

void CConverterDlgTest::logoSlotOpensAbout() {
    Fixture f;
    CConverterDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    CLogoSlot* logo = dlg.Logo();
    QCOMPARE(dlg.MenuBar()->cornerWidget(Qt::TopLeftCorner), logo);
    QCOMPARE(logo->size(), QSize(40, 36));
    QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
    // The logo's black is transparent; its arrows are not.
    const QImage image = logo->Logo().toImage();
    // Pixel 0,0 is from the logo's black, now transparent; 9,23 lies on an arrow and stays opaque.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(9, 23)), 255);
    // The menus start right of the logo,
    const QRect first = dlg.MenuBar()->actionGeometry(dlg.MenuBar()->actions().first());
    // The first menu starts right of the logo, and the centres of the two differ by at most 2
    // pixels.
    QVERIFY(first.left() >= logo->geometry().right());
    // ... centred beside it.
    QVERIFY(qAbs(first.center().y() - logo->geometry().center().y()) <= 2);

    QString caption;
    test::WhenModalAppears<CAboutDlg>([&caption](CAboutDlg* about) {
        caption = about->windowTitle();
        about->findChild<CXTargetButton*>(QStringLiteral("1"))->click();
    });
    // 20,18 is the middle of the 40 by 36 slot. The About window's button named 1 closes it, and
    // its caption is recorded first.
    QTest::mouseClick(logo, Qt::LeftButton, {}, QPoint(20, 18));
    QCOMPARE(caption, QStringLiteral("关于 Velk Audio Converter"));
}

void CConverterDlgTest::controlsAtTheirPlaces() {
    Fixture f;
    CConverterDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // No blanks before the name: the window manager draws the title.
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Velk Audio Converter"));
    // Every caption fits its control, no two target buttons overlap, and all are inside the
    // frame of their group (its children, for screen readers), below its top line: the first
    // six on one row, the newer three on one below it.
    CGroupBox* group = nullptr;
    for (CGroupBox* box : dlg.findChildren<CGroupBox*>())
        if (box->title() == QStringLiteral("转换为")) group = box;
    QVERIFY(group);
    // The frame's 1-pixel edge and everything above FrameTop are excluded, so a button must lie
    // fully inside the box below its title line.
    const QRect inside = group->rect().adjusted(1, group->FrameTop() + 1, -1, -1);
    QRect previous;
    for (int code = 1; code <= int(kTargetCount); ++code) {
        QRadioButton* button = TargetButton(dlg, code);
        // Codes 1 to 6 share the first row, which starts at code 1; codes 7 to 9 share a second,
        // starting at code 7. Every button must line up with its row's first button and match
        // button 1's height.
        const int rowStart = code <= 6 ? 1 : 7;
        QVERIFY2(button->width() >= button->sizeHint().width(), kTargetIds[code - 1]);
        QVERIFY(!button->geometry().intersects(previous));
        QCOMPARE(button->parentWidget(), group);
        QVERIFY2(inside.contains(button->geometry()), kTargetIds[code - 1]);
        // One baseline for each row, and air between neighbours.
        QCOMPARE(button->y(), TargetButton(dlg, rowStart)->y());
        QCOMPARE(button->height(), TargetButton(dlg, 1)->height());
        // previous is the last button placed, so the gap of more than 4 pixels is checked only
        // between neighbours on the same row.
        if (code > rowStart) QVERIFY2(button->x() - previous.right() > 4, kTargetIds[code - 1]);
        previous = button->geometry();
    }
    // The second row starts below the bottom of the first.
    QVERIFY(TargetButton(dlg, 7)->y() > TargetButton(dlg, 1)->geometry().bottom());
    for (const char* id : {"1001", "1004", "1138"}) {
        auto* button = dlg.findChild<CXTargetButton*>(QString::fromLatin1(id));
        QVERIFY(button);
        // Each of the three push buttons draws its icon 3 pixels from its left edge and leaves
        // room for its whole caption.
        QCOMPARE(button->IconRect().left(), 3);
        const QFontMetrics metrics(button->font());
        QVERIFY(button->TextRect().width() >= metrics.horizontalAdvance(button->text()));
    }
    QStringList tips, commands;
    // Toolbar actions in order, each with an icon. Their tooltips and object names are compared as
    // ordered lists.
    for (QAction* action : dlg.findChild<QToolBar*>()->actions()) {
        tips.append(action->toolTip());
        commands.append(action->objectName());
        QVERIFY(!action->icon().isNull());
    }
    QCOMPARE(tips, (QStringList{"添加文件", "移除文件", "清空列表", "关于"}));
    QCOMPARE(commands, (QStringList{"120", "121", "122", "114"}));
    QStringList menus;
    for (QAction* action : dlg.MenuBar()->actions()) menus.append(action->text());
    QCOMPARE(menus, (QStringList{"文件(&F)", "设置(&S)", "帮助(&H)"}));
    QStringList headers;
    for (int column = 0; column < 4; ++column) headers.append(CFileListView::HeaderText(column));
    QCOMPARE(headers, (QStringList{"源文件     ", "大小", "文件信息        ", "状态  "}));
}

void CConverterDlgTest::keyboardAndScreenReaderReachEveryControl() {
    Fixture f;
    CConverterDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QStringList faults;
    // Every push and radio button has an Alt key, and no two in the window share one.
    QSet<QChar> keys;
    for (QAbstractButton* button : dlg.findChildren<QAbstractButton*>()) {
        // Tool buttons and hidden buttons are skipped. Every other button needs an & followed by a
        // character, and that character, uppercased, must not already be taken.
        if (qobject_cast<QToolButton*>(button) || !button->isVisibleTo(&dlg)) continue;
        const QString text = button->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= text.size()) {
            faults.append(button->objectName() + QStringLiteral(": no Alt key in ") + text);
        } else if (keys.contains(text[at + 1].toUpper())) {
            faults.append(button->objectName() + QStringLiteral(": Alt key taken: ") + text);
        } else {
            // Keys are stored uppercased, so two buttons using the same letter in different cases
            // still count as a clash.
            keys.insert(text[at + 1].toUpper());
        }
    }
    for (QAction* menu : dlg.MenuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) {
            // Menu items only need an &. Clashes between menu items are not checked.
            if (!item->isSeparator() && !item->text().contains(QLatin1Char('&')))
                faults.append(QStringLiteral("menu item without Alt key: ") + item->text());
        }
    }
    // All faults are gathered first and reported together, so one failure names every offending
    // control.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // Named for screen readers: the list, the logo and the status line; the window is read as
    // the main window, not as a dialog.
    for (QWidget* widget :
         {static_cast<QWidget*>(dlg.FileList()), static_cast<QWidget*>(dlg.Logo()),
          static_cast<QWidget*>(dlg.StatusLine())}) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face && !face->text(QAccessible::Name).isEmpty());
    }
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dlg);
    QVERIFY(window);
    // The window must report the Window role, not Dialog, to accessibility tools.
    QCOMPARE(window->role(), QAccessible::Window);
    // The targets' keys: the first letter of the name that tells them apart.
    QStringList targets;
    for (int code = 1; code <= 6; ++code) targets.append(TargetButton(dlg, code)->text());
    // Each target's Alt key is the letter that tells it apart: W, G, L, B, O and A, none of them
    // repeated.
    QCOMPARE(targets,
             (QStringList{"&Wav", "Mp3 (&GoGo)", "Mp3 (&Lame)", "Mp3 (&Blade)", "&Ogg", "&Ape"}));
}

void CConverterDlgTest::deletingSourcesIsAskedAndShown() {
    Fixture f;
    f.OneSourceIntoOut(AfterConversion::DeleteSource);

    CConverterDlg dlg;
    dlg.show();
    // The stored DeleteSource setting makes the deletion sign visible as soon as the window is
    // shown.
    QVERIFY(dlg.DeleteState()->isVisible());
    dlg.AppendFiles({QString::fromStdString(f.dir / "a.wav")});
    dlg.RebuildFileList();
    // No: nothing runs.
    test::WhenModalAppears<QMessageBox>(
        [](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    // Answering No to the question stops the run: the source stays and no output is made.
    dlg.OnConvert();
    QVERIFY(fs::exists(f.dir / "a.wav"));
    QVERIFY(!fs::exists(f.dir / "out/a.wav"));
    // Yes, and not again: the run deletes the source and the summary says so.
    test::WhenModalAppears<QMessageBox>([](QMessageBox* box) {
        // The box's check box is ticked before Yes, then the run converts a.wav and deletes it.
        // The summary's sixth count is 1, and its row notes the deleted source.
        box->checkBox()->setChecked(true);
        box->button(QMessageBox::Yes)->click();
    });
    dlg.OnConvert();
    QVERIFY(fs::exists(f.dir / "out/a.wav"));
    QVERIFY(!fs::exists(f.dir / "a.wav"));
    QCOMPARE(dlg.Summary()->Counts(), CRunSummaryDlg::CountsText(1, 0, 0, 0, 0, 1));
    QVERIFY(
        dlg.Summary()->Table()->topLevelItem(0)->text(2).contains(QStringLiteral("源文件已删除")));
    // Keeping sources takes the sign away.
    test::WhenModalAppears<CGeneralSettingsDlg>([](CGeneralSettingsDlg* general) {
        // Picking radio 1092 in the general settings and saving hides the sign again at once.
        general->findChild<QRadioButton*>(QStringLiteral("1092"))->setChecked(true);
        general->SaveButton()->click();
    });
    dlg.OnGeneralSettings();
    QVERIFY(!dlg.DeleteState()->isVisible());
}

void CConverterDlgTest::convertAgainOffersToRemoveConvertedRows() {
    Fixture f;
    f.OneSourceIntoOut();
    CConverterDlg dlg;
    dlg.show();
    dlg.AppendFiles({QString::fromStdString(f.dir / "a.wav")});
    dlg.RebuildFileList();
    // The first run converts a.wav into out.
    dlg.OnConvert();
    QCOMPARE(dlg.FileList()->Text(0, CFileListView::kStateColumn), QStringLiteral("完成"));
    // The converted row goes instead of a second copy being made beside the first output.
    test::WhenModalAppears<QMessageBox>([](QMessageBox* box) {
        // Converting again with a Done row first asks; the text must include the count of such
        // rows, 1. The default button removes the converted row, which leaves the list empty and
        // out holding one output.
        QVERIFY(box->text().contains(QLatin1Char('1')));
        box->defaultButton()->click();
    });
    dlg.OnConvert();
    QVERIFY(dlg.FilePaths().empty());
    int outputs = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(f.dir / "out")) ++outputs;
    QCOMPARE(outputs, 1);
}

void CConverterDlgTest::longRunEndsWithANotification() {
    Fixture f;
    f.OneSourceIntoOut();
    CConverterDlg dlg;
    QStringList said;
    // Every run counts as long here; the summary takes the activation from the main window.
    dlg.SetNotifier([&said](const QString& title, const QString& text) { said << title << text; },
                    0);
    dlg.show();
    dlg.AppendFiles({QString::fromStdString(f.dir / "a.wav")});
    dlg.RebuildFileList();
    dlg.OnConvert();
    // The notification is sent only when the main window is no longer active. Where the summary
    // does not take the activation, nothing can be checked, so the test is skipped.
    if (dlg.isActiveWindow()) QSKIP("the main window kept the activation");
    QCOMPARE(said, (QStringList{QStringLiteral("转换完成"), CRunSummaryDlg::CountsText(1, 0, 0)}));
}

void CConverterDlgTest::openFolderWithoutAFileManagerSaysWhere() {
    // No Fixture: only the summary window is made, and it reads no settings.
    CRunSummaryDlg summary;
    test::ScratchDir dir;
    summary.SetOutcomes({}, QString::fromStdString(dir.Path().string()));
    // The opener reports failure, so the summary falls back to a box that must name the output
    // folder.
    summary.SetUrlOpener([](const QUrl&) { return false; });
    QString said;
    test::WhenModalAppears<QMessageBox>([&said](QMessageBox* box) {
        said = box->text();
        box->accept();
    });
    summary.OpenFolderButton()->click();
    QVERIFY2(said.contains(QString::fromStdString(dir.Path().string())), qPrintable(said));
}

}  // namespace vlk

// QTEST_MAIN supplies main and the QApplication and runs every slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(vlk::CConverterDlgTest)
#include "CConverterDlgTest.moc"
