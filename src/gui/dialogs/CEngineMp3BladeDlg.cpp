// SPDX-License-Identifier: GPL-3.0-or-later
// The Blade MP3 target's settings window: no control depends on another, each shows an option.
#include "dialogs/CEngineMp3BladeDlg.h"

namespace vlk {

CEngineMp3BladeDlg::CEngineMp3BladeDlg(QWidget* parent)
    : CSettingsDlgBase(130, tr("Mp3 Blade 类型"), 148, 127, parent) {
    AddLabel(0, tr("频率 (Hz)"), 7, 7, 62, 8);
    // The entries come from OptionItems under the same key the list is bound to. The bitrate list
    // below does the same with its own key.
    Bind(AddList(1008, OptionItems("blade.sample_rate"), 7, 17, 62, 12), "blade.sample_rate");
    AddLabel(0, tr("比特率 (Kbps)"), 75, 7, 66, 8);
    Bind(AddList(1009, OptionItems("blade.bitrate"), 75, 17, 66, 12), "blade.bitrate");

    AddGroupBox(tr("通道"), 5, 36, 62, 58);
    // Codes 1 to 3 are the stored values for mono, stereo and dual channel.
    QButtonGroup* channels = Bind(AddRadioGroup(), "blade.channel_mode");
    AddRadio(channels, 1, 1010, tr("单声道"), 11, 49, 52, 10);
    AddRadio(channels, 2, 1011, tr("立体声"), 11, 62, 52, 10);
    AddRadio(channels, 3, 1012, tr("双声道"), 11, 75, 52, 10);

    AddGroupBox(tr("可用"), 71, 36, 72, 58);
    // Each check box has its own key, so the four flags are stored apart.
    Bind(AddCheckBox(1018, tr("指定位率"), 77, 47, 62, 10), "blade.private");
    Bind(AddCheckBox(1013, tr("原始位率"), 77, 58, 62, 10), "blade.original");
    Bind(AddCheckBox(1014, tr("版权位率"), 77, 69, 62, 10), "blade.copyright");
    Bind(AddCheckBox(1015, tr("CRC 位率"), 77, 80, 62, 10), "blade.crc");

    // With no control depending on another, there is no LoadFromRecord override to keep anything
    // in step.
    AddSaveCancel(1016, 1017, 74, 104);
}

}  // namespace vlk
