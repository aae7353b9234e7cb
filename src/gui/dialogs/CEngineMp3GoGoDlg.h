// The GoGo MP3 target's settings window (template 134).
#pragma once

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

class QSlider;

namespace vlk {

class CEngineMp3GoGoDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CEngineMp3GoGoDlg(QWidget* parent = nullptr);

    // The sub-record edited in place, handed over once by the main window.
    void SetSettings(Mp3GoGoSettings* settings) { settings_ = settings; }

  protected:
    void LoadFromRecord() override;
    void SaveToRecord() override;

  private:
    // CBR and ABR (1, 2) use the one bitrate list, VBR (3) the range lists; any other code
    // leaves every list usable.
    void ApplyBitrateMode(int mode);
    // The resample list is usable only while resampling (2); any other code leaves it usable.
    void ApplySampleRateMode(int mode);

    Mp3GoGoSettings* settings_ = nullptr;
    QButtonGroup* bitrateMode_;
    QComboBox* bitrate_;
    QComboBox* vbrMinBitrate_;
    QComboBox* vbrMaxBitrate_;
    QCheckBox* useMMX_;
    QCheckBox* useEMMX_;
    QCheckBox* use3DNow_;
    QCheckBox* useE3DNow_;
    QCheckBox* useKNI_;
    QCheckBox* useSSE2_;
    QCheckBox* useCMov_;
    QCheckBox* useAltivec_;
    QButtonGroup* channelMode_;
    QButtonGroup* tagKind_;
    QCheckBox* psychoacoustics_;
    QCheckBox* lowpassFilter_;
    QButtonGroup* sampleRateMode_;
    QComboBox* resampleRate_;
    QSlider* quality_;
    QComboBox* emphasis_;
};

}  // namespace vlk
