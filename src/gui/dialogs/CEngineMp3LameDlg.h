// SPDX-License-Identifier: GPL-3.0-or-later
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

  protected:
    void LoadFromRecord() override;

  private:
    // Enables the controls of the mode (1 CBR, 2 ABR, 3 VBR) and disables the others'; any
    // other code enables everything.
    void ApplyBitrateMode(int mode);
    // The resample list is usable only while resampling (2); any other code leaves it usable.
    void ApplySampleRateMode(int mode);
};

}  // namespace vlk
