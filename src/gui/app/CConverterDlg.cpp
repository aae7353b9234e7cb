// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: building the controls, the commands, adding files, the end of a run, and
// saving the settings and the window's state on the way out.
#include "app/CConverterDlg.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QToolBar>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>

#include "app/CAboutDlg.h"
#include "app/CFileListModel.h"
#include "app/CFileListView.h"
#include "app/CLogoSlot.h"
#include "app/CMenuBarStyle.h"
#include "app/StringTable.h"
#include "base/File.h"
#include "dialogs/CEngineApeMonkeyDlg.h"
#include "dialogs/CEngineMp3BladeDlg.h"
#include "dialogs/CEngineMp3GoGoDlg.h"
#include "dialogs/CEngineMp3LameDlg.h"
#include "dialogs/CEngineOggVorbisDlg.h"
#include "dialogs/CEngineWavPcmDlg.h"
#include "dialogs/CGeneralSettingsDlg.h"
#include "dialogs/CGenericSettingsDlg.h"
#include "pipeline/FolderSources.h"
#include "pipeline/OutputNaming.h"
#include "pipeline/SourceKinds.h"
#include "pipeline/Targets.h"
#include "progress/CConversionProgressDlg.h"
#include "progress/CRunSummaryDlg.h"
#include "settings/LibraryOptions.h"
#include "settings/SettingsLocation.h"
#include "support/CFECFileDialog.h"
#include "support/CGroupBox.h"
#include "support/CXTargetButton.h"
#include "support/DialogUnits.h"
#include "support/ResourceIcons.h"

namespace vlk {
namespace {

// The main window's part of each target: its radio button and its settings window.
struct TargetControls {
    int id;
    int x, y, width, height;
    // Null for a target whose window is made from its rows of the option table.
    CSettingsDlgBase* (*makeDialog)(QWidget* parent, ConverterSettings& record);
};

template <class Dialog>
CSettingsDlgBase* MakeDialog(QWidget* parent, ConverterSettings& record) {
    auto* dialog = new Dialog(parent);
    dialog->SetSettings(&record);
    return dialog;
}

// In target code order, one row per row of the target table.
constexpr std::array<TargetControls, 9> kTargetControls{{
    {1099, 7, 116, 28, 8,
     [](QWidget* p, ConverterSettings& r) { return MakeDialog<CEngineWavPcmDlg>(p, r); }},
    {1048, 38, 116, 52, 8,
     [](QWidget* p, ConverterSettings& r) { return MakeDialog<CEngineMp3GoGoDlg>(p, r); }},
    {1047, 92, 116, 54, 8,
     [](QWidget* p, ConverterSettings& r) { return MakeDialog<CEngineMp3LameDlg>(p, r); }},
    {1002, 148, 116, 56, 8,
     [](QWidget* p, ConverterSettings& r) { return MakeDialog<CEngineMp3BladeDlg>(p, r); }},
    {1121, 207, 116, 25, 8,
     [](QWidget* p, ConverterSettings& r) { return MakeDialog<CEngineOggVorbisDlg>(p, r); }},
    {1125, 235, 116, 28, 10,
     [](QWidget* p, ConverterSettings& r) { return MakeDialog<CEngineApeMonkeyDlg>(p, r); }},
    // The newer targets, on a row of their own under the first six.
    {1201, 7, 131, 28, 10, nullptr},
    {1202, 38, 131, 30, 10, nullptr},
    {1203, 72, 131, 50, 10, nullptr},
}};
static_assert(kTargetControls.size() == kTargetCount, "one radio button per target");

// The picker's filter: the described one, with its first entry ("all music files") widened to
// every extension of the source kind table, and an entry of its own for the formats the FFmpeg
// plug-in reads, before the last entry ("all files").
QString SourcePickerFilter(const QString& described, const QString& othersName) {
    QStringList every, others;
    for (const SourceKind& kind : kSourceKinds) {
        for (const std::string_view extension : kind.extensions) {
            if (extension.empty()) continue;
            const QString pattern = QLatin1Char('*') + QString::fromLatin1(extension);
            // A name two kinds share (.wav) is offered once.
            if (every.contains(pattern)) continue;
            every.append(pattern);
            if (kind.decoder == engine_ids::kDecFfmpeg) others.append(pattern);
        }
    }
    QStringList parts = described.split(QLatin1Char('|'));
    // Pairs of description and patterns, then the empty description that ends the list.
    if (parts.size() < 5) return described;
    const QString allName = parts[0].left(parts[0].indexOf(QLatin1String(" (")));
    parts[0] = allName + QLatin1String(" (") + every.join(QLatin1Char(',')) + QLatin1Char(')');
    parts[1] = every.join(QLatin1Char(';'));
    // The "all files" pair is the last one before the two empty fields that end the text.
    const qsizetype allFiles = parts.size() - 4;
    parts.insert(allFiles, others.join(QLatin1Char(';')));
    parts.insert(allFiles, othersName + QLatin1String(" (") + others.join(QLatin1Char(',')) +
                               QLatin1Char(')'));
    return parts.join(QLatin1Char('|'));
}

// The per-user state of the window (not settings: those live in Settings.dat), in
// ~/.config/vlk/vlk.ini.
QSettings UiState() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vlk"),
                     QStringLiteral("vlk"));
}

// The label with an & before the first letter of its last word, or else before its first letter
// that no other control took; used collects the letters given out.
QString WithMnemonic(const QString& label, QString& used) {
    auto free = [&used](QChar c) { return c.isLetterOrNumber() && !used.contains(c.toUpper()); };
    qsizetype at = label.lastIndexOf(QLatin1Char(' ')) + 1;
    while (at < label.size() && !label[at].isLetterOrNumber()) ++at;
    if (at >= label.size() || !free(label[at])) {
        at = 0;
        while (at < label.size() && !free(label[at])) ++at;
    }
    if (at >= label.size()) return label;
    used.append(label[at].toUpper());
    return QString(label).insert(at, QLatin1Char('&'));
}

// The main window is a QDialog for its modal run, but to a screen reader it is the program's
// main window, not a dialog.
QAccessibleInterface* MainWindowAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("vlk::CConverterDlg") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

const char* const kSizeKey = "MainWindow/size";
const char* const kColumnsKey = "MainWindow/columns";
const char* const kLastFolderKey = "Files/lastSourceFolder";
const char* const kDeleteAskedKey = "Questions/deleteSourcesConfirmed";

// The desktop's notification service (freedesktop.org), on the session bus; nothing happens
// without one.
void NotifyDesktop(const QString& title, const QString& text) {
    QDBusInterface service(QStringLiteral("org.freedesktop.Notifications"),
                           QStringLiteral("/org/freedesktop/Notifications"),
                           QStringLiteral("org.freedesktop.Notifications"),
                           QDBusConnection::sessionBus());
    if (!service.isValid()) return;
    service.call(QDBus::NoBlock, QStringLiteral("Notify"), QStringLiteral("Velk Audio Converter"),
                 0u, QStringLiteral("vlk"), title, text, QStringList(), QVariantMap(), -1);
}

}  // namespace

CConverterDlg::CConverterDlg(QWidget* parent, ConversionScheduler::EngineLookup lookup)
    : QDialog(parent),
      settings_(ProgramSettingsPath(CurrentDirectory(), &settingsWarning_)),
      progressDlg_(std::make_unique<CConversionProgressDlg>(nullptr, lookup)) {
    setObjectName(QStringLiteral("102"));
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(&MainWindowAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    setWindowTitle(QStringLiteral("Velk Audio Converter"));
    // A plain top-level window: a minimise box, no maximise box, its own task-bar entry.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    setWindowIcon(ResourceIcons::Icon(128));
    setFont(DialogUnits::DialogFont());
    BuildControls();

    ChoosePickerFolder(settings_.LoadSettings(true));
    if (!settingsWarning_.empty()) qWarning("%s", settingsWarning_.c_str());
    for (const auto& warning : settings_.Warnings()) qWarning("%s", warning.c_str());
    progressDlg_->Setup(&settings_.Record(), &settings_.Conf());
    connect(progressDlg_.get(), &CConversionProgressDlg::rowStateChanged, this,
            [this](int row, FileState state, const QString& detail, const QString& warning) {
                fileList_->SetRowState(row, state, detail, warning);
                if (fileList_->IndexOf(fileList_->currentIndex()) == row) ShowRowStatus(row);
            });
    BuildSettingsDialogs();
    notify_ = &NotifyDesktop;
    ShowDeleteState();
    CheckTarget(settings_.Record().targetFormat);
    RestoreUiState();
}

CConverterDlg::~CConverterDlg() = default;

void CConverterDlg::BuildControls() {
    const DialogUnits du(font());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    BuildMenu();
    layout->setMenuBar(menuBar_);

    // The described layout is the smallest the window gets; the list takes whatever it grows by.
    auto* client = new QWidget(this);
    // Its height is what the list, the commands and the status line need at their smallest, so
    // the smallest window never runs the list's last rows under the commands.
    client->setMinimumWidth(du.X(377));
    layout->addWidget(client);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    BuildToolBar(client, du.Y(16));
    column->addWidget(toolBar_);

    fileList_ = new CFileListView(client);
    fileList_->setMinimumSize(du.Size(376, 88));
    column->addWidget(fileList_, 1);
    fileList_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fileList_, &QWidget::customContextMenuRequested, this,
            &CConverterDlg::ShowListContextMenu);
    connect(fileList_, &CFileListView::pathsDropped, this, &CConverterDlg::AddSources);
    connect(fileList_, &CFileListView::removeRequested, this, &CConverterDlg::OnRemoveFiles);
    connect(fileList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowRowStatus(fileList_->IndexOf(current)); });
    connect(fileList_, &CFileListView::readingProgress, this, &CConverterDlg::ShowReadingCount);
    fileList_->viewport()->installEventFilter(this);

    // The controls under the list keep their places relative to each other.
    const int top = 104;
    auto* panel = new QWidget(client);
    panel->setObjectName(QStringLiteral("commands"));
    panel->setFixedSize(du.Size(377, 172 - top));
    column->addWidget(panel, 0, Qt::AlignHCenter);

    auto* targetBox = du.Place(new CGroupBox(tr("转换为"), panel), 0, 2, 106 - top, 374, 45);
    targetGroup_ = new QButtonGroup(this);
    // Alt with a letter for every target; the menus' and the command buttons' letters are taken.
    QString usedKeys = QStringLiteral("FSHTDV");
    for (const Target& target : kTargets) {
        const auto& spec = kTargetControls[TargetIndex(target.code)];
        const QString label =
            QString::fromUtf8(target.label.data(), qsizetype(target.label.size()));
        // Inside its group's frame, so a screen reader says which group the choice is in.
        auto* button = du.Place(new QRadioButton(WithMnemonic(label, usedKeys), targetBox), spec.id,
                                spec.x - 2, spec.y - 106, spec.width, spec.height);
        targetGroup_->addButton(button, target.code);
        targetButtons_[TargetIndex(target.code)] = button;
    }
    // Each row on one baseline, whatever height the table gives a button.
    const int buttonHeight = targetButtons_[0]->height();
    for (QRadioButton* button : targetButtons_) {
        const int rowTop = button->y() < targetButtons_.back()->y() ? targetButtons_[0]->y()
                                                                    : targetButtons_.back()->y();
        button->setGeometry(button->x(), rowTop, button->width(), buttonHeight);
    }

    // A little air between neighbours, so no caption seems to belong to the next button.
    constexpr size_t kFirstRow = 6;
    DialogUnits::FitRow({targetButtons_.begin(), targetButtons_.begin() + kFirstRow}, du.X(291), 4);
    DialogUnits::FitRow({targetButtons_.begin() + kFirstRow, targetButtons_.end()}, du.X(291), 4);

    du.Place(new CGroupBox(panel), 0, 295, 108 - top, 78, 40);
    adjustButton_ =
        du.Place(new CXTargetButton(tr("类型调整(&T)"), panel), 1004, 299, 114 - top, 70, 14);
    restoreButton_ =
        du.Place(new CXTargetButton(tr("恢复默认(&D)"), panel), 1138, 299, 131 - top, 70, 14);
    convertButton_ =
        du.Place(new CXTargetButton(tr("转换(&V)"), panel), 1001, 153, 154 - top, 70, 14);
    convertButton_->SetIcon(198, CXTargetButton::kIconLeft);
    adjustButton_->SetIcon(186, CXTargetButton::kIconLeft);
    restoreButton_->SetIcon(190, CXTargetButton::kIconLeft);
    // No button is the default one: Enter presses the button that has the focus and nothing
    // else, so no button may look as if Enter would press it.
    for (CXTargetButton* button : {convertButton_, adjustButton_, restoreButton_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(convertButton_, &QPushButton::clicked, this, &CConverterDlg::OnConvert);
    // Beside Convert while every run deletes its sources, so nobody is surprised by it.
    deleteState_ = du.Place(new QLabel(tr("转换后删除源文件"), panel), 0, 227, 157 - top, 140, 8);
    deleteState_->setObjectName(QStringLiteral("deleteState"));
    QPalette warning = deleteState_->palette();
    warning.setColor(QPalette::WindowText, QColor(0xB0, 0x20, 0x20));
    deleteState_->setPalette(warning);
    connect(adjustButton_, &QPushButton::clicked, this, &CConverterDlg::OnAdjustType);
    connect(restoreButton_, &QPushButton::clicked, this, &CConverterDlg::OnRestoreDefaults);

    statusLine_ = new QLabel(client);
    statusLine_->setObjectName(QStringLiteral("status"));
    statusLine_->setFrameShape(QFrame::StyledPanel);
    statusLine_->setFrameShadow(QFrame::Sunken);
    statusLine_->setTextFormat(Qt::PlainText);
    statusLine_->setMinimumWidth(1);
    statusLine_->setContentsMargins(4, 1, 4, 1);
    column->addWidget(statusLine_);
    statusLine_->setAccessibleName(tr("状态"));
    fileList_->setAccessibleName(tr("文件列表"));
    // The list is the first control a user works with, so it has the focus at start.
    fileList_->setFocus();
}

void CConverterDlg::BuildToolBar(QWidget* parent, int height) {
    toolBar_ = new QToolBar(parent);
    toolBar_->setObjectName(QStringLiteral("toolbar"));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    struct Button {
        int icon;
        int command;
        void (CConverterDlg::*handler)();
    };
    const Button buttons[] = {
        {160, string_ids::kAddFiles, &CConverterDlg::OnAddFiles},
        {161, string_ids::kRemoveFiles, &CConverterDlg::OnRemoveFiles},
        {162, string_ids::kClearList, &CConverterDlg::OnClearList},
        {167, string_ids::kAbout, &CConverterDlg::OnAbout},
    };
    for (const Button& b : buttons) {
        // The tooltip is the string-table entry of the button's command number.
        QAction* action = toolBar_->addAction(ResourceIcons::Icon(b.icon), LoadString(b.command));
        action->setObjectName(QString::number(b.command));
        action->setToolTip(LoadString(b.command));
        connect(action, &QAction::triggered, this, b.handler);
    }
    toolBar_->setFixedHeight(height);
}

void CConverterDlg::BuildMenu() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("136"));
    menuBar_->setNativeMenuBar(false);
    // The logo takes the menu bar's first slot; the menus start to its right.
    logo_ = new CLogoSlot(menuBar_);
    menuBar_->setCornerWidget(logo_, Qt::TopLeftCorner);
    auto* style = new CMenuBarStyle(logo_->height());
    style->setParent(menuBar_);
    menuBar_->setStyle(style);
    connect(logo_, &CLogoSlot::clicked, this, &CConverterDlg::OnAbout);
    logo_->setAccessibleName(tr("关于 Velk Audio Converter"));

    auto addItem = [this](QMenu* menu, int id, const QString& text,
                          void (CConverterDlg::*handler)(), const QKeySequence& keys = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(id));
        action->setShortcut(keys);
        // Also an action of the window, so its keys work whether the menu was opened or not.
        if (!keys.isEmpty()) addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    QMenu* file = menuBar_->addMenu(tr("文件(&F)"));
    addItem(file, 32772, tr("添加文件(&A)..."), &CConverterDlg::OnAddFiles, QKeySequence::Open);
    addItem(file, 32780, tr("添加文件夹(&D)..."), &CConverterDlg::OnAddFolder);
    addItem(file, 32773, tr("移除文件(&R)"), &CConverterDlg::OnRemoveFiles);
    addItem(file, 32774, tr("清空列表(&C)"), &CConverterDlg::OnClearList);
    file->addSeparator();
    QAction* quit = file->addAction(tr("退出(&X)"));
    quit->setObjectName(QStringLiteral("quit"));
    // Ctrl+Q as well as the platform's own key: a theme may define none.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcuts(quitKeys);
    addAction(quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    QMenu* settings = menuBar_->addMenu(tr("设置(&S)"));
    addItem(settings, 32778, tr("常规设置(&G)..."), &CConverterDlg::OnGeneralSettings);
    QMenu* help = menuBar_->addMenu(tr("帮助(&H)"));
    addItem(help, 32779, tr("关于(&A)"), &CConverterDlg::OnAbout);
}

int CConverterDlg::RunModal() {
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    return result();
}

void CConverterDlg::AppendFiles(const QStringList& paths, const QStringList& relativeFolders) {
    std::vector<std::string> files, folders;
    files.reserve(size_t(paths.size()));
    folders.reserve(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        files.push_back(paths[i].toStdString());
        folders.push_back(i < relativeFolders.size() ? relativeFolders[i].toStdString()
                                                     : std::string());
    }
    AppendPaths(std::move(files), folders);
}

void CConverterDlg::AppendPaths(std::vector<std::string> paths,
                                const std::vector<std::string>& relativeFolders) {
    const std::vector<size_t> listed = fileList_->Append(std::move(paths));
    folderIds_.reserve(folderIds_.size() + listed.size());
    for (const size_t n : listed) {
        const std::string& folder = n < relativeFolders.size() ? relativeFolders[n] : std::string();
        const auto [it, added] = folderIdOf_.emplace(folder, uint32_t(folders_.size()));
        if (added) folders_.push_back(folder);
        folderIds_.push_back(it->second);
    }
}

std::vector<std::string> CConverterDlg::RelativeFolders() const {
    std::vector<std::string> folders;
    folders.reserve(folderIds_.size());
    for (const uint32_t id : folderIds_) folders.push_back(folders_[id]);
    return folders;
}

std::vector<std::string> CConverterDlg::FilePaths() const {
    std::vector<std::string> paths;
    paths.reserve(size_t(fileList_->RowCount()));
    for (int index = 0; index < fileList_->RowCount(); ++index)
        paths.push_back(fileList_->Rows()->Path(index));
    return paths;
}

CConverterDlg::FoundSources CConverterDlg::FindSources(const QStringList& paths) {
    FoundSources found;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            if (found.firstFolder.isEmpty()) found.firstFolder = info.absoluteFilePath();
            FolderSources inside = FindFolderSources(info.absoluteFilePath().toStdString());
            found.files.insert(found.files.end(), std::make_move_iterator(inside.files.begin()),
                               std::make_move_iterator(inside.files.end()));
            found.relativeFolders.insert(found.relativeFolders.end(),
                                         std::make_move_iterator(inside.relativeFolders.begin()),
                                         std::make_move_iterator(inside.relativeFolders.end()));
            for (const auto& entry : inside.unreadable)
                found.unreadable.append(QString::fromStdString(entry));
        } else {
            if (found.firstFolder.isEmpty()) found.firstFolder = info.absolutePath();
            found.files.push_back(path.toStdString());
            found.relativeFolders.emplace_back();
        }
    }
    return found;
}

void CConverterDlg::AddSources(const QStringList& paths) {
    AddFound(FindSources(paths));
}

void CConverterDlg::AddSourcesInBackground(const QStringList& paths) {
    // A large folder takes a while to walk: the window answers meanwhile and says what it does.
    ShowListNote(tr("正在查找文件…"));
    auto* watcher = new QFutureWatcher<FoundSources>(this);
    connect(watcher, &QFutureWatcher<FoundSources>::finished, this, [this, watcher] {
        watcher->deleteLater();
        AddFound(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run([paths] {
        try {
            return FindSources(paths);
        } catch (...) {
            // Out of memory on a huge tree: nothing is added, the window goes on.
            return FoundSources{};
        }
    }));
}

void CConverterDlg::AddFound(FoundSources found) {
    if (!found.firstFolder.isEmpty()) lastSourceFolder_ = found.firstFolder;
    AppendPaths(std::move(found.files), found.relativeFolders);
    // The rows that were there keep their descriptions; states go back to the files' own.
    fileList_->ResetStates(false);
    statusLine_->clear();
    ShowReadingCount(fileList_->Rows()->DescribedCount(), fileList_->RowCount());
    if (!found.unreadable.isEmpty()) {
        statusLine_->setText(
            tr("无法读取，已跳过: %1").arg(found.unreadable.join(QStringLiteral(", "))));
    }
}

void CConverterDlg::RebuildFileList() {
    // Every state goes back to the file's own; a file that changed is read again.
    fileList_->ResetStates(true);
    // The line spoke of a row that may be gone now.
    statusLine_->clear();
}

void CConverterDlg::ShowListNote(const QString& text) {
    // The count stays off the line while it says something else (a row's outcome, a skipped
    // folder).
    if (statusLine_->text().isEmpty() || statusLine_->text() == listNote_)
        statusLine_->setText(text);
    listNote_ = text;
}

void CConverterDlg::ShowReadingCount(int described, int total) {
    if (total == 0) {
        if (statusLine_->text() == listNote_) statusLine_->clear();
        listNote_.clear();
        return;
    }
    ShowListNote(described < total ? tr("正在读取文件信息: %1 / %2").arg(described).arg(total)
                                   : tr("列表中有 %1 个文件").arg(total));
}

int CConverterDlg::CheckedTarget() const {
    const int code = targetGroup_->checkedId();
    return IsTargetCode(code) ? code : 0;
}

void CConverterDlg::CheckTarget(int code) {
    // An exclusive group cannot lose its checked button; opening it up lets all six go.
    targetGroup_->setExclusive(false);
    for (QRadioButton* button : targetButtons_) button->setChecked(false);
    if (IsTargetCode(code)) targetButtons_[TargetIndex(code)]->setChecked(true);
    targetGroup_->setExclusive(true);
}

void CConverterDlg::OnAddFiles() {
    const QString described =
        tr("音乐文件 (*.wav,*.mp2,*.mp3,*.ogg,*.ape,*.vqf)|*.wav;*.mp2;*.mp3;*.ogg;*.ape;*.vqf|"
           "PCM 波形文件 (*.wav)|*.wav|Mp2 文件 (*.mp2)|*.mp2|Mp3 文件 (*.mp3)|*.mp3|"
           "OggVorbis 文件 (*.ogg)|*.ogg|MonkeysAudio 文件 (*.ape)|*.ape|"
           "TwinVQ 文件 (*.vqf)|*.vqf|所有文件 (*.*)|*.*||           ");
    const QString filter = SourcePickerFilter(described, tr("其他音频文件"));
    CFECFileDialog dialog(true, QString(), QString(), filter, this);
    dialog.setWindowTitle(tr("加载文件       "));
    // Where sources were last added from, not Qt's shared last folder (often the output one).
    if (!lastSourceFolder_.isEmpty() && QFileInfo(lastSourceFolder_).isDir()) {
        dialog.setDirectory(lastSourceFolder_);
    } else if (QFileInfo(pickerFolder_).isDir()) {
        dialog.setDirectory(pickerFolder_);
    }
    if (dialog.DoModal() == CFECFileDialog::kOk) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QStringList picked;
        for (auto position = dialog.GetStartPosition(); position != CFECFileDialog::kNoPosition;)
            picked.append(dialog.GetNextPathName(position));
        if (!picked.isEmpty()) lastSourceFolder_ = QFileInfo(picked.first()).absolutePath();
        AppendFiles(picked);
        QApplication::restoreOverrideCursor();
    }
    // Also after a cancelled picker: every state text goes back to the file's own.
    fileList_->ResetStates(false);
    statusLine_->clear();
}

void CConverterDlg::EraseRows(const std::vector<int>& rows) {
    // One pass over the paths, however many rows go.
    std::vector<char> gone(folderIds_.size(), 0);
    for (const int row : rows) {
        if (row >= 0 && size_t(row) < gone.size()) gone[size_t(row)] = 1;
    }
    size_t kept = 0;
    for (size_t n = 0; n < folderIds_.size(); ++n) {
        if (gone[n]) continue;
        folderIds_[kept++] = folderIds_[n];
    }
    folderIds_.resize(kept);
    fileList_->Remove(rows);
}

void CConverterDlg::OnRemoveFiles() {
    const std::vector<int> rows = fileList_->SelectedRows();
    EraseRows(rows);
    // The line spoke of a row that may be gone now.
    statusLine_->clear();
    ShowReadingCount(fileList_->Rows()->DescribedCount(), fileList_->RowCount());
    // The row that took the first removed one's place is selected, so Delete can go on.
    if (!rows.empty() && fileList_->RowCount() > 0)
        fileList_->SelectRow(std::min(rows.front(), fileList_->RowCount() - 1));
}

void CConverterDlg::OnAddFolder() {
    QString start = lastSourceFolder_;
    if (start.isEmpty() || !QFileInfo(start).isDir()) start = pickerFolder_;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("添加文件夹"), start);
    if (folder.isEmpty()) return;
    AddSources({folder});
}

void CConverterDlg::OnClearList() {
    folderIds_.clear();
    folders_.assign(1, std::string());
    folderIdOf_ = {{std::string(), 0}};
    fileList_->Clear();
    statusLine_->clear();
    listNote_.clear();
}

bool CConverterDlg::DeletingConfirmed() {
    if (settings_.Record().general.afterConversion != AfterConversion::DeleteSource) return true;
    QSettings state = UiState();
    if (state.value(QLatin1String(kDeleteAskedKey)).toBool()) return true;
    QMessageBox box(QMessageBox::Warning, tr("删除源文件"),
                    tr("转换成功后将删除源文件（在常规设置里可以改为保留）。继续吗？"),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    auto* dontAsk = new QCheckBox(tr("以后不再询问(&N)"), &box);
    box.setCheckBox(dontAsk);
    if (box.exec() != QMessageBox::Yes) return false;
    if (dontAsk->isChecked()) state.setValue(QLatin1String(kDeleteAskedKey), true);
    return true;
}

bool CConverterDlg::ConvertedRowsSettled() {
    // An update run exists to go over converted files again: it leaves unchanged ones alone.
    if (ReadLibraryOptions(settings_.Conf()).update) return true;
    std::vector<int> converted;
    for (int index = 0; index < fileList_->RowCount(); ++index) {
        if (fileList_->State(index) == FileState::Done) converted.push_back(index);
    }
    if (converted.empty()) return true;
    // Converting them again would make second copies beside the first outputs.
    QMessageBox box(QMessageBox::Question, tr("转换"),
                    tr("列表中有 %1 个文件已经转换过。").arg(converted.size()), QMessageBox::Cancel,
                    this);
    QPushButton* remove = box.addButton(tr("移除已转换的文件(&R)"), QMessageBox::AcceptRole);
    QPushButton* again = box.addButton(tr("全部再转换一次(&A)"), QMessageBox::AcceptRole);
    box.setDefaultButton(remove);
    box.exec();
    if (box.clickedButton() == again) return true;
    if (box.clickedButton() != remove) return false;
    EraseRows(converted);
    fileList_->ResetStates(false);
    return fileList_->RowCount() > 0;
}

void CConverterDlg::ShowDeleteState() {
    deleteState_->setVisible(settings_.Record().general.afterConversion ==
                             AfterConversion::DeleteSource);
}

void CConverterDlg::OnConvert() {
    const int code = CheckedTarget();
    if (!IsTargetCode(code)) return;
    if (!ConvertedRowsSettled() || !DeletingConfirmed()) return;
    progressDlg_->PlanTasks(code, FilePaths(), RelativeFolders(),
                            ReadLibraryOptions(settings_.Conf()), fileList_->DurationsMs());
    if (!progressDlg_->Scheduler() || progressDlg_->Scheduler()->QueueEmpty()) {
        // Over this window, which stays where it is. An update with nothing changed says so.
        bool upToDate = false;
        for (int row = 0; row < fileList_->RowCount() && !upToDate; ++row)
            upToDate = fileList_->State(row) == FileState::UpToDate;
        QMessageBox box(QMessageBox::Information, tr("转换进度"),
                        upToDate ? tr("所有文件已是最新") : tr("队伍中无任务...    "),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // The window stays in sight under the progress window, so its rows can be watched.
    QElapsedTimer run;
    run.start();
    progressDlg_->exec();
    if (stopping_) return;
    ShowSummary();
    // A long run that ended while the user was elsewhere is announced on the desktop.
    if (run.elapsed() >= notifyAfterMs_ && !isActiveWindow() && notify_)
        notify_(tr("转换完成"), summaryDlg_->Counts());
}

void CConverterDlg::ShowSummary() {
    std::vector<RunOutcome> outcomes;
    QString firstOutput;
    for (int index = 0; index < fileList_->RowCount(); ++index) {
        const FileState state = fileList_->State(index);
        if (state == FileState::Scheduled || state == FileState::NotScheduled) continue;
        const QString source = fileList_->Text(index, CFileListView::kSourceColumn);
        const bool deleted =
            (state == FileState::Done || state == FileState::Copied) &&
            settings_.Record().general.afterConversion == AfterConversion::DeleteSource &&
            !QFileInfo::exists(source);
        outcomes.push_back(
            {source, state, fileList_->Detail(index), fileList_->Warning(index), deleted});
        if ((state == FileState::Done || state == FileState::Copied) && firstOutput.isEmpty())
            firstOutput = fileList_->Detail(index);
    }
    const GeneralOptions& general = settings_.Record().general;
    QString folder =
        general.outputLocation == OutputLocation::OutputFolder
            ? QString::fromUtf8(
                  general.outputFolder,
                  qsizetype(strnlen(general.outputFolder, sizeof general.outputFolder)))
            : QString();
    if (!firstOutput.isEmpty()) folder = QFileInfo(firstOutput).absolutePath();
    if (!summaryDlg_) summaryDlg_ = new CRunSummaryDlg(this);
    summaryDlg_->SetOutcomes(std::move(outcomes), folder);
    statusLine_->setText(summaryDlg_->Counts());
    summaryDlg_->show();
    summaryDlg_->raise();
    summaryDlg_->activateWindow();
}

void CConverterDlg::ShowRowStatus(int index) {
    if (index < 0 || index >= fileList_->RowCount()) return;
    const QString source = fileList_->Text(index, CFileListView::kSourceColumn);
    const QString name = QFileInfo(source).fileName();
    const QString detail = fileList_->Detail(index);
    switch (fileList_->State(index)) {
        case FileState::Failed:
            statusLine_->setText(tr("%1: 发生错误: %2").arg(name, detail));
            break;
        case FileState::Done: {
            QString text = tr("%1: 输出到 %2").arg(name, detail);
            if (const QString warning = fileList_->Warning(index); !warning.isEmpty())
                text += QStringLiteral("; ") + warning;
            statusLine_->setText(text);
            break;
        }
        default:
            statusLine_->setText(source);
            break;
    }
}

void CConverterDlg::ShowListContextMenu(const QPoint& position) {
    const int row = fileList_->IndexOf(fileList_->indexAt(position));
    if (row < 0) return;
    QMenu menu(this);
    QAction* remove = menu.addAction(tr("移除文件"), this, &CConverterDlg::OnRemoveFiles);
    remove->setShortcut(QKeySequence::Delete);
    const QString path = fileList_->Text(row, CFileListView::kSourceColumn);
    menu.addAction(tr("打开所在文件夹"), this, [path] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
    menu.addAction(tr("复制路径"), this, [this] {
        QStringList paths;
        for (const int index : fileList_->SelectedRows())
            paths.append(fileList_->Text(index, CFileListView::kSourceColumn));
        QApplication::clipboard()->setText(paths.join(QLatin1Char('\n')));
    });
    menu.addSeparator();
    QAction* all = menu.addAction(tr("全选"), fileList_, &QTreeView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    menu.exec(fileList_->viewport()->mapToGlobal(position));
}

void CConverterDlg::BuildSettingsDialogs() {
    ConverterSettings& record = settings_.Record();
    generalDlg_ = new CGeneralSettingsDlg(this);
    generalDlg_->SetSettings(&record);
    generalDlg_->SetConf(&settings_.Conf());
    for (const Target& target : kTargets) {
        const TargetControls& controls = kTargetControls[TargetIndex(target.code)];
        CSettingsDlgBase* dialog = nullptr;
        if (controls.makeDialog) {
            dialog = controls.makeDialog(this, record);
            dialog->SetLayoutConf(&settings_.Conf());
        } else {
            // A target without a window of its own gets one made from its options.
            auto* generic = new CGenericSettingsDlg(
                target.cliName, QString::fromUtf8(target.label.data(), target.label.size()), this);
            generic->SetSettings(&record);
            generic->SetConf(&settings_.Conf());
            dialog = generic;
        }
        targetDlgs_[TargetIndex(target.code)] = dialog;
    }
    // A saved setting is on disk at once: nothing that ends the program later can lose it.
    std::vector<QDialog*> dialogs(targetDlgs_.begin(), targetDlgs_.end());
    dialogs.push_back(generalDlg_);
    for (QDialog* dialog : dialogs) {
        connect(dialog, &QDialog::accepted, this, [this] { SaveSettingsOrSay(); });
    }
}

void CConverterDlg::OnAdjustType() {
    if (const int code = CheckedTarget()) targetDlgs_[TargetIndex(code)]->exec();
}

void CConverterDlg::SaveEverything() {
    SaveSettingsOrSay();
    SaveUiState();
}

void CConverterDlg::SaveSettingsOrSay() {
    std::string error;
    if (settings_.SaveSettings(CheckedTarget(), &error)) return;
    QMessageBox::warning(
        this, tr("保存设置"),
        tr("设置没有保存到 %1：\n%2")
            .arg(QString::fromStdString(settings_.SettingsPath()), QString::fromStdString(error)));
}

void CConverterDlg::RestoreUiState() {
    QSettings state = UiState();
    const QSize size = state.value(QLatin1String(kSizeKey)).toSize();
    if (size.isValid()) resize(size.expandedTo(minimumSizeHint()));
    fileList_->RestoreColumns(state.value(QLatin1String(kColumnsKey)).toByteArray());
    lastSourceFolder_ = state.value(QLatin1String(kLastFolderKey)).toString();
}

void CConverterDlg::SaveUiState() {
    QSettings state = UiState();
    state.setValue(QLatin1String(kSizeKey), size());
    state.setValue(QLatin1String(kColumnsKey), fileList_->SaveColumns());
    if (!lastSourceFolder_.isEmpty())
        state.setValue(QLatin1String(kLastFolderKey), lastSourceFolder_);
    state.sync();
}

void CConverterDlg::ChoosePickerFolder(bool loaded) {
    // The output folder of a settings file that was read, else the folder the program was started
    // from. Nothing depends on the process's current directory.
    pickerFolder_ = QString::fromStdString(
        loaded ? std::string(settings_.Record().general.outputFolder) : settings_.StartDirectory());
}

void CConverterDlg::OnRestoreDefaults() {
    const auto answer = QMessageBox::question(this, tr("恢复默认"),
                                              tr("把所有设置（包括输出文件夹）恢复为默认值吗？"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) RestoreDefaults();
}

void CConverterDlg::RestoreDefaults() {
    ChoosePickerFolder(settings_.LoadSettings(false));
    // Loading defaults keeps the bytes older versions leave alone, but the user asked for every
    // setting the windows show, and the general window shows the number of files at once and
    // the tags switch (not the other tag option bits).
    settings_.Record().filesAtOnce = 0;
    settings_.Record().tagOptions &= uint8_t(~kTagOptionNoTags);
    CheckTarget(settings_.Record().targetFormat);
}

void CConverterDlg::OnGeneralSettings() {
    // The preview names the selected row's output, or made-up values with no row selected.
    const std::vector<int> rows = fileList_->SelectedRows();
    const size_t count = folderIds_.size();
    const size_t row = rows.empty() ? count : size_t(rows.front());
    const Target* target = TargetByCode(CheckedTarget());
    generalDlg_->SetPreviewSource(row < count ? fileList_->Rows()->Path(int(row)) : std::string(),
                                  row < count ? folders_[folderIds_[row]] : std::string(),
                                  std::string(target ? target->extension : ".mp3"));
    generalDlg_->exec();
    ShowDeleteState();
}

std::string CConverterDlg::PlannedOutput(int row) const {
    const Target* target = TargetByCode(CheckedTarget());
    if (!target || row < 0 || size_t(row) >= folderIds_.size()) return {};
    const OutputNaming naming(settings_.Record().general, ReadLibraryOptions(settings_.Conf()));
    return naming.WantedPath(fileList_->Rows()->Path(row), folders_[folderIds_[size_t(row)]],
                             target->extension);
}

bool CConverterDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fileList_->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = fileList_->IndexOf(fileList_->indexAt(help->pos()));
        const std::string planned = PlannedOutput(row);
        if (!planned.empty()) {
            const int column = fileList_->columnAt(help->pos().x());
            QString tip = fileList_->ToolTip(row, column < 0 ? 0 : column);
            if (!tip.isEmpty()) tip += QLatin1Char('\n');
            tip += tr("将输出到 %1").arg(QString::fromStdString(planned));
            QToolTip::showText(help->globalPos(), tip, fileList_->viewport());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CConverterDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CConverterDlg::OnStopSignal() {
    if (stopping_) return;
    stopping_ = true;
    if (progressDlg_->Running()) progressDlg_->reject();
    SaveEverything();
    // Leaves every event loop, those of open settings windows and file pickers included.
    QCoreApplication::exit(0);
}

void CConverterDlg::closeEvent(QCloseEvent* event) {
    SaveEverything();
    QDialog::closeEvent(event);
}

void CConverterDlg::keyPressEvent(QKeyEvent* event) {
    // Esc does nothing here, and Enter presses the push button that has the focus and nothing
    // else: neither may end the program and lose the list.
    switch (event->key()) {
        case Qt::Key_Escape:
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
                if (button->window() == this && button->isEnabled()) button->click();
            }
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void CConverterDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (CFileListView::LocalPaths(event->mimeData()).isEmpty()) return;
    event->acceptProposedAction();
}

void CConverterDlg::dropEvent(QDropEvent* event) {
    const QStringList paths = CFileListView::LocalPaths(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    AddSources(paths);
}

}  // namespace vlk
