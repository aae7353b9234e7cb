// SPDX-License-Identifier: GPL-3.0-or-later
// The settings windows' table and the cases they share.
#include "SettingsDlgSuite.h"

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>
#include <cstdio>
#include <type_traits>

#include "dialogs/CEngineApeMonkeyDlg.h"
#include "dialogs/CEngineMp3BladeDlg.h"
#include "dialogs/CEngineMp3GoGoDlg.h"
#include "dialogs/CEngineMp3LameDlg.h"
#include "dialogs/CEngineOggVorbisDlg.h"
#include "dialogs/CEngineWavPcmDlg.h"
#include "dialogs/CGeneralSettingsDlg.h"
#include "support/CXTargetButton.h"

namespace vlk::test {
namespace {

// Completes a row with the window class and the part of the record it edits.
template <class Dialog, auto Member>
SettingsWindow Row(SettingsWindow row) {
    using Part = std::remove_cvref_t<decltype(std::declval<ConverterSettings&>().*Member)>;
    // The dialog keeps a pointer to the record. Fixture declares the record before the dialog, so
    // the record is built first and destroyed last.
    row.make = [](ConverterSettings& record) -> std::unique_ptr<CSettingsDlgBase> {
        auto dialog = std::make_unique<Dialog>();
        dialog->SetSettings(&record);
        return dialog;
    };
    // The part is the member's raw bytes. setPart turns bytes of the same layout back into that
    // member type.
    row.part = [](const ConverterSettings& record) { return Raw(record.*Member); };
    row.setPart = [](ConverterSettings& record, const QByteArray& raw) {
        record.*Member = FromRaw<Part>(raw);
    };
    return row;
}

// The general window also edits the record's files-at-once and tag option bytes, which sit
// outside its sub-record: its part is the sub-record followed by those two bytes.
SettingsWindow GeneralRow(SettingsWindow row) {
    // Built like Row's window, but with its own byte layout for the part.
    row.make = [](ConverterSettings& record) -> std::unique_ptr<CSettingsDlgBase> {
        auto dialog = std::make_unique<CGeneralSettingsDlg>();
        dialog->SetSettings(&record);
        return dialog;
    };
    row.part = [](const ConverterSettings& record) {
        // Layout: sizeof(GeneralOptions) bytes, then filesAtOnce, then tagOptions. The row's
        // previous value is built the same way.
        return Raw(record.general) + QByteArray(1, char(record.filesAtOnce)) +
               QByteArray(1, char(record.tagOptions));
    };
    row.setPart = [](ConverterSettings& record, const QByteArray& raw) {
        record.general = FromRaw<GeneralOptions>(raw);
        const auto at = qsizetype(sizeof(GeneralOptions));
        // Missing trailing bytes read as 0. A raw of exactly sizeof(GeneralOptions) bytes sets
        // both fields to 0.
        record.filesAtOnce = raw.size() > at ? uint8_t(raw.at(at)) : 0;
        record.tagOptions = raw.size() > at + 1 ? uint8_t(raw.at(at + 1)) : 0;
    };
    return row;
}

// Built once by SettingsWindows(). Fields a row leaves out keep the struct's defaults, so non-MP3
// rows have vbrMinimum 0 and an empty vbrMode.
QList<SettingsWindow> MakeSettingsWindows() {
    const ConverterSettings defaults = DefaultSettings();
    // The general row's earlier opening uses defaults with the location, existing-file policy,
    // after-conversion action and folder all changed, so the shows case can see leftovers.
    GeneralOptions otherGeneral = defaults.general;
    otherGeneral.outputLocation = OutputLocation::OutputFolder;
    otherGeneral.existingFilePolicy = ExistingFilePolicy::Skip;
    otherGeneral.afterConversion = AfterConversion::DeleteSource;
    SetOutputFolder(otherGeneral, "/tmp/");
    return {
        Row<CEngineWavPcmDlg, &ConverterSettings::wavPcm>({
            .name = "wav",
            .templateId = 142,
            .caption = "Wave 类型",
            .units = {162, 92},
            .saveId = 1104,
            .cancelId = 1105,
            .fields = {1100, 1101, 1102, 1103},
            .previous = Raw(WavPcmSettings{1, 1}),
            .changes = {"1100", "1102"},
            .enterSaves = 1100,
        }),
        Row<CEngineApeMonkeyDlg, &ConverterSettings::apeMonkey>({
            .name = "ape",
            .templateId = 172,
            .caption = "Ape 类型",
            .units = {161, 108},
            .saveId = 1130,
            .cancelId = 1131,
            .fields = {1124, 1126, 1127, 1128, 1129},
            .previous = Raw(ApeMonkeySettings{0, 1000, {1, 1}}),
            .changes = {"1124=疯狂", "1126", "1128"},
            .enterSaves = 1126,
        }),
        Row<CEngineMp3BladeDlg, &ConverterSettings::mp3Blade>({
            .name = "blade",
            .templateId = 130,
            .caption = "Mp3 Blade 类型",
            .units = {148, 127},
            .saveId = 1016,
            .cancelId = 1017,
            .fields = {1008, 1009, 1010, 1011, 1012, 1018, 1013, 1014, 1015},
            .previous = Raw(Mp3BladeSettings{0, 0, 0, 0, 0, 0, 32, 32000, 1}),
            .changes = {"1009=32", "1008=32000", "1010", "1014"},
            .enterSaves = 1010,
        }),
        Row<CEngineMp3LameDlg, &ConverterSettings::mp3Lame>({
            .name = "lame",
            .templateId = 132,
            .caption = "Mp3 Lame 类型",
            .units = {251, 164},
            .saveId = 1034,
            .cancelId = 1035,
            .fields = {1019, 1022, 1020, 1023, 1021, 1024, 1049, 1032, 1050, 1026,
                       1036, 1027, 1037, 1038, 1028, 1039, 1040, 1041, 1042, 1043,
                       1044, 1045, 1029, 1030, 1031, 1033, 1140, 1141},
            // ABR: its list enabled, the others disabled.
            .previous = Changed(defaults.mp3Lame, [](auto& s) { s.bitrateMode = 2; }),
            .changes = {"1021", "1024=32", "1026=5", "1033=CD", "1041", "1140", "1030"},
            .enterSaves = 1039,
            .vbrMinimum = 1024,
            .vbrMaximum = 1032,
            .vbrMode = {"1021"},
        }),
        Row<CEngineMp3GoGoDlg, &ConverterSettings::mp3GoGo>({
            .name = "gogo",
            .templateId = 134,
            .caption = "Mp3 GoGo 类型",
            .units = {282, 156},
            .saveId = 1079,
            .cancelId = 1080,
            .fields = {1098, 1063, 1064, 1065, 1066, 1068, 1067, 1069, 1055, 1056,
                       1057, 1058, 1059, 1062, 1060, 1061, 1070, 1071, 1072, 1053,
                       1054, 1073, 1052, 1074, 1075, 1076, 1077, 1051},
            // VBR with the source's rate: the bitrate and resample lists disabled.
            .previous = Changed(defaults.mp3GoGo, [](auto& s) { s.bitrateMode = 3; }),
            .changes = {"1064", "1067=256", "1055", "1072", "1053", "1075", "1077=3", "1051=CCITT"},
            .enterSaves = 1055,
            .vbrMinimum = 1066,
            .vbrMaximum = 1067,
            .vbrMode = {"1064"},
        }),
        Row<CEngineOggVorbisDlg, &ConverterSettings::oggVorbis>({
            .name = "ogg",
            .templateId = 170,
            // The caption ends with a blank.
            .caption = "Ogg 类型",
            .units = {171, 137},
            .saveId = 1119,
            .cancelId = 1120,
            .fields = {1106, 1109, 1113, 1107, 1110, 1122, 1108, 1111, 1123, 1114, 1115, 1116, 1118,
                       1117},
            // ABR: the quality slider and the true VBR list disabled.
            .previous = Changed(defaults.oggVorbis, [](auto& s) { s.bitrateMode = 2; }),
            .changes = {"1109=end", "1108", "1111=500", "1115", "1116=8000", "1118"},
            .enterSaves = 1118,
        }),
        GeneralRow({
            .name = "general",
            .templateId = 141,
            .caption = "常规设置",
            .units = {226, 250},
            .saveId = 1093,
            .cancelId = 1094,
            .fields = {1088, 1089, 1084, 1085, 1086, 1092, 1091, 1087, 1142, 1143},
            .previous =
                Raw(otherGeneral) + QByteArray(1, char(5)) + QByteArray(1, char(kTagOptionNoTags)),
            .changes = {"1089", "1086", "1091", "1142=2", "1143"},
            .enterSaves = 1086,
        }),
    };
}

}  // namespace

// A static local: built on first use and kept for the program's life, because each suite's window_
// is a reference into this list.
const QList<SettingsWindow>& SettingsWindows() {
    static const QList<SettingsWindow> windows = MakeSettingsWindows();
    return windows;
}

namespace {

// Linear search by name. A name with no row prints to stderr and aborts, so no suite starts
// without a row.
const SettingsWindow& FindWindow(const QString& name) {
    for (const SettingsWindow& window : SettingsWindows()) {
        if (window.name == name) return window;
    }
    std::fprintf(stderr, "no settings window named %s\n", qPrintable(name));
    std::abort();
}

}  // namespace

// window_ refers into the static list from SettingsWindows(), so it stays valid for the suite's
// lifetime.
SettingsDlgSuite::SettingsDlgSuite(const QString& windowName) : window_(FindWindow(windowName)) {}

// Checks the frame and the button keys: template id, caption, modality, always-on-top, size,
// layout, and the Save and Cancel ids and mnemonic captions.
void SettingsDlgSuite::frameAndKeys() {
    Fixture f(window_);
    CSettingsDlgBase& dialog = *f.dialog;
    QVERIFY(Open(dialog));
    QCOMPARE(dialog.objectName(), QString::number(window_.templateId));
    QCOMPARE(dialog.windowTitle(), window_.caption);
    QVERIFY(dialog.isModal());
    QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    // The expected pixel size comes from the row's dialog units, converted with the dialog's own
    // font.
    QCOMPARE(dialog.size(),
             DialogUnits(dialog.font()).Size(window_.units.width(), window_.units.height()));
    // An empty list means no control leaves the window, overlaps another, or sticks out of its
    // frame.
    QCOMPARE(LayoutFaults(&dialog), QStringList());
    QCOMPARE(dialog.SaveButton()->objectName(), QString::number(window_.saveId));
    QCOMPARE(dialog.SaveButton()->text(), QStringLiteral("保存(&S)"));
    QCOMPARE(dialog.CancelButton()->objectName(), QString::number(window_.cancelId));
    QCOMPARE(dialog.CancelButton()->text(), QStringLiteral("取消(&C)"));
    // Icon at the left of the caption; Save is drawn as the default button (Enter presses it),
    // and no button becomes the default by taking the focus.
    for (CXTargetButton* button : {dialog.SaveButton(), dialog.CancelButton()}) {
        QVERIFY(!button->IconRect().isEmpty());
        QVERIFY(button->IconRect().right() < button->TextRect().left());
        // autoDefault off means focusing Cancel does not make it the default, so Enter keeps
        // pressing Save.
        QVERIFY(!button->autoDefault());
    }
    QVERIFY(dialog.SaveButton()->isDefault());
    QVERIFY(!dialog.CancelButton()->isDefault());
}

// The columns are fixed here. Each window's suite adds the rows.
void SettingsDlgSuite::shows_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("shown");
    AddShowRows();
}

// The same dialog object opens twice: first with the row's previous part, then with the stored
// one. The second opening must show only the stored state.
void SettingsDlgSuite::shows() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, shown);
    Fixture f(window_);
    // The window object outlives its openings: an earlier one in another state (other mode,
    // checked buttons, chosen items) must leave nothing behind.
    window_.setPart(f.record, window_.previous);
    QVERIFY(Open(*f.dialog));
    // Closed without saving before the record changes under it.
    f.dialog->reject();
    window_.setPart(f.record, stored);
    QVERIFY(Open(*f.dialog));
    QCOMPARE(Shown(f.dialog.get(), window_.fields), shown);
}

// Columns for the save rows that each window's suite supplies.
void SettingsDlgSuite::save_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("saved");
    AddSaveRows();
}

// The part is written into the fixture's record, opened, changed by the steps and saved with the
// mouse. The part must then equal the saved bytes.
void SettingsDlgSuite::save() {
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, saved);
    Fixture f(window_);
    window_.setPart(f.record, stored);
    QVERIFY(Open(*f.dialog));
    Apply(f.dialog.get(), steps);
    QTest::mouseClick(f.dialog->SaveButton(), Qt::LeftButton);
    // Save must close the window with an Accepted result.
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
    // Compared as spaced hex, so a failure points at the differing byte.
    QCOMPARE(window_.part(f.record).toHex(' '), saved.toHex(' '));
    // Nothing outside the window's part is written.
    window_.setPart(f.record, window_.part(DefaultSettings()));
    QCOMPARE(Bytes(f.record), Bytes(DefaultSettings()));
}

// focus matters only for "enter". The other ways pass 0, which CloseWithoutSave ignores.
void SettingsDlgSuite::closingWithoutSave_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("focus");
    QTest::newRow("Cancel") << "cancel" << 0;
    QTest::newRow("Esc") << "esc" << 0;
    QTest::newRow("close box") << "close" << 0;
    QTest::newRow("Enter on Cancel") << "enter" << window_.cancelId;
}

// Changes are applied and must visibly change the window, then it is closed another way. The
// record must keep its bytes and the next opening must show the first state.
void SettingsDlgSuite::closingWithoutSave() {
    QFETCH(QString, way);
    QFETCH(int, focus);
    Fixture f(window_);
    const ConverterSettings before = f.record;
    QVERIFY(Open(*f.dialog));
    const QStringList opened = Shown(f.dialog.get(), window_.fields);
    Apply(f.dialog.get(), window_.changes);
    // Without this check an inert change list would let the case pass with nothing abandoned.
    QVERIFY(Shown(f.dialog.get(), window_.fields) != opened);
    CloseWithoutSave(*f.dialog, window_.cancelId, way, focus);
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
    QCOMPARE(Bytes(f.record), Bytes(before));
    // The abandoned changes are gone at the next opening.
    QVERIFY(Open(*f.dialog));
    QCOMPARE(Shown(f.dialog.get(), window_.fields), opened);
}

// The record saved by a mouse click on Save is the reference. Enter on Save, and Enter on the
// row's enterSaves control, must each write the same bytes from a fresh fixture.
void SettingsDlgSuite::enterOnSaveSaves() {
    Fixture clicked(window_);
    QVERIFY(Open(*clicked.dialog));
    Apply(clicked.dialog.get(), window_.changes);
    QTest::mouseClick(clicked.dialog->SaveButton(), Qt::LeftButton);
    // Guards against changes that leave the part at its defaults, which would make the comparisons
    // below pass trivially.
    QVERIFY(window_.part(clicked.record) != window_.part(DefaultSettings()));

    // Enter on Save, and Enter on a control that is no push button (a list just changed with
    // the arrow keys): both save what the window shows.
    for (const int focus : {window_.saveId, window_.enterSaves}) {
        Fixture entered(window_);
        QVERIFY(Open(*entered.dialog));
        Apply(entered.dialog.get(), window_.changes);
        // QVERIFY2 names the id that has no control.
        auto* control = entered.dialog->findChild<QWidget*>(QString::number(focus));
        QVERIFY2(control, qPrintable(QString::number(focus)));
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        QVERIFY(!entered.dialog->isVisible());
        QCOMPARE(entered.dialog->result(), int(QDialog::Accepted));
        QCOMPARE(Bytes(entered.record), Bytes(clicked.record));
    }
}

// What the window shows after the changes must come back, unchanged, at the next opening after
// Save.
void SettingsDlgSuite::savedChangesShowAgain() {
    Fixture f(window_);
    QVERIFY(Open(*f.dialog));
    Apply(f.dialog.get(), window_.changes);
    const QStringList changed = Shown(f.dialog.get(), window_.fields);
    QTest::mouseClick(f.dialog->SaveButton(), Qt::LeftButton);
    QVERIFY(Open(*f.dialog));
    QCOMPARE(Shown(f.dialog.get(), window_.fields), changed);
}

void SettingsDlgSuite::controlsAreNamedForScreenReaders() {
    // A list, slider or text field is read out by a name (its label's, or the choice's that
    // leads to it), not by its current value; the window's push buttons have an Alt key; a
    // choice inside a frame is the frame's child, so the group is read with it.
    Fixture f(window_);
    QVERIFY(Open(*f.dialog));
    QStringList faults;
    // findChildren searches recursively, so controls inside group boxes are checked too.
    for (QWidget* control : f.dialog->findChildren<QWidget*>()) {
        // An editable list's own line is read as part of the list.
        const bool named = qobject_cast<QComboBox*>(control) || qobject_cast<QSlider*>(control) ||
                           (qobject_cast<QLineEdit*>(control) &&
                            !qobject_cast<QComboBox*>(control->parentWidget()));
        if (named) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
            if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
                faults.append(control->objectName() + QStringLiteral(": no name"));
        }
        if (auto* push = qobject_cast<QPushButton*>(control)) {
            if (!push->text().contains(QLatin1Char('&')))
                faults.append(push->objectName() + QStringLiteral(": no Alt key"));
        }
        if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            // The radio button's rectangle in dialog coordinates, compared with each group box's
            // rectangle in the same coordinates.
            const QRect area(radio->mapTo(f.dialog.get(), QPoint()), radio->size());
            for (QGroupBox* box : f.dialog->findChildren<QGroupBox*>()) {
                const QRect frame(box->mapTo(f.dialog.get(), QPoint()), box->size());
                // A frame that wholly covers the radio button must be its ancestor. Otherwise a
                // screen reader would not read the button with that group.
                if (frame.contains(area) && !box->isAncestorOf(radio))
                    faults.append(radio->objectName() + QStringLiteral(": outside its frame"));
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The first row chooses minimum 128 and then maximum 64, so the maximum returns to 128. The second
// chooses maximum 160 and then minimum 256, so the minimum returns to 160.
void Mp3SettingsDlgSuite::vbrRange_data() {
    QTest::addColumn<bool>("maximumFirst");
    QTest::addColumn<int>("firstChoice");
    QTest::addColumn<int>("secondChoice");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::newRow("maximum below the minimum turns back") << false << 128 << 64 << 128 << 128;
    QTest::newRow("minimum above the maximum turns back") << true << 160 << 256 << 160 << 160;
    QTest::newRow("equal bitrates are allowed") << true << 224 << 224 << 224 << 224;
    QTest::newRow("an ordered choice stays") << false << 32 << 192 << 32 << 192;
}

void Mp3SettingsDlgSuite::vbrRange() {
    QFETCH(bool, maximumFirst);
    QFETCH(int, firstChoice);
    QFETCH(int, secondChoice);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    const SettingsWindow& window = Window();
    // The list chosen first gets firstChoice. The other list's later choice is the one the window
    // must correct.
    const int first = maximumFirst ? window.vbrMaximum : window.vbrMinimum;
    const int second = maximumFirst ? window.vbrMinimum : window.vbrMaximum;
    Fixture f(window);
    QVERIFY(Open(*f.dialog));
    // The VBR mode steps come first, so the two bitrate lists are in use when they are chosen.
    Apply(f.dialog.get(), window.vbrMode);
    Apply(f.dialog.get(), {QStringLiteral("%1=%2").arg(first).arg(firstChoice),
                           QStringLiteral("%1=%2").arg(second).arg(secondChoice)});
    // Expected form: "<minimum id>: <bitrate>", "<maximum id>: <bitrate>".
    QCOMPARE(Shown(f.dialog.get(), {window.vbrMinimum, window.vbrMaximum}),
             (QStringList{QStringLiteral("%1: %2").arg(window.vbrMinimum).arg(minimum),
                          QStringLiteral("%1: %2").arg(window.vbrMaximum).arg(maximum)}));
}

}  // namespace vlk::test
