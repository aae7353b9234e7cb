// The LAME MP3 target's settings window (template 132).
#pragma once

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

class QSlider;

namespace vlk {

class CEngineMp3LameDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CEngineMp3LameDlg(QWidget* parent = nullptr);

    // The sub-record edited in place, handed over once by the main window.
    void SetSettings(Mp3LameSettings* settings) { settings_ = settings; }

  protected:
    void LoadFromRecord() override;
    void SaveToRecord() override;

  private:
    // Enables the controls of the mode (1 CBR, 2 ABR, 3 VBR) and disables the others'; any
    // other code enables everything.
    void ApplyBitrateMode(int mode);
    // The resample list is usable only while resampling (2); any other code leaves it usable.
    void ApplySampleRateMode(int mode);

    Mp3LameSettings* settings_ = nullptr;
    QButtonGroup* bitrateMode_;
    QComboBox* cbrBitrate_;
    QComboBox* abrBitrate_;
    QComboBox* vbrMinBitrate_;
    QComboBox* vbrMaxBitrate_;
    QSlider* vbrQuality_;
    QComboBox* vbrMethod_;
    QCheckBox* xingVbrHeader_;
    QCheckBox* bitReservoir_;
    QButtonGroup* channelMode_;
    QCheckBox* privateBit_;
    QCheckBox* originalBit_;
    QCheckBox* copyrightBit_;
    QCheckBox* crcBit_;
    QButtonGroup* sampleRateMode_;
    QComboBox* resampleRate_;
    QComboBox* preset_;
    QButtonGroup* mpegVersion_;
};

}  // namespace vlk
