// SPDX-License-Identifier: GPL-3.0-or-later
// The general settings window (template 141): output place, existing outputs, the sources, how
// many files convert at once, whether outputs keep the sources' tags, and how a music library is
// converted: the layout of the outputs (sub-folders kept, flat, or named by a pattern, with a
// preview), updating only what changed, and copying what is already in the target's format.
#pragma once

#include <QString>
#include <cstdint>

#include <string>

#include "base/NamePattern.h"
#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConfFile.h"
#include "settings/ConverterSettings.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace vlk {

class CGeneralSettingsDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CGeneralSettingsDlg(QWidget* parent = nullptr);

    CXTargetButton* BrowseButton() const { return browseButton_; }
    // The library options live in vlk.conf; without a conf file they are left alone.
    void SetConf(ConfFile* conf) { conf_ = conf; }
    // The file the preview names: the selected row's path, its sub-folder and the target's
    // extension. An empty path previews made-up values.
    void SetPreviewSource(const std::string& path, const std::string& relativeFolder,
                          const std::string& extension);
    QString PreviewText() const;

  public slots:
    // Makes the location "文件夹", then lets the user pick the folder.
    void OnBrowse();

  protected:
    void LoadFromRecord() override;
    void SaveToRecord() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Going to the folder field or to Browse means output goes into the folder.
    void ChooseFolderLocation();
    void ShowFolder();
    // Names the preview source as the controls say now.
    void UpdatePreview();
    void ShowPreview(const QString& text);

    // The folder being edited; reaches the record only on Save.
    QString folder_;
    QButtonGroup* location_;
    QLineEdit* folderField_;
    CXTargetButton* browseButton_;
    // Item 0 is "automatic" (stored as 0); item n is n files.
    QComboBox* filesAtOnceList_;
    QCheckBox* keepTags_;
    QButtonGroup* layout_;
    QComboBox* pattern_;
    QLineEdit* preview_;
    QCheckBox* update_;
    QCheckBox* copySameFormat_;
    QComboBox* gain_;
    ConfFile* conf_ = nullptr;
    std::string previewSource_;
    std::string previewExtension_ = ".mp3";
    NameValues previewValues_;
};

}  // namespace vlk
