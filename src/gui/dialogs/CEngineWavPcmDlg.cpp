// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV target's settings window: two radio groups, each bound to its option, with a
// "same as the source" choice kept in vlk.conf.
#include "dialogs/CEngineWavPcmDlg.h"

namespace vlk {

CEngineWavPcmDlg::CEngineWavPcmDlg(QWidget* parent)
    : CSettingsDlgBase(142, tr("Wave 类型"), 162, 92, parent) {
    AddGroupBox(tr("通道"), 5, 4, 70, 60);
    QButtonGroup* channels = Bind(AddRadioGroup(), "wav.channels");
    AddRadio(channels, 1, 1100, tr("单声道"), 11, 17, 60, 10);
    AddRadio(channels, 2, 1101, tr("立体声"), 11, 31, 60, 10);
    AddSourceRadio(channels, "wav.source_channels", 1106, tr("与源文件相同"), 11, 45, 60, 10);

    AddGroupBox(tr("位深度"), 79, 4, 78, 60);
    // The buttons carry the stored width in bytes.
    QButtonGroup* sampleWidth = Bind(AddRadioGroup(), "wav.bits");
    AddRadio(sampleWidth, 1, 1102, tr("8 比特/采样"), 85, 17, 68, 10);
    AddRadio(sampleWidth, 2, 1103, tr("16 比特/采样"), 85, 31, 68, 10);
    AddSourceRadio(sampleWidth, "wav.source_bits", 1107, tr("与源文件相同"), 85, 45, 68, 10);

    AddSaveCancel(1104, 1105, 81, 71);
}

}  // namespace vlk
