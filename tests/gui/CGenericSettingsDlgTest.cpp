// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window made from the option table: a line per option of its section, showing the
// stored values, writing the record (or vlk.conf) on Save only.
#include "dialogs/CGenericSettingsDlg.h"

#include <QComboBox>
#include <QSpinBox>
#include <QtTest>

#include "support/CXTargetButton.h"

namespace vlk {

// Builds CGenericSettingsDlg for one section at a time and finds its controls by accessible name.
// It checks that values are read when the window is shown and written only by Save, to the record
// or to the ConfFile.
class CGenericSettingsDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void showsAndSavesTheRecordsOptions();
    void editsConfOptionsInTheConfFile();
    void newerTargetsShowWordsAndSaveValues();
};

namespace {

// Returns the first child of the given type whose accessible name equals the text exactly, or
// nullptr if there is none. For that reason the tests check the results before using them.
template <class Control>
Control* Named(QWidget& window, const char* accessibleName) {
    for (Control* c : window.findChildren<Control*>()) {
        if (c->accessibleName() == QString::fromUtf8(accessibleName)) return c;
    }
    return nullptr;
}

}  // namespace

void CGenericSettingsDlgTest::showsAndSavesTheRecordsOptions() {
    ConverterSettings record = DefaultSettings();
    record.mp3Lame.vbrQuality = 4;
    CGenericSettingsDlg dlg("lame", QStringLiteral("Lame"));
    dlg.SetSettings(&record);
    dlg.show();
    auto* bitrate = Named<QComboBox>(dlg, "constant bitrate (CBR)");
    auto* mode = Named<QComboBox>(dlg, "bitrate mode");
    auto* quality = Named<QSpinBox>(dlg, "VBR quality, 0 (best) to 9");
    auto* crc = Named<QCheckBox>(dlg, "CRC protection");
    QVERIFY(bitrate && mode && quality && crc);
    QCOMPARE(bitrate->currentText(), QStringLiteral("128"));
    QCOMPARE(mode->currentText(), QStringLiteral("cbr"));
    QCOMPARE(quality->value(), 4);
    QVERIFY(crc->isChecked());

    bitrate->setCurrentIndex(bitrate->findText(QStringLiteral("192")));
    mode->setCurrentIndex(mode->findText(QStringLiteral("vbr")));
    quality->setValue(2);
    crc->setChecked(false);
    // The snapshot is taken after the edits but before Cancel. The edits live only in the widgets,
    // so a record equal to it afterwards means Cancel wrote nothing.
    const ConverterSettings before = record;
    dlg.CancelButton()->click();
    QVERIFY(EncodeSettings(record) == EncodeSettings(before));

    // Showing the window again reads the record anew, so the unsaved edits are gone.
    dlg.show();
    QCOMPARE(bitrate->currentText(), QStringLiteral("128"));  // shown anew from the record
    bitrate->setCurrentIndex(bitrate->findText(QStringLiteral("192")));
    mode->setCurrentIndex(mode->findText(QStringLiteral("vbr")));
    quality->setValue(2);
    crc->setChecked(false);
    dlg.SaveButton()->click();
    QCOMPARE(record.mp3Lame.cbrBitrate, 192);
    // Save writes both the bitrate value and its index into kMp3Bitrates, and the two must agree.
    QCOMPARE(lists::kMp3Bitrates[size_t(record.mp3Lame.cbrBitrateIndex)], 192);
    // Choosing "vbr" stores bitrateMode 3.
    QCOMPARE(record.mp3Lame.bitrateMode, 3);
    QCOMPARE(record.mp3Lame.vbrQuality, 2);
    QCOMPARE(record.mp3Lame.crcBit, 0);
    // Nothing outside the window's options moved.
    ConverterSettings others = record;
    others.mp3Lame = before.mp3Lame;
    QVERIFY(EncodeSettings(others) == EncodeSettings(before));
}

void CGenericSettingsDlgTest::editsConfOptionsInTheConfFile() {
    ConverterSettings record = DefaultSettings();
    ConfFile conf;
    // The "cli" section's options live in the conf, so after Save the record still equals the
    // defaults.
    CGenericSettingsDlg dlg("cli", QStringLiteral("Command line"));
    dlg.SetSettings(&record);
    dlg.SetConf(&conf);
    dlg.show();
    auto* lang = Named<QComboBox>(dlg, "the language of vlkconvert's row states");
    QVERIFY(lang);
    QCOMPARE(lang->currentText(), QStringLiteral("zh"));
    lang->setCurrentIndex(lang->findText(QStringLiteral("en")));
    dlg.SaveButton()->click();
    QCOMPARE(conf.Get("cli.lang").value_or(""), std::string("en"));
    QVERIFY(EncodeSettings(record) == EncodeSettings(DefaultSettings()));
}

// The newer targets' windows speak the interface's language: their options and values have
// words of their own, while what is saved is still the value the option takes.
void CGenericSettingsDlgTest::newerTargetsShowWordsAndSaveValues() {
    ConverterSettings record = DefaultSettings();
    ConfFile conf;
    CGenericSettingsDlg dlg("opus", QStringLiteral("Opus"));
    dlg.SetSettings(&record);
    dlg.SetConf(&conf);
    dlg.show();
    // Controls are looked up by names in the interface's language, not by option keys.
    auto* mode = Named<QComboBox>(dlg, "比特率模式");
    auto* channels = Named<QComboBox>(dlg, "声道");
    QVERIFY(mode && channels);
    QCOMPARE(mode->currentText(), QStringLiteral("可变比特率 (VBR)"));
    QCOMPARE(channels->currentText(), QStringLiteral("与源文件相同"));
    // Each entry carries the option's value as item data and a word as its text, so findData("1")
    // finds the entry shown as a word.
    QCOMPARE(channels->itemText(channels->findData(QStringLiteral("1"))), QStringLiteral("单声道"));
    // Choosing by data, not text, is what makes Save write "cbr" and "2".
    mode->setCurrentIndex(mode->findData(QStringLiteral("cbr")));
    channels->setCurrentIndex(channels->findData(QStringLiteral("2")));
    dlg.SaveButton()->click();
    QCOMPARE(conf.Get("opus.mode").value_or(""), std::string("cbr"));
    QCOMPARE(conf.Get("opus.channels").value_or(""), std::string("2"));
    // Showing the window again turns the saved "cbr" back into its word.
    dlg.show();
    QCOMPARE(mode->currentText(), QStringLiteral("固定比特率 (CBR)"));
}

}  // namespace vlk

QTEST_MAIN(vlk::CGenericSettingsDlgTest)
#include "CGenericSettingsDlgTest.moc"
