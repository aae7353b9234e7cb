// The WAV target's settings window (template 142): channel count and sample width.
#pragma once

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

namespace vlk {

class CEngineWavPcmDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CEngineWavPcmDlg(QWidget* parent = nullptr);

    // The sub-record edited in place, handed over once by the main window.
    void SetSettings(WavPcmSettings* settings) { settings_ = settings; }

  protected:
    void LoadFromRecord() override;
    void SaveToRecord() override;

  private:
    WavPcmSettings* settings_ = nullptr;
    QButtonGroup* channels_;
    QButtonGroup* sampleWidth_;
};

}  // namespace vlk
