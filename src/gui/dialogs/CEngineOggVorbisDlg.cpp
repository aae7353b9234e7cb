// The Ogg Vorbis target's settings window: mode rules and the quality slider's table.
#include "dialogs/CEngineOggVorbisDlg.h"

#include <QSlider>
#include <algorithm>

namespace vlk {

CEngineOggVorbisDlg::CEngineOggVorbisDlg(QWidget* parent)
    : CSettingsDlgBase(170, tr("Ogg 类型 "), 171, 137, parent) {
    const QStringList bitrates = ListItems(lists::kOggBitrates);

    AddGroupBox(tr("比特率(Kbps)"), 5, 4, 161, 58);
    // The three modes exclude each other through ApplyBitrateMode, which every click runs.
    bitrateMode_ = AddRadioGroup();
    AddRadio(bitrateMode_, 1, 1106, QStringLiteral("VBR"), 11, 17, 42, 10);
    AddLabel(1113, tr("质量"), 56, 18, 22, 8);
    quality_ = AddSlider(1109, 80, 16, 78, 12);
    AddRadio(bitrateMode_, 2, 1107, QStringLiteral("ABR"), 11, 32, 42, 10);
    abrBitrate_ = AddList(1110, bitrates, 80, 31, 50, 12);
    AddLabel(1122, QStringLiteral("Kbps"), 134, 33, 24, 8);
    AddRadio(bitrateMode_, 3, 1108, tr("真实 VBR"), 11, 47, 64, 10);
    trueVbrBitrate_ = AddList(1111, bitrates, 80, 46, 50, 12);
    AddLabel(1123, QStringLiteral("Kbps"), 134, 48, 24, 8);
    connect(bitrateMode_, &QButtonGroup::idClicked, this, &CEngineOggVorbisDlg::ApplyBitrateMode);

    AddGroupBox(tr("频率 (Hz)"), 5, 66, 106, 44);
    sampleRateMode_ = AddRadioGroup();
    AddRadio(sampleRateMode_, 1, 1114, tr("来自源文件"), 11, 78, 62, 10);
    AddRadio(sampleRateMode_, 2, 1115, tr("重新采样"), 11, 93, 50, 10);
    resampleRate_ = AddList(1116, ListItems(lists::kOggResampleRates), 63, 92, 44, 12);
    connect(sampleRateMode_, &QButtonGroup::idClicked, this,
            &CEngineOggVorbisDlg::ApplySampleRateMode);

    AddGroupBox(tr("通道"), 115, 66, 51, 44);
    channels_ = AddRadioGroup();
    AddRadio(channels_, 1, 1118, tr("单声道"), 120, 78, 44, 10);
    AddRadio(channels_, 2, 1117, tr("立体声"), 120, 93, 44, 10);

    AddSaveCancel(1119, 1120, 85, 117);
}

void CEngineOggVorbisDlg::ApplyBitrateMode(int mode) {
    const bool known = mode >= 1 && mode <= 3;
    ShowRadioCode(bitrateMode_, mode);
    EnableControls({1109, 1113}, !known || mode == 1);
    EnableControls({1110, 1122}, !known || mode == 2);
    EnableControls({1111, 1123}, !known || mode == 3);
}

void CEngineOggVorbisDlg::ApplySampleRateMode(int mode) {
    EnableControls({1116}, mode != 1);
}

void CEngineOggVorbisDlg::LoadFromRecord() {
    if (!settings_) return;
    auto& s = *settings_;
    quality_->setValue(s.qualityPosition);
    ApplyBitrateMode(s.bitrateMode);
    ShowRadioCode(sampleRateMode_, s.sampleRateMode);
    ApplySampleRateMode(s.sampleRateMode);
    ShowRadioCode(channels_, s.channelCount);
    ShowListIndex(abrBitrate_, s.abrBitrateIndex);
    ShowListIndex(trueVbrBitrate_, s.trueVbrBitrateIndex);
    ShowListIndex(resampleRate_, s.resampleRateIndex);
}

void CEngineOggVorbisDlg::SaveToRecord() {
    if (!settings_) return;
    auto& s = *settings_;
    // The slider reaches positions 0..9 only: quality 1.0 down to 0.1, never the table's 0.0.
    s.qualityPosition = std::clamp(quality_->value(), 0, 9);
    s.quality = lists::kOggQualities[size_t(s.qualityPosition)];
    TakeRadioCode(bitrateMode_, s.bitrateMode);
    TakeRadioCode(sampleRateMode_, s.sampleRateMode);
    TakeRadioCode(channels_, s.channelCount);
    TakeListChoice(abrBitrate_, s.abrBitrateIndex, s.abrBitrate, lists::kOggBitrates);
    TakeListChoice(trueVbrBitrate_, s.trueVbrBitrateIndex, s.trueVbrBitrate, lists::kOggBitrates);
    TakeListChoice(resampleRate_, s.resampleRateIndex, s.resampleRate, lists::kOggResampleRates);
}

}  // namespace vlk
