// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV settings window: what it shows and what Save writes; the shared cases do the rest.
#include "dialogs/CEngineWavPcmDlg.h"

#include <QtTest>

#include "SettingsDlgSuite.h"

namespace vlk {

class CEngineWavPcmDlgTest : public test::SettingsDlgSuite {
    Q_OBJECT

  public:
    CEngineWavPcmDlgTest() : SettingsDlgSuite("wav") {}

  protected:
    void AddShowRows() const override;
    void AddSaveRows() const override;
};

// The part from its two codes.
QByteArray Wav(int channels, int width) {
    return test::Raw(WavPcmSettings{uint16_t(channels), uint16_t(width)});
}

void CEngineWavPcmDlgTest::AddShowRows() const {
    QTest::newRow("defaults: stereo, 16-bit")
        << Wav(2, 2)
        << QStringList{"1100: unchecked", "1101: checked", "1102: unchecked", "1103: checked"};
    QTest::newRow("mono, 8-bit") << Wav(1, 1)
                                 << QStringList{"1100: checked", "1101: unchecked", "1102: checked",
                                                "1103: unchecked"};
    QTest::newRow("codes outside the lists check nothing")
        << Wav(0, 7)
        << QStringList{"1100: unchecked", "1101: unchecked", "1102: unchecked", "1103: unchecked"};
}

void CEngineWavPcmDlgTest::AddSaveRows() const {
    QTest::newRow("unchanged") << Wav(2, 2) << QStringList{} << Wav(2, 2);
    QTest::newRow("mono, 8-bit") << Wav(2, 2) << QStringList{"1100", "1102"} << Wav(1, 1);
    QTest::newRow("stereo, 16-bit") << Wav(1, 1) << QStringList{"1101", "1103"} << Wav(2, 2);
    QTest::newRow("unchecked groups keep their codes") << Wav(0, 7) << QStringList{} << Wav(0, 7);
    QTest::newRow("only the chosen group changes") << Wav(0, 7) << QStringList{"1100"} << Wav(1, 7);
}

}  // namespace vlk

QTEST_MAIN(vlk::CEngineWavPcmDlgTest)
#include "CEngineWavPcmDlgTest.moc"
