// SPDX-License-Identifier: GPL-3.0-or-later
// The main window (dialog 102): file list, target buttons, command buttons, toolbar, menu and
// status line.
#pragma once

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pipeline/ConversionScheduler.h"
#include "pipeline/Targets.h"
#include "settings/ConverterSettings.h"

class QButtonGroup;
class QLabel;
class QMenuBar;
class QRadioButton;
class QToolBar;

namespace vlk {

class CConversionProgressDlg;
class CFileListView;
class CGeneralSettingsDlg;
class CSettingsDlgBase;
class CLogoSlot;
class CRunSummaryDlg;
class CXTargetButton;

class CConverterDlg : public QDialog {
    Q_OBJECT

  public:
    // The start directory (where Settings.dat lives) is the current directory at construction.
    // lookup maps engine identifiers to routines for the conversions; tests pass stand-ins.
    explicit CConverterDlg(QWidget* parent = nullptr,
                           ConversionScheduler::EngineLookup lookup = &FindEngineRoutine);
    ~CConverterDlg() override;

    // Runs the window until it is closed (close box, Ctrl+Q, 文件 → 退出, the window manager)
    // and answers its result.
    int RunModal();

    // Appends the paths not listed yet, in their order: a file already listed under any name
    // (a hard link, a link) is not listed again.
    void AppendFiles(const QStringList& paths, const QStringList& relativeFolders = {});
    // Lists files and the supported files inside folders (recursively, in name order), as the
    // picker, drops and the command line give them, and remembers where they came from.
    void AddSources(const QStringList& paths);
    // The same, with the folders walked on another thread: the window answers meanwhile.
    void AddSourcesInBackground(const QStringList& paths);
    // Every row's state back to its file's own; files that changed are described again.
    void RebuildFileList();
    // Code 1..6 of the checked target button; 0 when none is checked.
    int CheckedTarget() const;
    // Checks the button of a target code; any other code leaves all six unchecked.
    void CheckTarget(int code);

    // The listed paths, by list position.
    std::vector<std::string> FilePaths() const;
    CFileListView* FileList() const { return fileList_; }
    CConversionProgressDlg* ProgressDialog() const { return progressDlg_.get(); }
    // The last run's summary; null before the first run.
    CRunSummaryDlg* Summary() const { return summaryDlg_; }
    QLabel* StatusLine() const { return statusLine_; }
    // Writes Settings.dat and the per-user window state; every way out of the program runs it.
    void SaveEverything();
    // The folder the file picker opens in: where sources were last added from.
    QString LastSourceFolder() const { return lastSourceFolder_; }
    SettingsStore& Settings() { return settings_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    // Shown beside Convert while runs delete their sources.
    QLabel* DeleteState() const { return deleteState_; }
    // What announces a long run's end when the window is not active (the desktop's
    // notifications by default), and from how long a run on; tests put in their own.
    void SetNotifier(std::function<void(const QString&, const QString&)> notify, qint64 afterMs) {
        notify_ = std::move(notify);
        notifyAfterMs_ = afterMs;
    }
    CLogoSlot* Logo() const { return logo_; }

  public slots:
    void OnAddFiles();
    // Asks for a folder and lists the supported files inside it, as a dropped folder.
    void OnAddFolder();
    void OnRemoveFiles();
    void OnClearList();
    void OnConvert();
    void OnAdjustType();
    // Asks first, then restores.
    void OnRestoreDefaults();
    void RestoreDefaults();
    void OnGeneralSettings();
    void OnAbout();
    // SIGTERM, SIGHUP or SIGINT: a conversion in progress ends as through its close box (no
    // temporary file stays, no source is deleted), the settings are saved as on the close box,
    // and every window's event loop ends.
    void OnStopSignal();

  protected:
    // Every way of closing the window saves first.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A tooltip over a row of the list names the output it will get, as the settings say now.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildControls();
    void BuildToolBar(QWidget* parent, int height);
    void BuildMenu();
    // Makes the settings windows and hands each its sub-record, once for the whole run.
    void BuildSettingsDialogs();
    void ChoosePickerFolder(bool settingsFileRead);
    void ShowListContextMenu(const QPoint& position);
    // The status line for a list position.
    void ShowRowStatus(int index);
    // The number of rows, and how many of them are read while they are read.
    void ShowReadingCount(int described, int total);
    void ShowListNote(const QString& text);
    // Files found for adding: given ones as they are, folders walked.
    struct FoundSources {
        std::vector<std::string> files;
        std::vector<std::string> relativeFolders;
        QStringList unreadable;
        QString firstFolder;
    };
    static FoundSources FindSources(const QStringList& paths);
    void AddFound(FoundSources found);
    void AppendPaths(std::vector<std::string> paths,
                     const std::vector<std::string>& relativeFolders);
    void ShowSummary();
    // Asked before a run that deletes its sources, until the user says not to ask again.
    bool DeletingConfirmed();
    // Rows converted by an earlier run: removed, converted again, or the run is called off.
    bool ConvertedRowsSettled();
    void ShowDeleteState();
    // Takes list positions (ascending) out of the paths and their relative folders.
    void EraseRows(const std::vector<int>& rows);
    void RestoreUiState();
    void SaveUiState();
    // Saves the settings files; a file that cannot be written is said in a message box.
    void SaveSettingsOrSay();

    std::string settingsWarning_;  // from finding the settings file, shown once at start
    SettingsStore settings_;
    // By list position: the sub-folder a file was found in under a folder that was
    // added or dropped (empty for a file added on its own); outputs keep it.
    // Kept as numbers into folders_: a library has far fewer folders than files.
    std::vector<uint32_t> folderIds_;
    std::vector<std::string> folders_{std::string()};
    std::unordered_map<std::string, uint32_t> folderIdOf_{{std::string(), 0}};
    std::vector<std::string> RelativeFolders() const;
    // The path the output of this row wants with the current settings and target ("" when no
    // target is chosen). Reads the source's tags when the name pattern uses them.
    std::string PlannedOutput(int row) const;
    std::unique_ptr<CConversionProgressDlg> progressDlg_;
    bool stopping_ = false;  // a stop signal ends the program; nothing shows again
    CRunSummaryDlg* summaryDlg_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QString listNote_;  // the count the status line showed last
    QString lastSourceFolder_;
    // Where the source picker opens before any source was added from a folder.
    QString pickerFolder_;
    QMenuBar* menuBar_ = nullptr;
    CLogoSlot* logo_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    CFileListView* fileList_ = nullptr;
    QButtonGroup* targetGroup_ = nullptr;
    // Both by TargetIndex(code), in the target table's order.
    std::array<QRadioButton*, kTargetCount> targetButtons_{};
    CXTargetButton* convertButton_ = nullptr;
    CXTargetButton* adjustButton_ = nullptr;
    CXTargetButton* restoreButton_ = nullptr;
    QLabel* deleteState_ = nullptr;
    std::function<void(const QString&, const QString&)> notify_;
    qint64 notifyAfterMs_ = 60'000;
    // Children of this window.
    CGeneralSettingsDlg* generalDlg_ = nullptr;
    std::array<CSettingsDlgBase*, kTargetCount> targetDlgs_{};
};

}  // namespace vlk
