// The Blade MP3 target's settings window: no control depends on another.
#include "dialogs/CEngineMp3BladeDlg.h"

namespace vlk {

CEngineMp3BladeDlg::CEngineMp3BladeDlg(QWidget* parent)
    : CSettingsDlgBase(130, tr("Mp3 Blade 类型"), 148, 127, parent) {
    AddLabel(0, tr("频率 (Hz)"), 7, 7, 62, 8);
    sampleRate_ = AddList(1008, ListItems(lists::kBladeGoGoSampleRates), 7, 17, 62, 12);
    AddLabel(0, tr("比特率 (Kbps)"), 75, 7, 66, 8);
    bitrate_ = AddList(1009, ListItems(lists::kBladeBitrates), 75, 17, 66, 12);

    AddGroupBox(tr("通道"), 5, 36, 62, 58);
    channels_ = AddRadioGroup();
    AddRadio(channels_, 1, 1010, tr("单声道"), 11, 49, 52, 10);
    AddRadio(channels_, 2, 1011, tr("立体声"), 11, 62, 52, 10);
    AddRadio(channels_, 3, 1012, tr("双声道"), 11, 75, 52, 10);

    AddGroupBox(tr("可用"), 71, 36, 72, 58);
    privateBit_ = AddCheckBox(1018, tr("指定位率"), 77, 47, 62, 10);
    originalBit_ = AddCheckBox(1013, tr("原始位率"), 77, 58, 62, 10);
    copyrightBit_ = AddCheckBox(1014, tr("版权位率"), 77, 69, 62, 10);
    crcBit_ = AddCheckBox(1015, tr("CRC 位率"), 77, 80, 62, 10);

    AddSaveCancel(1016, 1017, 74, 104);
}

void CEngineMp3BladeDlg::LoadFromRecord() {
    if (!settings_) return;
    ShowFlag(copyrightBit_, settings_->copyrightBit);
    ShowFlag(crcBit_, settings_->crcBit);
    ShowFlag(originalBit_, settings_->originalBit);
    ShowFlag(privateBit_, settings_->privateBit);
    ShowListIndex(bitrate_, settings_->bitrateIndex);
    ShowListIndex(sampleRate_, settings_->sampleRateIndex);
    ShowRadioCode(channels_, settings_->channelMode);
}

void CEngineMp3BladeDlg::SaveToRecord() {
    if (!settings_) return;
    settings_->copyrightBit = TakeFlag(copyrightBit_);
    settings_->crcBit = TakeFlag(crcBit_);
    settings_->originalBit = TakeFlag(originalBit_);
    settings_->privateBit = TakeFlag(privateBit_);
    TakeListChoice(bitrate_, settings_->bitrateIndex, settings_->bitrate, lists::kBladeBitrates);
    TakeListChoice(sampleRate_, settings_->sampleRateIndex, settings_->sampleRate,
                   lists::kBladeGoGoSampleRates);
    TakeRadioCode(channels_, settings_->channelMode);
}

}  // namespace vlk
