// SPDX-License-Identifier: GPL-3.0-or-later
// The Monkey's Audio target's settings window: compression list and two radio groups.
#include "dialogs/CEngineApeMonkeyDlg.h"

namespace vlk {

CEngineApeMonkeyDlg::CEngineApeMonkeyDlg(QWidget* parent)
    : CSettingsDlgBase(172, tr("Ape 类型"), 151, 94, parent) {
    AddLabel(0, tr("压缩"), 9, 9, 22, 8);
    Bind(AddList(1124, {tr("快"), tr("正常"), tr("高"), tr("非常高"), tr("疯狂")}, 34, 7, 70, 12),
         "ape.level");

    AddGroupBox(tr("通道"), 5, 24, 60, 46);
    QButtonGroup* channels = Bind(AddRadioGroup(), "ape.channels");
    AddRadio(channels, 1, 1126, tr("单声道"), 11, 37, 50, 10);
    AddRadio(channels, 2, 1127, tr("立体声"), 11, 51, 50, 10);

    AddGroupBox(tr("位深度"), 69, 24, 77, 46);
    QButtonGroup* sampleWidth = Bind(AddRadioGroup(), "ape.bits");
    AddRadio(sampleWidth, 1, 1128, tr("8 比特/采样"), 75, 37, 67, 10);
    AddRadio(sampleWidth, 2, 1129, tr("16 比特/采样"), 75, 51, 67, 10);

    AddSaveCancel(1130, 1131, 75, 76);
}

}  // namespace vlk
