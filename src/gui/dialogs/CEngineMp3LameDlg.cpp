// The LAME MP3 target's settings window: mode enabling, the VBR range and every field's control.
#include "dialogs/CEngineMp3LameDlg.h"

#include <QSlider>

namespace vlk {

CEngineMp3LameDlg::CEngineMp3LameDlg(QWidget* parent)
    : CSettingsDlgBase(132, tr("Mp3 Lame 类型"), 251, 164, parent) {
    const QStringList bitrates = ListItems(lists::kMp3Bitrates);

    AddGroupBox(tr("比特率(Kbps)"), 5, 4, 110, 154);
    bitrateMode_ = AddRadioGroup();
    AddRadio(bitrateMode_, 1, 1019, QStringLiteral("CBR"), 11, 17, 34, 10);
    cbrBitrate_ = AddList(1022, bitrates, 52, 16, 48, 12);
    AddRadio(bitrateMode_, 2, 1020, QStringLiteral("ABR"), 11, 33, 34, 10);
    abrBitrate_ = AddList(1023, bitrates, 52, 32, 48, 12);
    AddRadio(bitrateMode_, 3, 1021, QStringLiteral("VBR"), 11, 49, 34, 10);
    AddLabel(1049, tr("最小"), 22, 65, 26, 8);
    vbrMinBitrate_ = AddList(1024, bitrates, 52, 63, 48, 12);
    AddLabel(1050, tr("最大"), 22, 80, 26, 8);
    vbrMaxBitrate_ = AddList(1032, bitrates, 52, 78, 48, 12);
    AddLabel(1036, tr("质量"), 22, 95, 26, 8);
    vbrQuality_ = AddSlider(1026, 50, 93, 58, 12);
    AddLabel(1037, tr("方式"), 22, 110, 26, 8);
    vbrMethod_ = AddList(1027,
                         {tr("无"), tr("默认"), tr("原版"), tr("新建"), QStringLiteral("MTRH"),
                          QStringLiteral("ABR")},
                         52, 108, 48, 12);
    xingVbrHeader_ = AddCheckBox(1038, tr("Xing VBR 标题"), 22, 126, 90, 10);
    bitReservoir_ = AddCheckBox(1028, tr("位率储存"), 22, 140, 90, 10);
    CoupleVbrRange(vbrMinBitrate_, vbrMaxBitrate_);
    connect(bitrateMode_, &QButtonGroup::idClicked, this, &CEngineMp3LameDlg::ApplyBitrateMode);

    AddGroupBox(tr("通道"), 119, 4, 66, 54);
    channelMode_ = AddRadioGroup();
    AddRadio(channelMode_, 1, 1039, tr("单声道"), 125, 16, 58, 10);
    AddRadio(channelMode_, 2, 1040, tr("立体声"), 125, 28, 58, 10);
    AddRadio(channelMode_, 3, 1041, tr("环绕立体声"), 125, 40, 58, 10);

    AddGroupBox(tr("可用"), 189, 4, 57, 54);
    privateBit_ = AddCheckBox(1042, tr("指定位率"), 194, 15, 50, 10);
    originalBit_ = AddCheckBox(1043, tr("原始位率"), 194, 25, 50, 10);
    copyrightBit_ = AddCheckBox(1044, tr("版权位率"), 194, 35, 50, 10);
    crcBit_ = AddCheckBox(1045, tr("CRC 位率"), 194, 45, 50, 10);

    AddGroupBox(tr("频率 (Hz)"), 119, 61, 127, 37);
    sampleRateMode_ = AddRadioGroup();
    AddRadio(sampleRateMode_, 1, 1029, tr("来自源文件"), 125, 73, 62, 10);
    AddRadio(sampleRateMode_, 2, 1030, tr("重新采样"), 125, 85, 62, 10);
    resampleRate_ = AddList(1031, ListItems(lists::kLameResampleRates), 190, 84, 50, 12);
    connect(sampleRateMode_, &QButtonGroup::idClicked, this,
            &CEngineMp3LameDlg::ApplySampleRateMode);

    AddLabel(1046, tr("预置"), 125, 104, 24, 8);
    preset_ =
        AddList(1033,
                {tr("无"), tr("正常"), tr("低"), tr("高"), tr("声音"), QStringLiteral("R3mix"),
                 tr("电话线"), QStringLiteral("SW"), QStringLiteral("AM"), QStringLiteral("FM"),
                 QStringLiteral("Voice1"), tr("广播"), tr("录音"), QStringLiteral("HIFI"),
                 QStringLiteral("CD"), tr("录音室")},
                152, 102, 60, 12);

    AddGroupBox(QStringLiteral("MPEG"), 119, 116, 127, 26);
    mpegVersion_ = AddRadioGroup();
    AddRadio(mpegVersion_, 1, 1140, QStringLiteral("MPEG1"), 125, 128, 50, 10);
    AddRadio(mpegVersion_, 2, 1141, QStringLiteral("MPEG2"), 190, 128, 50, 10);

    AddSaveCancel(1034, 1035, 182, 146);
}

void CEngineMp3LameDlg::ApplyBitrateMode(int mode) {
    const bool known = mode >= 1 && mode <= 3;
    EnableControls({1022}, !known || mode == 1);
    EnableControls({1023}, !known || mode == 2);
    EnableControls({1024, 1032, 1049, 1050, 1026, 1036, 1027, 1037, 1038, 1028},
                   !known || mode == 3);
}

void CEngineMp3LameDlg::ApplySampleRateMode(int mode) {
    EnableControls({1031}, mode != 1);
}

void CEngineMp3LameDlg::LoadFromRecord() {
    if (!settings_) return;
    auto& s = *settings_;
    ShowFlag(bitReservoir_, s.bitReservoir);
    ShowFlag(copyrightBit_, s.copyrightBit);
    ShowFlag(crcBit_, s.crcBit);
    ShowFlag(originalBit_, s.originalBit);
    ShowFlag(privateBit_, s.privateBit);
    ShowFlag(xingVbrHeader_, s.xingVbrHeader);
    ShowListIndex(abrBitrate_, s.abrBitrateIndex);
    ShowListIndex(cbrBitrate_, s.cbrBitrateIndex);
    ShowListIndex(vbrMaxBitrate_, s.vbrMaxBitrateIndex);
    ShowListIndex(vbrMinBitrate_, s.vbrMinBitrateIndex);
    ShowListIndex(vbrMethod_, s.vbrMethodIndex);
    ShowListIndex(preset_, s.presetIndex);
    ShowListIndex(resampleRate_, s.resampleRateIndex);
    ShowRadioCode(mpegVersion_, s.mpegVersion);
    ShowRadioCode(bitrateMode_, s.bitrateMode);
    ApplyBitrateMode(s.bitrateMode);
    ShowRadioCode(channelMode_, s.channelMode);
    ShowRadioCode(sampleRateMode_, s.sampleRateMode);
    ApplySampleRateMode(s.sampleRateMode);
    vbrQuality_->setValue(s.vbrQuality);
}

void CEngineMp3LameDlg::SaveToRecord() {
    if (!settings_) return;
    auto& s = *settings_;
    // Controls of the modes not chosen are disabled but still saved as shown.
    s.bitReservoir = TakeFlag(bitReservoir_);
    s.copyrightBit = TakeFlag(copyrightBit_);
    s.crcBit = TakeFlag(crcBit_);
    s.originalBit = TakeFlag(originalBit_);
    s.privateBit = TakeFlag(privateBit_);
    s.xingVbrHeader = TakeFlag(xingVbrHeader_);
    TakeListChoice(abrBitrate_, s.abrBitrateIndex, s.abrBitrate, lists::kMp3Bitrates);
    TakeListChoice(cbrBitrate_, s.cbrBitrateIndex, s.cbrBitrate, lists::kMp3Bitrates);
    TakeListChoice(vbrMaxBitrate_, s.vbrMaxBitrateIndex, s.vbrMaxBitrate, lists::kMp3Bitrates);
    TakeListChoice(vbrMinBitrate_, s.vbrMinBitrateIndex, s.vbrMinBitrate, lists::kMp3Bitrates);
    TakeListChoice(vbrMethod_, s.vbrMethodIndex, s.vbrMethod, lists::kLameVbrMethods);
    TakeListChoice(preset_, s.presetIndex, s.preset, lists::kLamePresets);
    TakeListChoice(resampleRate_, s.resampleRateIndex, s.resampleRate, lists::kLameResampleRates);
    TakeRadioCode(mpegVersion_, s.mpegVersion);
    TakeRadioCode(bitrateMode_, s.bitrateMode);
    TakeRadioCode(channelMode_, s.channelMode);
    TakeRadioCode(sampleRateMode_, s.sampleRateMode);
    s.vbrQuality = vbrQuality_->value();
}

}  // namespace vlk
