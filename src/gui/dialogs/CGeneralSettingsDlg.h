// The general settings window (template 141): output place, existing outputs, the sources.
#pragma once

#include <QString>

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

class QLineEdit;

namespace vlk {

class CGeneralSettingsDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CGeneralSettingsDlg(QWidget* parent = nullptr);

    // The sub-record edited in place, handed over once by the main window.
    void SetSettings(GeneralOptions* settings) { settings_ = settings; }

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

    GeneralOptions* settings_ = nullptr;
    // The folder being edited; reaches the sub-record only on Save.
    QString folder_;
    QButtonGroup* location_;
    QLineEdit* folderField_;
    CXTargetButton* browseButton_;
    QButtonGroup* existingFilePolicy_;
    QButtonGroup* afterConversion_;
};

}  // namespace vlk
