// The general settings window: three radio groups, the folder field, the folder picker, the
// number of files converted at once and the switch for tags.
#include "dialogs/CGeneralSettingsDlg.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>
#include <cstring>
#include <string>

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
    : CSettingsDlgBase(141, tr("常规设置"), 226, 156, parent) {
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

    keepTags_ = AddCheckBox(1143, tr("保留标签和封面"), 7, 123, 166, 10);

    AddSaveCancel(1093, 1094, 113, 138);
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
}

}  // namespace vlk
