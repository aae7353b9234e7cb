// SPDX-License-Identifier: GPL-3.0-or-later
// A settings window made from a target's rows of the option table, for a target that has no
// window of its own: one line per option, a check box, a list or a number field.
#pragma once

#include <QSpinBox>
#include <string_view>
#include <vector>

#include "dialogs/CSettingsDlgBase.h"
#include "settings/ConfFile.h"
#include "settings/OptionTable.h"

namespace vlk {

class CGenericSettingsDlg : public CSettingsDlgBase {
    Q_OBJECT

  public:
    // The options whose keys start with section and a dot, in the table's order.
    CGenericSettingsDlg(std::string_view section, const QString& caption,
                        QWidget* parent = nullptr);

    // Options kept in vlk.conf are edited there; without a conf file they are left alone.
    void SetConf(ConfFile* conf) { conf_ = conf; }

  protected:
    void LoadFromRecord() override;
    void SaveToRecord() override;

  private:
    // Every control shows its option as text, so one loop serves both stores.
    struct Line {
        QWidget* control;
        const OptionRow* row;
    };
    std::vector<Line> lines_;
    ConfFile* conf_ = nullptr;
};

}  // namespace vlk
