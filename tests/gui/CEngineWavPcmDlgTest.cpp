// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV settings window: what it shows and what Save writes; the shared cases do the rest.
#include "dialogs/CEngineWavPcmDlg.h"

#include <QtTest>

#include "SettingsDlgSuite.h"
#include "support/CXTargetButton.h"

namespace vlk {

class CEngineWavPcmDlgTest : public test::SettingsDlgSuite {
    Q_OBJECT

  public:
    CEngineWavPcmDlgTest() : SettingsDlgSuite("wav") {}

  protected:
    void AddShowRows() const override;
    void AddSaveRows() const override;

  private slots:
    void sameAsTheSourceIsKeptInTheConfFile();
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

// "Same as the source" is a flag of vlk.conf beside the stored code, which it leaves alone; the
// window offers it only when it has the conf file to keep it in.
void CEngineWavPcmDlgTest::sameAsTheSourceIsKeptInTheConfFile() {
    test::Fixture f(Window());
    QVERIFY(test::Open(*f.dialog));
    QVERIFY(!test::Control(f.dialog.get(), 1107)->isVisible());
    f.dialog->close();

    ConfFile conf;
    f.dialog->SetLayoutConf(&conf);
    QVERIFY(test::Open(*f.dialog));
    QVERIFY(test::Control(f.dialog.get(), 1107)->isVisible());
    test::Apply(f.dialog.get(), {"1107", "1100"});
    f.dialog->SaveButton()->click();
    QCOMPARE(conf.Get("wav.source_bits").value_or(""), std::string("1"));
    QCOMPARE(conf.Get("wav.source_channels").value_or(""), std::string("0"));
    QCOMPARE(f.record.wavPcm.bytesPerSample, uint16_t(2));
    QCOMPARE(f.record.wavPcm.channelCount, uint16_t(1));

    QVERIFY(test::Open(*f.dialog));
    QCOMPARE(test::Shown(f.dialog.get(), {1103, 1107}),
             (QStringList{"1103: unchecked", "1107: checked"}));
    test::Apply(f.dialog.get(), {"1102"});
    f.dialog->SaveButton()->click();
    QCOMPARE(conf.Get("wav.source_bits").value_or(""), std::string("0"));
    QCOMPARE(f.record.wavPcm.bytesPerSample, uint16_t(1));
}

}  // namespace vlk

QTEST_MAIN(vlk::CEngineWavPcmDlgTest)
#include "CEngineWavPcmDlgTest.moc"
