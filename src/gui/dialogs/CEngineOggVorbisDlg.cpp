// SPDX-License-Identifier: GPL-3.0-or-later
// The Ogg Vorbis target's settings window: mode rules and the quality slider's table.
#include "dialogs/CEngineOggVorbisDlg.h"

#include <QSlider>
#include <algorithm>

namespace vlk {

CEngineOggVorbisDlg::CEngineOggVorbisDlg(QWidget* parent)
    : CSettingsDlgBase(170, tr("Ogg 类型"), 171, 137, parent) {
    // The ABR list's options are given to the true-VBR list as well, so both offer the same
    // bitrates.
    const QStringList bitrates = OptionItems("ogg.abr_bitrate");

    AddGroupBox(tr("比特率(Kbps)"), 5, 4, 161, 58);
    // The three modes exclude each other through ApplyBitrateMode, which every click runs.
    bitrateMode_ = Bind(AddRadioGroup(), "ogg.bitrate_mode");
    AddRadio(bitrateMode_, 1, 1106, QStringLiteral("VBR"), 11, 17, 42, 10);
    AddLabel(1113, tr("质量"), 56, 18, 22, 8);
    // The slider's positions are the quality list's: 1.0 at the left, 0.1 at the right.
    Bind(AddSlider(1109, 80, 16, 78, 12), "ogg.quality");
    AddRadio(bitrateMode_, 2, 1107, QStringLiteral("ABR"), 11, 32, 42, 10);
    Bind(AddList(1110, bitrates, 80, 31, 50, 12), "ogg.abr_bitrate");
    AddLabel(1122, QStringLiteral("Kbps"), 134, 33, 24, 8);
    AddRadio(bitrateMode_, 3, 1108, tr("真实 VBR"), 11, 47, 64, 10);
    Bind(AddList(1111, bitrates, 80, 46, 50, 12), "ogg.vbr_bitrate");
    AddLabel(1123, QStringLiteral("Kbps"), 134, 48, 24, 8);
    // idClicked fires only on a user's click, so LoadFromRecord applies the stored mode itself.
    connect(bitrateMode_, &QButtonGroup::idClicked, this, &CEngineOggVorbisDlg::ApplyBitrateMode);

    AddGroupBox(tr("频率 (Hz)"), 5, 66, 106, 44);
    QButtonGroup* sampleRateMode = Bind(AddRadioGroup(), "ogg.sample_rate_mode");
    AddRadio(sampleRateMode, 1, 1114, tr("来自源文件"), 11, 78, 62, 10);
    AddRadio(sampleRateMode, 2, 1115, tr("重新采样"), 11, 93, 50, 10);
    Bind(AddList(1116, OptionItems("ogg.resample_rate"), 63, 92, 44, 12), "ogg.resample_rate");
    connect(sampleRateMode, &QButtonGroup::idClicked, this,
            &CEngineOggVorbisDlg::ApplySampleRateMode);

    AddGroupBox(tr("通道"), 115, 66, 51, 44);
    QButtonGroup* channels = Bind(AddRadioGroup(), "ogg.channels");
    AddRadio(channels, 1, 1118, tr("单声道"), 120, 78, 44, 10);
    AddRadio(channels, 2, 1117, tr("立体声"), 120, 93, 44, 10);

    AddSaveCancel(1119, 1120, 85, 117);
}

void CEngineOggVorbisDlg::ApplyBitrateMode(int mode) {
    const bool known = mode >= 1 && mode <= 3;
    // The group is brought to the mode before the enabling, so a call from LoadFromRecord leaves
    // radios and controls in step.
    ShowRadioCode(bitrateMode_, mode);
    // Each mode owns a control and its label. Mode 1 enables the slider 1109 and label 1113 and
    // disables both Kbps rows; a code such as 0 enables all three rows.
    EnableControls({1109, 1113}, !known || mode == 1);
    EnableControls({1110, 1122}, !known || mode == 2);
    EnableControls({1111, 1123}, !known || mode == 3);
}

void CEngineOggVorbisDlg::ApplySampleRateMode(int mode) {
    // Mode 1 gives false and disables the resample list; mode 2, or any other code, gives true.
    EnableControls({1116}, mode != 1);
}

void CEngineOggVorbisDlg::LoadFromRecord() {
    // The base loads the values first, so the rules below follow what was just loaded.
    CSettingsDlgBase::LoadFromRecord();
    // Without a record there are no stored modes to apply.
    if (!Record()) return;
    // Needed because loading sets the radios from code, which emits no idClicked.
    ApplyBitrateMode(Stored("ogg.bitrate_mode"));
    ApplySampleRateMode(Stored("ogg.sample_rate_mode"));
}

}  // namespace vlk
