// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV target's settings window (template 142): channel count and sample width.
#pragma once

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

namespace vlk {

class CEngineWavPcmDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CEngineWavPcmDlg(QWidget* parent = nullptr);
};

}  // namespace vlk
