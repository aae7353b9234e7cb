// SPDX-License-Identifier: GPL-3.0-or-later
// The LAME MP3 target's settings window: mode enabling, the VBR range and every field's control.
#include "dialogs/CEngineMp3LameDlg.h"

#include <QSlider>

namespace vlk {

CEngineMp3LameDlg::CEngineMp3LameDlg(QWidget* parent)
    : CSettingsDlgBase(132, tr("Mp3 Lame 类型"), 251, 164, parent) {
    // One option list is given to the CBR, ABR and both VBR range lists, so all four offer the
    // same entries.
    const QStringList bitrates = OptionItems("lame.bitrate");

    AddGroupBox(tr("比特率(Kbps)"), 5, 4, 110, 154);
    QButtonGroup* bitrateMode = Bind(AddRadioGroup(), "lame.bitrate_mode");
    AddRadio(bitrateMode, 1, 1019, QStringLiteral("CBR"), 11, 17, 34, 10);
    // CBR and ABR bitrates are stored under separate keys, so switching modes keeps each one's
    // value.
    Bind(AddList(1022, bitrates, 52, 16, 48, 12), "lame.bitrate");
    AddRadio(bitrateMode, 2, 1020, QStringLiteral("ABR"), 11, 33, 34, 10);
    Bind(AddList(1023, bitrates, 52, 32, 48, 12), "lame.abr_bitrate");
    AddRadio(bitrateMode, 3, 1021, QStringLiteral("VBR"), 11, 49, 34, 10);
    AddLabel(1049, tr("最小"), 22, 65, 26, 8);
    QComboBox* vbrMinBitrate =
        Bind(AddList(1024, bitrates, 52, 63, 48, 12), "lame.vbr_min_bitrate");
    AddLabel(1050, tr("最大"), 22, 80, 26, 8);
    QComboBox* vbrMaxBitrate =
        Bind(AddList(1032, bitrates, 52, 78, 48, 12), "lame.vbr_max_bitrate");
    // The quality slider, method list, Xing header and reservoir boxes all belong to VBR:
    // ApplyBitrateMode enables them only with code 3.
    AddLabel(1036, tr("质量"), 22, 95, 26, 8);
    Bind(AddSlider(1026, 50, 93, 58, 12), "lame.vbr_quality");
    AddLabel(1037, tr("方式"), 22, 110, 26, 8);
    Bind(AddList(1027,
                 {tr("无"), tr("默认"), tr("原版"), tr("新建"), QStringLiteral("MTRH"),
                  QStringLiteral("ABR")},
                 52, 108, 48, 12),
         "lame.vbr_method");
    Bind(AddCheckBox(1038, tr("Xing VBR 标题"), 22, 126, 90, 10), "lame.xing_header");
    Bind(AddCheckBox(1028, tr("位率储存"), 22, 140, 90, 10), "lame.bit_reservoir");
    // Called only after both range lists exist, since it is handed the two of them.
    CoupleVbrRange(vbrMinBitrate, vbrMaxBitrate);
    // idClicked comes only from a user's click, so LoadFromRecord has to apply the rule for the
    // stored mode itself.
    connect(bitrateMode, &QButtonGroup::idClicked, this, &CEngineMp3LameDlg::ApplyBitrateMode);

    AddGroupBox(tr("通道"), 119, 4, 66, 54);
    QButtonGroup* channelMode = Bind(AddRadioGroup(), "lame.channel_mode");
    AddRadio(channelMode, 1, 1039, tr("单声道"), 125, 16, 58, 10);
    AddRadio(channelMode, 2, 1040, tr("立体声"), 125, 28, 58, 10);
    AddRadio(channelMode, 3, 1041, tr("联合立体声"), 125, 40, 58, 10);

    AddGroupBox(tr("可用"), 189, 4, 57, 54);
    Bind(AddCheckBox(1042, tr("指定位率"), 194, 15, 50, 10), "lame.private");
    Bind(AddCheckBox(1043, tr("原始位率"), 194, 25, 50, 10), "lame.original");
    Bind(AddCheckBox(1044, tr("版权位率"), 194, 35, 50, 10), "lame.copyright");
    Bind(AddCheckBox(1045, tr("CRC 位率"), 194, 45, 50, 10), "lame.crc");

    AddGroupBox(tr("频率 (Hz)"), 119, 61, 127, 37);
    QButtonGroup* sampleRateMode = Bind(AddRadioGroup(), "lame.sample_rate_mode");
    // Code 1 takes the rate from the source and makes ApplySampleRateMode disable list 1031.
    AddRadio(sampleRateMode, 1, 1029, tr("来自源文件"), 125, 73, 62, 10);
    AddRadio(sampleRateMode, 2, 1030, tr("重新采样"), 125, 85, 62, 10);
    Bind(AddList(1031, OptionItems("lame.resample_rate"), 190, 84, 50, 12), "lame.resample_rate");
    connect(sampleRateMode, &QButtonGroup::idClicked, this,
            &CEngineMp3LameDlg::ApplySampleRateMode);

    AddLabel(1046, tr("预置"), 125, 104, 24, 8);
    // The preset entries are fixed here rather than taken from OptionItems; their order is what
    // the stored index refers to.
    Bind(AddList(1033,
                 {tr("无"), tr("正常"), tr("低"), tr("高"), tr("声音"), QStringLiteral("R3mix"),
                  tr("电话线"), QStringLiteral("SW"), QStringLiteral("AM"), QStringLiteral("FM"),
                  QStringLiteral("Voice1"), tr("广播"), tr("录音"), QStringLiteral("HIFI"),
                  QStringLiteral("CD"), tr("录音室")},
                 152, 102, 60, 12),
         "lame.preset");

    AddGroupBox(QStringLiteral("MPEG"), 119, 116, 127, 26);
    // The MPEG version is stored as code 1 or 2.
    QButtonGroup* mpegVersion = Bind(AddRadioGroup(), "lame.mpeg_version");
    AddRadio(mpegVersion, 1, 1140, QStringLiteral("MPEG1"), 125, 128, 50, 10);
    AddRadio(mpegVersion, 2, 1141, QStringLiteral("MPEG2"), 190, 128, 50, 10);

    AddSaveCancel(1034, 1035, 182, 146);
}

void CEngineMp3LameDlg::ApplyBitrateMode(int mode) {
    // Codes outside 1 to 3, such as 0, make every expression below true, so every control stays
    // enabled.
    const bool known = mode >= 1 && mode <= 3;
    // For example, mode 2 turns 1022 off, turns 1023 on and disables the whole VBR set below. Mode
    // 3 turns both single lists off.
    EnableControls({1022}, !known || mode == 1);
    EnableControls({1023}, !known || mode == 2);
    // The labels and VBR-only options are switched together with the range lists, so the VBR block
    // greys out as one.
    EnableControls({1024, 1032, 1049, 1050, 1026, 1036, 1027, 1037, 1038, 1028},
                   !known || mode == 3);
}

void CEngineMp3LameDlg::ApplySampleRateMode(int mode) {
    // Mode 1 gives false and disables the list; mode 2, or any other code, gives true.
    EnableControls({1031}, mode != 1);
}

void CEngineMp3LameDlg::LoadFromRecord() {
    // The base loads the controls first, so the rules below work from the values just loaded.
    CSettingsDlgBase::LoadFromRecord();
    // Without a record there are no stored modes, and the enabling is left as it is.
    if (!Record()) return;
    // Needed because loading sets the radios from code, which emits no idClicked.
    ApplyBitrateMode(Stored("lame.bitrate_mode"));
    ApplySampleRateMode(Stored("lame.sample_rate_mode"));
}

}  // namespace vlk
