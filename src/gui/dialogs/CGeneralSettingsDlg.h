// The general settings window (template 141): output place, existing outputs, the sources, how
// many files convert at once and whether outputs keep the sources' tags.
#pragma once

#include <QString>
#include <cstdint>

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

class QComboBox;
class QLineEdit;

namespace vlk {

class CGeneralSettingsDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CGeneralSettingsDlg(QWidget* parent = nullptr);

    CXTargetButton* BrowseButton() const { return browseButton_; }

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

    // The folder being edited; reaches the record only on Save.
    QString folder_;
    QButtonGroup* location_;
    QLineEdit* folderField_;
    CXTargetButton* browseButton_;
    // Item 0 is "automatic" (stored as 0); item n is n files.
    QComboBox* filesAtOnceList_;
    QCheckBox* keepTags_;
};

}  // namespace vlk
