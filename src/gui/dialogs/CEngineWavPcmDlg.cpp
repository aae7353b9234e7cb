// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV target's settings window: two radio groups, each bound to its option.
#include "dialogs/CEngineWavPcmDlg.h"

namespace vlk {

CEngineWavPcmDlg::CEngineWavPcmDlg(QWidget* parent)
    : CSettingsDlgBase(142, tr("Wave 类型"), 152, 78, parent) {
    AddGroupBox(tr("通道"), 5, 4, 60, 46);
    QButtonGroup* channels = Bind(AddRadioGroup(), "wav.channels");
    AddRadio(channels, 1, 1100, tr("单声道"), 11, 17, 50, 10);
    AddRadio(channels, 2, 1101, tr("立体声"), 11, 31, 50, 10);

    AddGroupBox(tr("位深度"), 69, 4, 78, 46);
    // The buttons carry the stored width in bytes.
    QButtonGroup* sampleWidth = Bind(AddRadioGroup(), "wav.bits");
    AddRadio(sampleWidth, 1, 1102, tr("8 比特/采样"), 75, 17, 68, 10);
    AddRadio(sampleWidth, 2, 1103, tr("16 比特/采样"), 75, 31, 68, 10);

    AddSaveCancel(1104, 1105, 76, 57);
}

}  // namespace vlk
