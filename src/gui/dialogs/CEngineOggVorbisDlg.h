// SPDX-License-Identifier: GPL-3.0-or-later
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

  protected:
    void LoadFromRecord() override;

  private:
    // Checks the mode's button (1 quality VBR, 2 ABR, 3 true VBR) and enables only its control;
    // any other code unchecks all three and enables everything.
    void ApplyBitrateMode(int mode);
    // The resample list is usable only while resampling (2); any other code leaves it usable.
    void ApplySampleRateMode(int mode);

    QButtonGroup* bitrateMode_;
};

}  // namespace vlk
