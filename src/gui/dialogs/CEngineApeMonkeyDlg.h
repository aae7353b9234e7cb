// The Monkey's Audio target's settings window (template 172): compression level and PCM format.
#pragma once

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

namespace vlk {

class CEngineApeMonkeyDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CEngineApeMonkeyDlg(QWidget* parent = nullptr);

    // The sub-record edited in place, handed over once by the main window.
    void SetSettings(ApeMonkeySettings* settings) { settings_ = settings; }

  protected:
    void LoadFromRecord() override;
    void SaveToRecord() override;

  private:
    ApeMonkeySettings* settings_ = nullptr;
    QComboBox* compression_;
    QButtonGroup* channels_;
    QButtonGroup* sampleWidth_;
};

}  // namespace vlk
