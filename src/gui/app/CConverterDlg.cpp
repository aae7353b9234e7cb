// The main window: building the controls, the commands, and saving the settings at close.
#include "app/CConverterDlg.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CAboutDlg.h"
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
#include "pipeline/Targets.h"
#include "progress/CConversionProgressDlg.h"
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
    CSettingsDlgBase* (*makeDialog)(QWidget* parent, ConverterSettings& record);
};

template <class Dialog, class Record>
CSettingsDlgBase* MakeDialog(QWidget* parent, Record& record) {
    auto* dialog = new Dialog(parent);
    dialog->SetSettings(&record);
    return dialog;
}

// In target code order, one row per row of the target table.
constexpr std::array<TargetControls, 6> kTargetControls{{
    {1099, 7, 116, 28, 8,
     [](QWidget* p, ConverterSettings& r) { return MakeDialog<CEngineWavPcmDlg>(p, r.wavPcm); }},
    {1048, 38, 116, 52, 8,
     [](QWidget* p, ConverterSettings& r) { return MakeDialog<CEngineMp3GoGoDlg>(p, r.mp3GoGo); }},
    {1047, 92, 116, 54, 8,
     [](QWidget* p, ConverterSettings& r) { return MakeDialog<CEngineMp3LameDlg>(p, r.mp3Lame); }},
    {1002, 148, 116, 56, 8,
     [](QWidget* p, ConverterSettings& r) {
         return MakeDialog<CEngineMp3BladeDlg>(p, r.mp3Blade);
     }},
    {1121, 207, 116, 25, 8,
     [](QWidget* p, ConverterSettings& r) {
         return MakeDialog<CEngineOggVorbisDlg>(p, r.oggVorbis);
     }},
    {1125, 235, 116, 28, 10,
     [](QWidget* p, ConverterSettings& r) {
         return MakeDialog<CEngineApeMonkeyDlg>(p, r.apeMonkey);
     }},
}};
static_assert(kTargetControls.size() == kTargetCount, "one radio button per target");

const char* const kAddFilesTitle = "加载文件       ";
const char* const kAddFilesFilter =
    "音乐文件 (*.wav,*.mp2,*.mp3,*.ogg,*.ape,*.vqf)|*.wav;*.mp2;*.mp3;*.ogg;*.ape;*.vqf|"
    "PCM 波形文件 (*.wav)|*.wav|Mp2 文件 (*.mp2)|*.mp2|Mp3 文件 (*.mp3)|*.mp3|"
    "OggVorbis 文件 (*.ogg)|*.ogg|MonkeysAudio 文件 (*.ape)|*.ape|TwinVQ 文件 (*.vqf)|*.vqf|"
    "所有文件 (*.*)|*.*||           ";

}  // namespace

CConverterDlg::CConverterDlg(QWidget* parent, ConversionScheduler::EngineLookup lookup)
    : QDialog(parent), progressDlg_(std::make_unique<CConversionProgressDlg>(nullptr, lookup)) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("    Velk Audio Converter"));
    // A plain top-level window: a minimise box, no maximise box, its own task-bar entry.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(ResourceIcons::Icon(128));
    setFont(DialogUnits::DialogFont());
    BuildControls();

    FollowOutputFolder(settings_.LoadSettings(true));
    progressDlg_->Setup(&settings_.Record());
    connect(progressDlg_.get(), &CConversionProgressDlg::rowStateChanged, this,
            [this](int row, FileState state, const QString& reason) {
                fileList_->SetRowState(row, state, reason);
            });
    BuildSettingsDialogs();
    CheckTarget(settings_.Record().targetFormat);
}

CConverterDlg::~CConverterDlg() = default;

void CConverterDlg::BuildControls() {
    const DialogUnits du(font());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    BuildMenu();
    layout->setMenuBar(menuBar_);

    auto* client = new QWidget(this);
    du.SetClientSize(client, 377, 172);
    layout->addWidget(client);

    BuildToolBar(client, du.Y(16));

    fileList_ = new CFileListView(client);
    fileList_->setGeometry(du.Rect(0, 16, 376, 88));

    du.Place(new CGroupBox(QStringLiteral("转换为"), client), 0, 2, 106, 374, 45);
    targetGroup_ = new QButtonGroup(this);
    for (const Target& target : kTargets) {
        const auto& spec = kTargetControls[TargetIndex(target.code)];
        auto* button = du.Place(
            new QRadioButton(QString::fromUtf8(target.label.data(), qsizetype(target.label.size())),
                             client),
            spec.id, spec.x, spec.y, spec.width, spec.height);
        targetGroup_->addButton(button, target.code);
        targetButtons_[TargetIndex(target.code)] = button;
    }

    DialogUnits::FitRow({targetButtons_.begin(), targetButtons_.end()}, du.X(293));

    du.Place(new CGroupBox(client), 0, 295, 108, 78, 40);
    adjustButton_ =
        du.Place(new CXTargetButton(QStringLiteral("类型调整"), client), 1004, 299, 114, 70, 14);
    restoreButton_ =
        du.Place(new CXTargetButton(QStringLiteral("恢复默认"), client), 1138, 299, 131, 70, 14);
    convertButton_ =
        du.Place(new CXTargetButton(QStringLiteral("转换"), client), 1001, 153, 154, 70, 14);
    convertButton_->SetIcon(198, CXTargetButton::kIconLeft);
    adjustButton_->SetIcon(186, CXTargetButton::kIconLeft);
    restoreButton_->SetIcon(190, CXTargetButton::kIconLeft);
    connect(convertButton_, &QPushButton::clicked, this, &CConverterDlg::OnConvert);
    connect(adjustButton_, &QPushButton::clicked, this, &CConverterDlg::OnAdjustType);
    connect(restoreButton_, &QPushButton::clicked, this, &CConverterDlg::OnRestoreDefaults);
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
    toolBar_->setGeometry(0, 0, parent->width(), height);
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

    auto addItem = [this](QMenu* menu, int id, const char* text, void (CConverterDlg::*handler)()) {
        QAction* action = menu->addAction(QString::fromUtf8(text));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, handler);
    };
    QMenu* file = menuBar_->addMenu(QStringLiteral("文件(&F)"));
    addItem(file, 32772, "添加文件", &CConverterDlg::OnAddFiles);
    addItem(file, 32773, "移除文件", &CConverterDlg::OnRemoveFiles);
    addItem(file, 32774, "清空列表", &CConverterDlg::OnClearList);
    QMenu* settings = menuBar_->addMenu(QStringLiteral("设置"));
    addItem(settings, 32778, "常规设置", &CConverterDlg::OnGeneralSettings);
    QMenu* help = menuBar_->addMenu(QStringLiteral("帮助"));
    addItem(help, 32779, "关于", &CConverterDlg::OnAbout);
}

int CConverterDlg::RunModal() {
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    loop.exec(QEventLoop::DialogExec);
    return result();
}

void CConverterDlg::AppendFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        std::string utf8 = path.toStdString();
        if (std::find(filePaths_.begin(), filePaths_.end(), utf8) == filePaths_.end())
            filePaths_.push_back(std::move(utf8));
    }
}

void CConverterDlg::RebuildFileList() {
    fileList_->Rebuild(filePaths_);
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
    CFECFileDialog dialog(true, QString(), QString(), QString::fromUtf8(kAddFilesFilter), this);
    dialog.setWindowTitle(QString::fromUtf8(kAddFilesTitle));
    if (dialog.DoModal() == CFECFileDialog::kOk) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QStringList picked;
        for (auto position = dialog.GetStartPosition(); position != CFECFileDialog::kNoPosition;)
            picked.append(dialog.GetNextPathName(position));
        AppendFiles(picked);
        QApplication::restoreOverrideCursor();
    }
    // Also after a cancelled picker: every state text goes back to the file's own.
    RebuildFileList();
}

void CConverterDlg::OnRemoveFiles() {
    const std::vector<int> rows = fileList_->SelectedRows();
    // From the bottom up, so the rows still to go keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it >= 0 && size_t(*it) < filePaths_.size()) filePaths_.erase(filePaths_.begin() + *it);
    }
    RebuildFileList();
}

void CConverterDlg::OnClearList() {
    filePaths_.clear();
    fileList_->Clear();
}

void CConverterDlg::OnConvert() {
    const int code = CheckedTarget();
    if (!IsTargetCode(code)) return;
    progressDlg_->PlanTasks(code, filePaths_);
    const bool wasVisible = isVisible();
    hide();
    progressDlg_->exec();
    if (wasVisible && !stopping_) show();
}

void CConverterDlg::BuildSettingsDialogs() {
    ConverterSettings& record = settings_.Record();
    generalDlg_ = new CGeneralSettingsDlg(this);
    generalDlg_->SetSettings(&record.general);
    for (const Target& target : kTargets) {
        targetDlgs_[TargetIndex(target.code)] =
            kTargetControls[TargetIndex(target.code)].makeDialog(this, record);
    }
}

void CConverterDlg::OnAdjustType() {
    if (const int code = CheckedTarget()) targetDlgs_[TargetIndex(code)]->exec();
}

void CConverterDlg::FollowOutputFolder(bool loaded) {
    // The program works in the output folder of a settings file it read, and in the folder it
    // was started from otherwise; folder pickers without a folder of their own open there.
    ChangeDirectory(loaded ? std::string(settings_.Record().general.outputFolder)
                           : settings_.StartDirectory());
}

void CConverterDlg::OnRestoreDefaults() {
    FollowOutputFolder(settings_.LoadSettings(false));
    CheckTarget(settings_.Record().targetFormat);
}

void CConverterDlg::OnGeneralSettings() {
    generalDlg_->exec();
}

void CConverterDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CConverterDlg::setVisible(bool visible) {
    QDialog::setVisible(visible);
    // Showing a dialog makes its first push button the default one; this window has no default
    // button, so a button looks and acts as the default only while it has the focus.
    if (visible) {
        for (CXTargetButton* button : {convertButton_, adjustButton_, restoreButton_}) {
            if (!button->hasFocus()) button->setDefault(false);
        }
    }
}

void CConverterDlg::OnStopSignal() {
    if (stopping_) return;
    stopping_ = true;
    if (progressDlg_->Running()) progressDlg_->reject();
    settings_.SaveSettings(CheckedTarget());
    // Leaves every event loop, those of open settings windows and file pickers included.
    QCoreApplication::exit(0);
}

void CConverterDlg::closeEvent(QCloseEvent* event) {
    settings_.SaveSettings(CheckedTarget());
    QDialog::closeEvent(event);
}

void CConverterDlg::keyPressEvent(QKeyEvent* event) {
    // Enter outside a push button ends the window like Esc does: without saving the settings.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        event->accept();
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace vlk
