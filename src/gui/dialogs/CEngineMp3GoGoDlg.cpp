// SPDX-License-Identifier: GPL-3.0-or-later
// The GoGo MP3 target's settings window: mode enabling, the VBR range and every field's control.
#include "dialogs/CEngineMp3GoGoDlg.h"

#include <QGroupBox>
#include <QSlider>

namespace vlk {

CEngineMp3GoGoDlg::CEngineMp3GoGoDlg(QWidget* parent)
    : CSettingsDlgBase(134, tr("Mp3 GoGo 类型"), 282, 156, parent) {
    // Taken once and given to the bitrate list and both VBR range lists, so all three offer the
    // same entries.
    const QStringList bitrates = OptionItems("gogo.bitrate");

    AddGroupBox(tr("比特率(Kbps)"), 5, 4, 90, 82);
    QButtonGroup* bitrateMode = Bind(AddRadioGroup(), "gogo.bitrate_mode");
    // Codes 1, 2 and 3 are the values ApplyBitrateMode tests.
    AddRadio(bitrateMode, 1, 1098, QStringLiteral("CBR"), 11, 17, 32, 10);
    AddRadio(bitrateMode, 2, 1063, QStringLiteral("ABR"), 11, 30, 32, 10);
    AddRadio(bitrateMode, 3, 1064, QStringLiteral("VBR"), 11, 43, 32, 10);
    Bind(AddList(1065, bitrates, 46, 22, 44, 12), "gogo.bitrate");
    AddLabel(1068, tr("最小"), 14, 58, 26, 8);
    QComboBox* vbrMinBitrate =
        Bind(AddList(1066, bitrates, 46, 56, 44, 12), "gogo.vbr_min_bitrate");
    AddLabel(1069, tr("最大"), 14, 72, 26, 8);
    QComboBox* vbrMaxBitrate =
        Bind(AddList(1067, bitrates, 46, 70, 44, 12), "gogo.vbr_max_bitrate");
    // Called only after both range lists exist, since it is handed the two of them.
    CoupleVbrRange(vbrMinBitrate, vbrMaxBitrate);
    // idClicked is emitted on a user's click, not when a button is checked from code, so
    // LoadFromRecord runs the rule itself for the stored mode.
    connect(bitrateMode, &QButtonGroup::idClicked, this, &CEngineMp3GoGoDlg::ApplyBitrateMode);

    // The plug-in picks its own processor instructions, so these flags change nothing: they are
    // kept in the record as stored (the boxes still carry them) but not offered.
    QGroupBox* units = AddGroupBox(tr("指定单位"), 99, 56, 98, 62);
    Bind(AddCheckBox(1055, QStringLiteral("MMX"), 104, 68, 48, 10), "gogo.use_mmx");
    Bind(AddCheckBox(1056, QStringLiteral("EMMX"), 104, 80, 48, 10), "gogo.use_emmx");
    Bind(AddCheckBox(1057, QStringLiteral("3DNow"), 104, 92, 48, 10), "gogo.use_3dnow");
    Bind(AddCheckBox(1058, QStringLiteral("E3DNow"), 104, 104, 48, 10), "gogo.use_e3dnow");
    Bind(AddCheckBox(1059, QStringLiteral("KNI"), 154, 68, 40, 10), "gogo.use_kni");
    Bind(AddCheckBox(1062, QStringLiteral("SSE2"), 154, 80, 40, 10), "gogo.use_sse2");
    Bind(AddCheckBox(1060, QStringLiteral("CMov"), 154, 92, 40, 10), "gogo.use_cmov");
    Bind(AddCheckBox(1061, QStringLiteral("Altivec"), 154, 104, 40, 10), "gogo.use_altivec");

    units->hide();

    AddGroupBox(tr("通道"), 99, 4, 98, 50);
    QButtonGroup* channelMode = Bind(AddRadioGroup(), "gogo.channel_mode");
    AddRadio(channelMode, 1, 1070, tr("单声道"), 105, 16, 80, 10);
    AddRadio(channelMode, 2, 1071, tr("立体声"), 105, 28, 80, 10);
    AddRadio(channelMode, 3, 1072, tr("联合立体声"), 105, 40, 80, 10);

    AddGroupBox(tr("可用"), 201, 4, 76, 62);
    // The tag kind is one code, 1 or 2, while psychoacoustics and lowpass below are separate flags
    // with keys of their own.
    QButtonGroup* tagKind = Bind(AddRadioGroup(), "gogo.tag_kind");
    AddRadio(tagKind, 1, 1053, tr("Lame 标签"), 207, 16, 66, 10);
    AddRadio(tagKind, 2, 1054, tr("VBR 标签"), 207, 28, 66, 10);
    Bind(AddCheckBox(1073, tr("心理声音"), 207, 40, 66, 10), "gogo.psychoacoustics");
    Bind(AddCheckBox(1052, tr("低过滤"), 207, 52, 66, 10), "gogo.lowpass");

    AddGroupBox(tr("频率 (Hz)"), 5, 90, 90, 58);
    QButtonGroup* sampleRateMode = Bind(AddRadioGroup(), "gogo.sample_rate_mode");
    // Code 1 disables the resample list and code 2 enables it, through ApplySampleRateMode.
    AddRadio(sampleRateMode, 1, 1074, tr("来自源文件"), 11, 102, 78, 10);
    AddRadio(sampleRateMode, 2, 1075, tr("重新采样"), 11, 116, 78, 10);
    Bind(AddList(1076, OptionItems("gogo.resample_rate"), 22, 130, 50, 12), "gogo.resample_rate");
    connect(sampleRateMode, &QButtonGroup::idClicked, this,
            &CEngineMp3GoGoDlg::ApplySampleRateMode);

    AddLabel(0, tr("质量"), 203, 74, 18, 8);
    Bind(AddSlider(1077, 222, 72, 55, 12), "gogo.quality");
    AddLabel(0, tr("强调"), 203, 90, 18, 8);
    // The emphasis entries are fixed here rather than taken from OptionItems.
    Bind(AddList(1051, {tr("无"), QStringLiteral("50/15 µs"), QStringLiteral("CCITT")}, 222, 88, 55,
                 12),
         "gogo.emphasis");

    AddSaveCancel(1079, 1080, 190, 136);
}

void CEngineMp3GoGoDlg::ApplyBitrateMode(int mode) {
    // Codes outside 1 to 3, such as 0, make both expressions below true, so every list stays
    // usable.
    const bool known = mode >= 1 && mode <= 3;
    // For example, mode 3 gives !true || false, which turns the single list off; mode 1 or 2 gives
    // true.
    EnableControls({1065}, !known || mode != 3);
    // The labels 1068 and 1069 are switched with their lists, so a disabled range greys out as a
    // whole row.
    EnableControls({1066, 1068, 1067, 1069}, !known || mode == 3);
}

void CEngineMp3GoGoDlg::ApplySampleRateMode(int mode) {
    // Mode 1 gives false and disables the list; mode 2, or any other code such as 0, gives true.
    EnableControls({1076}, mode != 1);
}

void CEngineMp3GoGoDlg::LoadFromRecord() {
    // The base loads the controls first, and the rules follow, so the enabling matches the values
    // just loaded.
    CSettingsDlgBase::LoadFromRecord();
    // Without a record there are no stored modes, and the controls keep whatever enabling they
    // had.
    if (!Record()) return;
    // Needed because loading sets the radios from code, which emits no idClicked.
    ApplyBitrateMode(Stored("gogo.bitrate_mode"));
    ApplySampleRateMode(Stored("gogo.sample_rate_mode"));
}

}  // namespace vlk
