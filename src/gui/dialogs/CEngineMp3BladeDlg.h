// The Blade MP3 target's settings window (template 130).
#pragma once

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

namespace vlk {

class CEngineMp3BladeDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CEngineMp3BladeDlg(QWidget* parent = nullptr);

    // The sub-record edited in place, handed over once by the main window.
    void SetSettings(Mp3BladeSettings* settings) { settings_ = settings; }

  protected:
    void LoadFromRecord() override;
    void SaveToRecord() override;

  private:
    Mp3BladeSettings* settings_ = nullptr;
    QComboBox* sampleRate_;
    QComboBox* bitrate_;
    QButtonGroup* channels_;
    QCheckBox* privateBit_;
    QCheckBox* originalBit_;
    QCheckBox* copyrightBit_;
    QCheckBox* crcBit_;
};

}  // namespace vlk
