// SPDX-License-Identifier: GPL-3.0-or-later
// The general settings window: three radio groups, the folder field, the folder picker, the
// number of files converted at once, the switch for tags and the music-library options.
#include "dialogs/CGeneralSettingsDlg.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cstring>
#include <string>

#include "pipeline/OutputNaming.h"
#include "settings/LibraryOptions.h"
#include "settings/OptionTable.h"
#include "support/CXTargetButton.h"
#include "support/XBrowseForFolder.h"

namespace vlk {
namespace {

constexpr int kBrowseIcon = 196;
// The picker's result buffer, and how much of it the picker may fill.
constexpr size_t kPickerBufferSize = 520;
constexpr size_t kPickerOffered = 518;

// The folder as stored: at most the field less its terminator, cut at a whole character.
std::string StoredFolder(const QString& folder) {
    std::string utf8 = folder.toStdString();
    const size_t limit = sizeof(GeneralOptions::outputFolder) - 1;
    if (utf8.size() > limit) {
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
        utf8.resize(cut);
    }
    return utf8;
}

}  // namespace

CGeneralSettingsDlg::CGeneralSettingsDlg(QWidget* parent)
    : CSettingsDlgBase(141, tr("常规设置"), 226, 250, parent) {
    AddGroupBox(tr("输出文件"), 5, 4, 216, 44);
    location_ = Bind(AddRadioGroup(), "general.output_location");
    AddRadio(location_, 1, 1088, tr("源文件的文件夹"), 11, 16, 100, 10);
    AddRadio(location_, 2, 1089, tr("文件夹"), 11, 31, 42, 10);
    // Typed into or filled by the picker.
    folderField_ = Units().Place(new QLineEdit(this), 1087, 54, 30, 108, 12);
    folderField_->setAccessibleName(tr("输出文件夹"));
    folderField_->installEventFilter(this);
    browseButton_ = AddIconButton(1090, tr("浏览(&B)"), kBrowseIcon, 166, 29, 50, 14);
    connect(browseButton_, &QPushButton::clicked, this, &CGeneralSettingsDlg::OnBrowse);

    AddGroupBox(tr("如果输出文件存在"), 5, 52, 108, 50);
    QButtonGroup* existingFilePolicy = Bind(AddRadioGroup(), "general.existing");
    AddRadio(existingFilePolicy, 1, 1084, tr("覆盖输出文件"), 11, 64, 96, 10);
    AddRadio(existingFilePolicy, 2, 1085, tr("重命名输出文件"), 11, 76, 96, 10);
    AddRadio(existingFilePolicy, 3, 1086, tr("跳过输出文件"), 11, 88, 96, 10);

    AddGroupBox(tr("完成后"), 117, 52, 104, 50);
    QButtonGroup* afterConversion = Bind(AddRadioGroup(), "general.after");
    AddRadio(afterConversion, 1, 1092, tr("保留源文件"), 123, 64, 92, 10);
    AddRadio(afterConversion, 2, 1091, tr("删除源文件"), 123, 76, 92, 10);

    AddLabel(0, tr("同时转换的文件数"), 7, 108, 104, 8);
    QStringList counts{tr("自动")};
    for (int n = 1; n <= kMaxFilesAtOnce; ++n) counts.append(QString::number(n));
    filesAtOnceList_ = AddList(1142, counts, 113, 106, 60, 12);
    filesAtOnceList_->setMaxVisibleItems(16);

    keepTags_ = AddCheckBox(1143, tr("保留标签和封面"), 7, 123, 100, 10);
    // ReplayGain tags measured while converting: off, each file, or each file and its album
    // (the files of one source folder), in the order of the loudness.replaygain names.
    AddLabel(0, tr("回放增益"), 110, 124, 44, 8);
    gain_ = AddList(1157, {tr("关闭"), tr("单曲"), tr("单曲和专辑")}, 156, 122, 65, 12);

    AddGroupBox(tr("音乐库"), 5, 138, 216, 92);
    layout_ = AddRadioGroup();
    // Codes are the layouts' positions plus one, as radio codes start at 1.
    AddRadio(layout_, 1, 1150, tr("保留子文件夹"), 11, 150, 68, 10);
    AddRadio(layout_, 2, 1151, tr("全部放在一起"), 81, 150, 66, 10);
    AddRadio(layout_, 3, 1152, tr("按标签命名"), 149, 150, 66, 10);
    AddLabel(0, tr("命名模式"), 11, 166, 38, 8);
    QStringList patterns;
    for (const auto pattern : kCommonNamePatterns) {
        patterns.append(QString::fromUtf8(pattern.data(), qsizetype(pattern.size())));
    }
    pattern_ = AddList(1153, patterns, 50, 164, 165, 12);
    pattern_->setEditable(true);
    pattern_->setInsertPolicy(QComboBox::NoInsert);
    // Patterns are longer than the field: it scrolls like a line editor instead of growing.
    pattern_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pattern_->setMinimumContentsLength(8);
    // A path can be longer than the window: a read-only line shows it and scrolls.
    preview_ = Units().Place(new QLineEdit(this), 1154, 11, 179, 204, 12);
    preview_->setReadOnly(true);
    preview_->setFrame(false);
    preview_->setAccessibleName(tr("输出文件名预览"));
    update_ = AddCheckBox(1155, tr("只转换新的和改动过的文件"), 11, 194, 204, 10);
    copySameFormat_ = AddCheckBox(1156, tr("已是目标格式的文件直接复制"), 11, 207, 204, 10);

    // The preview follows every change at once; choosing a pattern means naming by it.
    connect(pattern_, &QComboBox::editTextChanged, this, [this] {
        if (pattern_->hasFocus() || pattern_->view()->isVisible()) ShowRadioCode(layout_, 3);
        UpdatePreview();
    });
    connect(layout_, &QButtonGroup::idClicked, this, [this] { UpdatePreview(); });
    connect(location_, &QButtonGroup::idClicked, this, [this] { UpdatePreview(); });

    AddSaveCancel(1093, 1094, 113, 234);
}

void CGeneralSettingsDlg::SetPreviewSource(const std::string& path,
                                           const std::string& relativeFolder,
                                           const std::string& extension) {
    previewSource_ = path;
    previewExtension_ = extension;
    if (!path.empty()) {
        previewValues_ = NameValuesOf(path, relativeFolder, true);
    } else {
        // Made-up values, so every placeholder shows what it stands for.
        previewValues_ = NameValues{};
        previewValues_.artist = tr("歌手").toStdString();
        previewValues_.album = tr("专辑").toStdString();
        previewValues_.title = tr("标题").toStdString();
        previewValues_.genre = tr("流派").toStdString();
        previewValues_.date = "2024";
        previewValues_.track = 1;
        previewValues_.disc = 1;
        previewValues_.baseName = "01";
        previewValues_.relativeFolder = tr("文件夹").toStdString();
    }
    UpdatePreview();
}

QString CGeneralSettingsDlg::PreviewText() const {
    return preview_->text();
}

void CGeneralSettingsDlg::ShowPreview(const QString& text) {
    preview_->setText(text);
    preview_->setCursorPosition(0);
    preview_->setToolTip(text);
}

void CGeneralSettingsDlg::UpdatePreview() {
    const std::string pattern = pattern_->currentText().toStdString();
    const std::string problem = CheckNamePattern(pattern);
    if (layout_->checkedId() == 3 && !problem.empty()) {
        ShowPreview(tr("命名模式有误: %1").arg(QString::fromStdString(problem)));
        return;
    }
    GeneralOptions general = Record() ? Record()->general : DefaultSettings().general;
    general.outputLocation =
        location_->checkedId() == 2 ? OutputLocation::OutputFolder : OutputLocation::BesideSource;
    SetOutputFolder(general, StoredFolder(folderField_->text()));
    LibraryOptions library;
    library.layout = NameLayout(std::clamp(layout_->checkedId() - 1, 0, 2));
    library.pattern = pattern;
    const std::string source =
        previewSource_.empty() ? "/" + previewValues_.relativeFolder + "/01.wav" : previewSource_;
    const std::string path =
        OutputNaming(general, library).WantedPath(source, previewValues_, previewExtension_);
    ShowPreview(tr("预览: %1").arg(QString::fromStdString(path)));
}

void CGeneralSettingsDlg::ChooseFolderLocation() {
    ShowRadioCode(location_, 2);
}

bool CGeneralSettingsDlg::eventFilter(QObject* watched, QEvent* event) {
    // However the folder field gets the focus (mouse, Tab), the location becomes the folder.
    if (watched == folderField_ && event->type() == QEvent::FocusIn) ChooseFolderLocation();
    return CSettingsDlgBase::eventFilter(watched, event);
}

void CGeneralSettingsDlg::OnBrowse() {
    // Before the picker opens, and so also when it is cancelled.
    ChooseFolderLocation();
    char chosen[kPickerBufferSize] = {};
    const QByteArray initial = folder_.toUtf8();
    if (XBrowseForFolder(this, initial.constData(), chosen, kPickerOffered)) {
        folder_ = QString::fromUtf8(chosen);
        if (!folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
    }
    ShowFolder();
}

void CGeneralSettingsDlg::ShowFolder() {
    folderField_->setText(folder_);
    // A long path shows its beginning, as a one-line field does before the user scrolls it.
    folderField_->setCursorPosition(0);
}

void CGeneralSettingsDlg::LoadFromRecord() {
    CSettingsDlgBase::LoadFromRecord();
    if (!Record()) return;
    // A byte the record sanitised shows as automatic, as the scheduler reads it.
    const int atOnce = Stored("general.files_at_once");
    filesAtOnceList_->setCurrentIndex(atOnce <= kMaxFilesAtOnce ? atOnce : 0);
    // The window shows "keep tags"; the record keeps the opposite, "no tags".
    keepTags_->setChecked(Stored("general.no_tags") == 0);
    const GeneralOptions& general = Record()->general;
    folder_ =
        QString::fromUtf8(general.outputFolder,
                          qsizetype(strnlen(general.outputFolder, sizeof general.outputFolder)));
    ShowFolder();
    const LibraryOptions library = ReadLibraryOptions(conf_ ? *conf_ : ConfFile());
    ShowRadioCode(layout_, int(library.layout) + 1);
    pattern_->setEditText(QString::fromStdString(library.pattern));
    update_->setChecked(library.update);
    copySameFormat_->setChecked(library.copySameFormat);
    gain_->setCurrentIndex(int(library.gain));
    UpdatePreview();
}

void CGeneralSettingsDlg::SaveToRecord() {
    CSettingsDlgBase::SaveToRecord();
    if (!Record()) return;
    folder_ = folderField_->text().trimmed();
    // A typed folder is kept as the picker gives one: ending in a slash.
    if (!folder_.isEmpty() && !folder_.endsWith(QLatin1Char('/'))) folder_ += QLatin1Char('/');
    SetOutputFolder(Record()->general, StoredFolder(folder_));
    SetStoredNumber(*FindOption("general.files_at_once"), *Record(),
                    std::max(filesAtOnceList_->currentIndex(), 0));
    SetStoredNumber(*FindOption("general.no_tags"), *Record(), keepTags_->isChecked() ? 0 : 1);
    if (!conf_) return;
    // Only what changed is written, so vlk.conf does not fill with defaults. A pattern the table
    // refuses keeps the one saved before.
    const auto set = [this](std::string_view key, const std::string& value) {
        const OptionRow& row = *FindOption(key);
        if (OptionValue(row, *Record(), *conf_) != value)
            SetOptionValue(row, value, *Record(), *conf_);
    };
    static constexpr const char* kLayouts[] = {"keep-folders", "flat", "pattern"};
    set("library.layout", kLayouts[std::clamp(layout_->checkedId() - 1, 0, 2)]);
    set("library.name_pattern", pattern_->currentText().toStdString());
    set("library.update", update_->isChecked() ? "1" : "0");
    set("library.copy_same_format", copySameFormat_->isChecked() ? "1" : "0");
    static constexpr const char* kGains[] = {"off", "track", "album"};
    set("loudness.replaygain", kGains[std::clamp(gain_->currentIndex(), 0, 2)]);
}

}  // namespace vlk
