// SPDX-License-Identifier: GPL-3.0-or-later
// Every settings window opened from the main window: changes survive a restart, defaults reach it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

#include "GuiTestSupport.h"
#include "SettingsDlgTestSupport.h"
#include "app/CConverterDlg.h"
#include "dialogs/CSettingsDlgBase.h"
#include "support/CFolderBrowserDlg.h"
#include "support/CXTargetButton.h"
#include "support/TestSupport.h"

namespace vlk {

// Three cases that drive a real CConverterDlg. Each holds a test::CurrentDirectoryGuard and then
// moves the working directory into its own temporary folder.
class SettingsDialogsRoundTripTest : public QObject {
    Q_OBJECT

  private slots:
    // Saves changes in every target's window and in the general window. Checks the file on disk,
    // then checks what a second main window shows, then what RestoreDefaults leaves.
    void changesSurviveRestart();
    // Toggles the tags switch through the general window and compares the settings file with a
    // reference written from DefaultSettings().
    void keepTagsSwitchOnDisk();
    // With target 0 checked, the adjust command must open no settings window at all.
    void noTargetCheckedOpensNothing();
};

namespace {

// One target of the main window: the code given to CheckTarget and the objectName its settings
// window must have.
struct TargetCase {
    int code;
    QString templateId;
    // User steps for test::Apply: "id" clicks a control, "id=value" chooses a list item or slider
    // value.
    QStringList steps;
    // Controls read back by test::Shown. The list can differ from the steps: target 3 clicks 1030
    // but never reads it.
    QList<int> ids;
    // What those controls show after a restart, in the "id: state" form of test::Shown.
    QStringList shown;
    // The same controls with the default settings.
    QStringList defaults;
};

// One change or more in every target's window, and how the window shows them afterwards.
QList<TargetCase> TargetCases() {
    // Each list of expected strings pairs with ids by position. Target 4 shows the effect of a
    // click on a default: 1015 starts checked, so the step "1015" leaves it unchecked.
    return {
        {1,
         "142",
         {"1100", "1102"},
         {1100, 1102},
         {"1100: checked", "1102: checked"},
         {"1100: unchecked", "1102: unchecked"}},
        {2,
         "134",
         {"1064", "1066=64", "1051=CCITT", "1055", "1077=4"},
         {1064, 1066, 1051, 1055, 1077},
         {"1064: checked", "1066: 64", "1051: CCITT", "1055: checked", "1077: 4"},
         {"1064: unchecked", "1066: 128 (disabled)", "1051: 50/15 µs", "1055: unchecked",
          "1077: 0"}},
        {3,
         "132",
         {"1020", "1023=256", "1033=录音室", "1140", "1030", "1031=22050"},
         {1020, 1023, 1033, 1140, 1031},
         {"1020: checked", "1023: 256", "1033: 录音室", "1140: checked", "1031: 22050"},
         {"1020: unchecked", "1023: 128 (disabled)", "1033: 正常", "1140: unchecked",
          "1031: 44100 (disabled)"}},
        {4,
         "130",
         {"1009=32", "1008=32000", "1012", "1015"},
         {1009, 1008, 1012, 1015},
         {"1009: 32", "1008: 32000", "1012: checked", "1015: unchecked"},
         {"1009: 320", "1008: 44100", "1012: unchecked", "1015: checked"}},
        {5,
         "170",
         {"1109=9", "1108", "1111=500", "1118"},
         {1109, 1108, 1111, 1118},
         {"1109: 9 (disabled)", "1108: checked", "1111: 500", "1118: checked"},
         {"1109: 5", "1108: unchecked", "1111: 128 (disabled)", "1118: unchecked"}},
        {6,
         "172",
         {"1124=疯狂", "1126", "1128"},
         {1124, 1126, 1128},
         {"1124: 疯狂", "1126: checked", "1128: checked"},
         {"1124: 正常", "1126: unchecked", "1128: unchecked"}},
    };
}

// Runs a command of the main window and answers the settings window it opens with the action.
// Returns the template id of the window that opened ("nothing" when none did); a window other
// than the expected one is cancelled.
QString OpenSettings(CConverterDlg& main, void (CConverterDlg::*command)(), const QString& expected,
                     const std::function<void(QDialog*)>& action) {
    // Shared so that the callback's copy and this frame see the same string, whenever the watcher
    // runs.
    auto opened = std::make_shared<QString>(QStringLiteral("nothing"));
    test::WhenModalAppears<QDialog>(
        [opened, expected, action](QDialog* dialog) {
            *opened = dialog->objectName();
            // Only the expected window gets the action, so a wrong target cannot save into another
            // window's settings.
            if (*opened == expected) {
                action(dialog);
            } else {
                // Rejecting the unexpected window lets the modal command return, and the caller's
                // QCOMPARE then reports the wrong id.
                dialog->reject();
            }
        },
        2000);
    (main.*command)();
    // A command that opened nothing returns at once; wait out the watcher.
    if (*opened == QLatin1String("nothing")) QTest::qWait(2100);
    // Returns the last dialog name the watcher saw, or "nothing".
    return *opened;
}

// Presses Save with the mouse, as a user would, so the window's own save path runs rather than a
// bare accept().
void Save(QDialog* dialog) {
    QTest::mouseClick(qobject_cast<CSettingsDlgBase*>(dialog)->SaveButton(), Qt::LeftButton);
}

}  // namespace

// The first block is one program run and the second window is the run after it. Every target's and
// the general window's changes must reach the disk and come back.
void SettingsDialogsRoundTripTest::changesSurviveRestart() {
    test::CurrentDirectoryGuard guard;
    QTemporaryDir start;
    QVERIFY(QDir(start.path()).mkpath(QStringLiteral("out")));
    const QString outFolder = start.path() + QStringLiteral("/out");
    // The working directory must be inside the temporary folder before the config folder is chosen
    // there.
    std::filesystem::current_path(start.path().toStdString());
    const std::string settingsPath = test::UseConfigFolderIn(start.path().toStdString());

    {
        // This window lives only inside the block, so it is gone before the file is read and the
        // second window starts.
        CConverterDlg main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        for (const TargetCase& c : TargetCases()) {
            // The checked target decides which settings window OnAdjustType opens.
            main.CheckTarget(c.code);
            const QString opened =
                OpenSettings(main, &CConverterDlg::OnAdjustType, c.templateId, [&c](QDialog* d) {
                    test::Apply(d, c.steps);
                    Save(d);
                });
            QCOMPARE(opened, c.templateId);
        }
        const QString opened =
            OpenSettings(main, &CConverterDlg::OnGeneralSettings, "141", [&outFolder](QDialog* d) {
                // Registered before the steps run, so the folder picker opened by one of them is
                // answered with the output folder.
                test::WhenModalAppears<CFolderBrowserDlg>([&outFolder](CFolderBrowserDlg* picker) {
                    picker->setDirectory(outFolder);
                    picker->accept();
                });
                test::Apply(d, {"1090", "1084", "1091", "1142=3", "1143"});
                Save(d);
            });
        QCOMPARE(opened, QStringLiteral("141"));
        // Target 5 is checked last, so the second run must restore that choice (checked below).
        main.CheckTarget(5);
        main.close();
    }
    QFile stored(QString::fromStdString(settingsPath));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray image = stored.readAll();
    // The whole file must keep its fixed size.
    QCOMPARE(image.size(), qsizetype(1336));
    // The number of files at once is the byte after the WAV layout; the tag options follow.
    QCOMPARE(int(image.at(1042)), 3);
    // 3 comes from the step "1142=3", and the tag byte from a single click on 1143.
    QCOMPARE(int(image.at(1043)), int(kTagOptionNoTags));

    // The second window starts from the same working directory as the first.
    std::filesystem::current_path(start.path().toStdString());
    CConverterDlg main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The target checked at close is back.
    QCOMPARE(main.CheckedTarget(), 5);
    for (const TargetCase& c : TargetCases()) {
        main.CheckTarget(c.code);
        QStringList shown;
        const QString opened = OpenSettings(main, &CConverterDlg::OnAdjustType, c.templateId,
                                            [&c, &shown](QDialog* d) {
                                                shown = test::Shown(d, c.ids);
                                                d->reject();
                                            });
        QCOMPARE(opened, c.templateId);
        QCOMPARE(shown, c.shown);
    }
    QStringList shown;
    OpenSettings(main, &CConverterDlg::OnGeneralSettings, "141", [&shown](QDialog* d) {
        shown = test::Shown(d, {1089, 1087, 1084, 1091, 1142, 1143});
        d->reject();
    });
    // The folder field shows the chosen folder with a trailing "/" added.
    QCOMPARE(shown, (QStringList{"1089: checked", "1087: " + outFolder + "/", "1084: checked",
                                 "1091: checked", "1142: 3", "1143: unchecked"}));

    // Restored defaults reach every window at its next opening: the windows keep their pointers.
    main.RestoreDefaults();
    // RestoreDefaults is called on the running window, with no restart, before each target's
    // window opens again.
    for (const TargetCase& c : TargetCases()) {
        main.CheckTarget(c.code);
        shown.clear();
        OpenSettings(main, &CConverterDlg::OnAdjustType, c.templateId, [&c, &shown](QDialog* d) {
            shown = test::Shown(d, c.ids);
            d->reject();
        });
        // Each window now shows its row's defaults, not the saved changes.
        QCOMPARE(shown, c.defaults);
    }
    shown.clear();
    OpenSettings(main, &CConverterDlg::OnGeneralSettings, "141", [&shown](QDialog* d) {
        shown = test::Shown(d, {1088, 1087, 1085, 1092, 1142, 1143});
        d->reject();
    });
    // The general window's defaults include DefaultOutputFolder() in 1087.
    QCOMPARE(shown,
             (QStringList{"1088: checked", "1087: " + QString::fromStdString(DefaultOutputFolder()),
                          "1085: checked", "1092: checked", "1142: 自动", "1143: checked"}));
}

// The tags switch is bit 0 of byte 1043 on disk, set when tags are off: a file saved with the
// defaults is the same byte for byte as before the switch existed, and the byte's other bits stay
// as read.
void SettingsDialogsRoundTripTest::keepTagsSwitchOnDisk() {
    // The guard undoes the change of working directory when this case ends.
    test::CurrentDirectoryGuard guard;
    QTemporaryDir start;
    std::filesystem::current_path(start.path().toStdString());
    const std::string path = test::UseConfigFolderIn(start.path().toStdString());
    // Reads the current settings file as a QByteArray, so mismatches print as hex.
    auto onDisk = [&path] {
        const std::vector<uint8_t> bytes = test::ReadBytes(path);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    };
    // Saves the general window after the given steps. An empty list saves what the window opened
    // with.
    auto saveGeneral = [](CConverterDlg& main, const QStringList& steps) {
        return OpenSettings(main, &CConverterDlg::OnGeneralSettings, "141", [&steps](QDialog* d) {
            test::Apply(d, steps);
            Save(d);
        });
    };
    // The reference is written by the same writer from DefaultSettings(), so it is what a
    // defaults-only save must produce.
    const std::string reference = start.filePath("defaults.dat").toStdString();
    test::WriteSettingsFile(reference, DefaultSettings());
    const std::vector<uint8_t> defaultBytes = test::ReadBytes(reference);
    const QByteArray defaults(reinterpret_cast<const char*>(defaultBytes.data()),
                              qsizetype(defaultBytes.size()));
    {
        CConverterDlg main;
        // A save with no steps must write the defaults exactly.
        QCOMPARE(saveGeneral(main, {}), QStringLiteral("141"));
        QCOMPARE(onDisk().toHex(' '), defaults.toHex(' '));
        // One click on 1143 turns tags off: only byte 1043 changes, to kTagOptionNoTags.
        saveGeneral(main, {"1143"});
        QByteArray off = defaults;
        off[1043] = char(kTagOptionNoTags);
        QCOMPARE(onDisk().toHex(' '), off.toHex(' '));
        // A second click turns tags on again and restores the defaults byte for byte.
        saveGeneral(main, {"1143"});
        QCOMPARE(onDisk().toHex(' '), defaults.toHex(' '));
    }
    ConverterSettings stored = DefaultSettings();
    // A high bit the window does not own. Saving must keep it, so one toggle gives 0x80 | 0x01 =
    // 0x81 and the next gives 0x80 again.
    stored.tagOptions = 0x80;
    test::WriteSettingsFile(path, stored);
    CConverterDlg main;
    saveGeneral(main, {"1143"});
    QCOMPARE(int(uint8_t(onDisk().at(1043))), 0x81);
    QStringList shown;
    OpenSettings(main, &CConverterDlg::OnGeneralSettings, "141", [&shown](QDialog* d) {
        shown = test::Shown(d, {1143});
        d->reject();
    });
    // Bit 0 set means tags are off, so the box is unchecked.
    QCOMPARE(shown, QStringList{"1143: unchecked"});
    saveGeneral(main, {"1143"});
    QCOMPARE(int(uint8_t(onDisk().at(1043))), 0x80);
}

// No target is checked, so the command opens nothing. OpenSettings waits out its watcher and
// returns "nothing".
void SettingsDialogsRoundTripTest::noTargetCheckedOpensNothing() {
    test::CurrentDirectoryGuard guard;
    QTemporaryDir start;
    std::filesystem::current_path(start.path().toStdString());
    CConverterDlg main;
    main.CheckTarget(0);
    QCOMPARE(
        OpenSettings(main, &CConverterDlg::OnAdjustType, "142", [](QDialog* d) { d->reject(); }),
        QStringLiteral("nothing"));
}

}  // namespace vlk

// Generates main(), which creates the QApplication and runs the slots above in order.
QTEST_MAIN(vlk::SettingsDialogsRoundTripTest)
#include "SettingsDialogsRoundTripTest.moc"
