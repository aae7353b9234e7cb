// SPDX-License-Identifier: GPL-3.0-or-later
// The Monkey's Audio target's settings window (template 172): compression level and PCM format.
#pragma once

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConverterSettings.h"

namespace vlk {

class CEngineApeMonkeyDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    explicit CEngineApeMonkeyDlg(QWidget* parent = nullptr);
};

}  // namespace vlk
