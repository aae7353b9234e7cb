// SPDX-License-Identifier: GPL-3.0-or-later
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

  protected:
    void LoadFromRecord() override;

  private:
    // CBR and ABR (1, 2) use the one bitrate list, VBR (3) the range lists; any other code
    // leaves every list usable.
    void ApplyBitrateMode(int mode);
    // The resample list is usable only while resampling (2); any other code leaves it usable.
    void ApplySampleRateMode(int mode);
};

}  // namespace vlk
