// SPDX-License-Identifier: GPL-3.0-or-later
// The Monkey's Audio target's settings window: compression list and two radio groups.
#include "dialogs/CEngineApeMonkeyDlg.h"

namespace vlk {

CEngineApeMonkeyDlg::CEngineApeMonkeyDlg(QWidget* parent)
    : CSettingsDlgBase(172, tr("Ape 类型"), 161, 108, parent) {
    AddLabel(0, tr("压缩"), 9, 9, 22, 8);
    // The list is bound to "ape.level" as soon as it is created; the five levels are listed in the
    // order shown.
    Bind(AddList(1124, {tr("快"), tr("正常"), tr("高"), tr("非常高"), tr("疯狂")}, 34, 7, 70, 12),
         "ape.level");

    AddGroupBox(tr("通道"), 5, 24, 70, 60);
    QButtonGroup* channels = Bind(AddRadioGroup(), "ape.channels");
    AddRadio(channels, 1, 1126, tr("单声道"), 11, 37, 60, 10);
    AddRadio(channels, 2, 1127, tr("立体声"), 11, 51, 60, 10);
    // "Same as source" is not a third code of the group: it is bound to its own key beside the
    // group's. The bit-depth group below follows the same pattern.
    AddSourceRadio(channels, "ape.source_channels", 1132, tr("与源文件相同"), 11, 65, 60, 10);

    AddGroupBox(tr("位深度"), 79, 24, 77, 60);
    QButtonGroup* sampleWidth = Bind(AddRadioGroup(), "ape.bits");
    AddRadio(sampleWidth, 1, 1128, tr("8 比特/采样"), 85, 37, 67, 10);
    AddRadio(sampleWidth, 2, 1129, tr("16 比特/采样"), 85, 51, 67, 10);
    AddSourceRadio(sampleWidth, "ape.source_bits", 1133, tr("与源文件相同"), 85, 65, 67, 10);

    // Nothing here enables or disables another control, so this window needs no LoadFromRecord
    // override.
    AddSaveCancel(1130, 1131, 80, 90);
}

}  // namespace vlk
