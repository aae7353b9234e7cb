// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program on SIGTERM, SIGHUP and SIGINT: a running conversion ends through its close
// path (no temporary file stays, the source is kept), the settings are saved and the window's run
// ends. Its own executable: ending every event loop leaves the application unable to run more.
#include "app/StopSignals.h"

#include <signal.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "GuiTestSupport.h"
#include "app/CConverterDlg.h"
#include "app/CFileListView.h"
#include "progress/CConversionProgressDlg.h"
#include "progress/CRunSummaryDlg.h"
#include "support/TestSupport.h"

namespace vlk {

namespace fs = std::filesystem;

class StopSignalsTest : public QObject {
    Q_OBJECT

  private slots:
    void signalDuringAConversionSavesAndCleansUp();
};

namespace {

// Works until it is cancelled, as a long file would.
void EndlessEngine(ConversionTask* task) {
    RunEngineStep(task, [](ConversionTask& t, int32_t) {
        while (t.cancel.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return StepOutcome::Cancelled();
    });
}

bool HoldsTemporaryFile(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().starts_with("Temp-VLK-File")) return true;
    }
    return false;
}

}  // namespace

void StopSignalsTest::signalDuringAConversionSavesAndCleansUp() {
    QApplication::setQuitOnLastWindowClosed(false);
    test::CurrentDirectoryGuard cwd;
    test::ScratchDir start, music;
    fs::current_path(start.Path());
    ConverterSettings stored = DefaultSettings();
    stored.general.afterConversion = AfterConversion::DeleteSource;
    const std::string settingsPath = test::UseConfigFolderIn(start.Path());
    test::WriteSettingsFile(settingsPath, stored);
    test::WriteBytes(music / "a.wav", test::MakeWav(1, 8000, 8, std::vector<uint8_t>(800, 128)));

    StopSignals stopSignals;
    CConverterDlg dlg(nullptr, [](std::string_view) -> EngineRoutine { return &EndlessEngine; });
    connect(&stopSignals, &StopSignals::stopRequested, &dlg, &CConverterDlg::OnStopSignal);
    bool signalled = false;
    // The run deletes sources: the question before it is answered first.
    test::WhenModalAppears<QMessageBox>(
        [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
    test::WhenModalAppears<CConversionProgressDlg>([&](CConversionProgressDlg*) {
        QTRY_VERIFY_WITH_TIMEOUT(HoldsTemporaryFile(music.Path()), 5000);
        signalled = ::raise(SIGTERM) == 0;
    });
    QTimer::singleShot(0, &dlg, [&] {
        dlg.AppendFiles({QString::fromStdString(music / "a.wav")});
        dlg.RebuildFileList();
        dlg.CheckTarget(6);
        dlg.OnConvert();
    });
    dlg.RunModal();

    QVERIFY(signalled);
    // The program is ending: no summary of the stopped run shows up.
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<CRunSummaryDlg*>(window) && window->isVisible()));
    QCOMPARE(dlg.FileList()->Text(0, CFileListView::kStateColumn), QStringLiteral("已取消   "));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(music.Path()))
        left.push_back(e.path().filename().string());
    QCOMPARE(left, std::vector<std::string>{"a.wav"});
    const auto saved = test::ReadBytes(settingsPath);
    QCOMPARE(saved.size(), size_t(1336));
    QCOMPARE(int(saved[4]), 6);  // the checked target went into the file
}

}  // namespace vlk

QTEST_MAIN(vlk::StopSignalsTest)
#include "StopSignalsTest.moc"
