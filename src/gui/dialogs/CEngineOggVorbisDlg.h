// The Ogg Vorbis target's settings window (template 170).
#pragma once

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

class QSlider;

namespace vlk {

class CEngineOggVorbisDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CEngineOggVorbisDlg(QWidget* parent = nullptr);

    // The sub-record edited in place, handed over once by the main window.
    void SetSettings(OggVorbisSettings* settings) { settings_ = settings; }

  protected:
    void LoadFromRecord() override;
    void SaveToRecord() override;

  private:
    // Checks the mode's button (1 quality VBR, 2 ABR, 3 true VBR) and enables only its control;
    // any other code unchecks all three and enables everything.
    void ApplyBitrateMode(int mode);
    // The resample list is usable only while resampling (2); any other code leaves it usable.
    void ApplySampleRateMode(int mode);

    OggVorbisSettings* settings_ = nullptr;
    QButtonGroup* bitrateMode_;
    QSlider* quality_;
    QComboBox* abrBitrate_;
    QComboBox* trueVbrBitrate_;
    QButtonGroup* sampleRateMode_;
    QComboBox* resampleRate_;
    QButtonGroup* channels_;
};

}  // namespace vlk
