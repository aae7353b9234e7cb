// The GoGo MP3 target's settings window: mode enabling, the VBR range and every field's control.
#include "dialogs/CEngineMp3GoGoDlg.h"

#include <QSlider>

namespace vlk {

CEngineMp3GoGoDlg::CEngineMp3GoGoDlg(QWidget* parent)
    : CSettingsDlgBase(134, tr("Mp3 GoGo 类型"), 282, 156, parent) {
    const QStringList bitrates = ListItems(lists::kMp3Bitrates);

    AddGroupBox(tr("比特率(Kbps)"), 5, 4, 90, 82);
    bitrateMode_ = AddRadioGroup();
    AddRadio(bitrateMode_, 1, 1098, QStringLiteral("CBR"), 11, 17, 32, 10);
    AddRadio(bitrateMode_, 2, 1063, QStringLiteral("ABR"), 11, 30, 32, 10);
    AddRadio(bitrateMode_, 3, 1064, QStringLiteral("VBR"), 11, 43, 32, 10);
    bitrate_ = AddList(1065, bitrates, 46, 22, 44, 12);
    AddLabel(1068, tr("最小"), 14, 58, 26, 8);
    vbrMinBitrate_ = AddList(1066, bitrates, 46, 56, 44, 12);
    AddLabel(1069, tr("最大"), 14, 72, 26, 8);
    vbrMaxBitrate_ = AddList(1067, bitrates, 46, 70, 44, 12);
    CoupleVbrRange(vbrMinBitrate_, vbrMaxBitrate_);
    connect(bitrateMode_, &QButtonGroup::idClicked, this, &CEngineMp3GoGoDlg::ApplyBitrateMode);

    AddGroupBox(tr("指定单位"), 99, 4, 98, 62);
    useMMX_ = AddCheckBox(1055, QStringLiteral("MMX"), 104, 16, 48, 10);
    useEMMX_ = AddCheckBox(1056, QStringLiteral("EMMX"), 104, 28, 48, 10);
    use3DNow_ = AddCheckBox(1057, QStringLiteral("3DNow"), 104, 40, 48, 10);
    useE3DNow_ = AddCheckBox(1058, QStringLiteral("E3DNow"), 104, 52, 48, 10);
    useKNI_ = AddCheckBox(1059, QStringLiteral("KNI"), 154, 16, 40, 10);
    useSSE2_ = AddCheckBox(1062, QStringLiteral("SSE2"), 154, 28, 40, 10);
    useCMov_ = AddCheckBox(1060, QStringLiteral("CMov"), 154, 40, 40, 10);
    useAltivec_ = AddCheckBox(1061, QStringLiteral("Altivec"), 154, 52, 40, 10);

    AddGroupBox(tr("通道"), 99, 70, 98, 50);
    channelMode_ = AddRadioGroup();
    AddRadio(channelMode_, 1, 1070, tr("单声道"), 105, 82, 80, 10);
    AddRadio(channelMode_, 2, 1071, tr("立体声"), 105, 94, 80, 10);
    AddRadio(channelMode_, 3, 1072, tr("环绕立体声"), 105, 106, 80, 10);

    AddGroupBox(tr("可用"), 201, 4, 76, 62);
    tagKind_ = AddRadioGroup();
    AddRadio(tagKind_, 1, 1053, tr("Lame 标签"), 207, 16, 66, 10);
    AddRadio(tagKind_, 2, 1054, tr("VBR 标签"), 207, 28, 66, 10);
    psychoacoustics_ = AddCheckBox(1073, tr("心理声音"), 207, 40, 66, 10);
    lowpassFilter_ = AddCheckBox(1052, tr("低过滤"), 207, 52, 66, 10);

    AddGroupBox(tr("频率 (Hz)"), 5, 90, 90, 58);
    sampleRateMode_ = AddRadioGroup();
    AddRadio(sampleRateMode_, 1, 1074, tr("来自源文件"), 11, 102, 78, 10);
    AddRadio(sampleRateMode_, 2, 1075, tr("重新采样"), 11, 116, 78, 10);
    resampleRate_ = AddList(1076, ListItems(lists::kBladeGoGoSampleRates), 22, 130, 50, 12);
    connect(sampleRateMode_, &QButtonGroup::idClicked, this,
            &CEngineMp3GoGoDlg::ApplySampleRateMode);

    AddLabel(0, tr("质量"), 203, 74, 18, 8);
    quality_ = AddSlider(1077, 222, 72, 55, 12);
    AddLabel(0, tr("强调"), 203, 90, 18, 8);
    emphasis_ = AddList(1051, {tr("无"), QStringLiteral("50/15ms"), QStringLiteral("CCITT")}, 222,
                        88, 55, 12);

    AddSaveCancel(1079, 1080, 190, 136);
}

void CEngineMp3GoGoDlg::ApplyBitrateMode(int mode) {
    const bool known = mode >= 1 && mode <= 3;
    EnableControls({1065}, !known || mode != 3);
    EnableControls({1066, 1068, 1067, 1069}, !known || mode == 3);
}

void CEngineMp3GoGoDlg::ApplySampleRateMode(int mode) {
    EnableControls({1076}, mode != 1);
}

void CEngineMp3GoGoDlg::LoadFromRecord() {
    if (!settings_) return;
    auto& s = *settings_;
    ShowFlag(use3DNow_, s.use3DNow);
    ShowFlag(useAltivec_, s.useAltivec);
    ShowFlag(useCMov_, s.useCMov);
    ShowFlag(useE3DNow_, s.useE3DNow);
    ShowFlag(useEMMX_, s.useEMMX);
    ShowFlag(useKNI_, s.useKNI);
    ShowFlag(lowpassFilter_, s.lowpassFilter);
    ShowFlag(useMMX_, s.useMMX);
    ShowFlag(psychoacoustics_, s.psychoacoustics);
    ShowFlag(useSSE2_, s.useSSE2);
    ShowListIndex(bitrate_, s.bitrateIndex);
    ShowListIndex(vbrMaxBitrate_, s.vbrMaxBitrateIndex);
    ShowListIndex(vbrMinBitrate_, s.vbrMinBitrateIndex);
    ShowListIndex(emphasis_, s.emphasisIndex);
    ShowListIndex(resampleRate_, s.resampleRateIndex);
    ShowRadioCode(bitrateMode_, s.bitrateMode);
    ApplyBitrateMode(s.bitrateMode);
    ShowRadioCode(channelMode_, s.channelMode);
    ShowRadioCode(sampleRateMode_, s.sampleRateMode);
    ApplySampleRateMode(s.sampleRateMode);
    ShowRadioCode(tagKind_, s.tagKind);
    quality_->setValue(s.quality);
}

void CEngineMp3GoGoDlg::SaveToRecord() {
    if (!settings_) return;
    auto& s = *settings_;
    s.use3DNow = TakeFlag(use3DNow_);
    s.useAltivec = TakeFlag(useAltivec_);
    s.useCMov = TakeFlag(useCMov_);
    s.useE3DNow = TakeFlag(useE3DNow_);
    s.useEMMX = TakeFlag(useEMMX_);
    s.useKNI = TakeFlag(useKNI_);
    s.lowpassFilter = TakeFlag(lowpassFilter_);
    s.useMMX = TakeFlag(useMMX_);
    s.psychoacoustics = TakeFlag(psychoacoustics_);
    s.useSSE2 = TakeFlag(useSSE2_);
    // Disabled lists are saved as shown, like enabled ones.
    TakeListChoice(bitrate_, s.bitrateIndex, s.bitrate, lists::kMp3Bitrates);
    TakeListChoice(vbrMaxBitrate_, s.vbrMaxBitrateIndex, s.vbrMaxBitrate, lists::kMp3Bitrates);
    TakeListChoice(vbrMinBitrate_, s.vbrMinBitrateIndex, s.vbrMinBitrate, lists::kMp3Bitrates);
    TakeListChoice(emphasis_, s.emphasisIndex, s.emphasis, lists::kGoGoEmphasis);
    TakeListChoice(resampleRate_, s.resampleRateIndex, s.resampleRate,
                   lists::kBladeGoGoSampleRates);
    TakeRadioCode(bitrateMode_, s.bitrateMode);
    TakeRadioCode(channelMode_, s.channelMode);
    TakeRadioCode(sampleRateMode_, s.sampleRateMode);
    TakeRadioCode(tagKind_, s.tagKind);
    s.quality = quality_->value();
}

}  // namespace vlk
