// SPDX-License-Identifier: GPL-3.0-or-later
// The Blade MP3 target's settings window (template 130).
#pragma once

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

namespace vlk {

class CEngineMp3BladeDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CEngineMp3BladeDlg(QWidget* parent = nullptr);
};

}  // namespace vlk
