// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's screenshots under a real X server (xvfb-run), in the language LANG
// chooses (English shots get "-en" in their names): the main window with a few hundred files
// after a run with failures, the progress window during a run, the run's summary and the About
// box, each grabbed from the screen.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "GuiTestSupport.h"
#include "app/CAboutDlg.h"
#include "app/CConverterApp.h"
#include "app/CConverterDlg.h"
#include "app/CFileListView.h"
#include "app/Language.h"
#include "progress/CConversionProgressDlg.h"
#include "progress/CRunSummaryDlg.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// For the progress shot: three files stay part-way (each at its own share) until the run is
// cancelled; the others convert at once.
void HalfWayEngine(vlk::ConversionTask* task) {
    int percent = 100;
    for (const auto& [name, share] : {std::pair{"Radio", 64}, {"Night", 37}, {"Harbour", 12}}) {
        if (task->source.find(name) != std::string::npos) percent = share;
    }
    task->progress.store(task->progress.load() + task->span * percent / 100);
    if (percent == 100) {
        task->outcome.status = vlk::StepStatus::Done;
        return;
    }
    while (task->cancel.load() == 0) std::this_thread::sleep_for(5ms);
}
vlk::EngineRoutine Lookup(std::string_view) {
    return &HalfWayEngine;
}

bool Save(QWidget* window, const QString& path) {
    QApplication::processEvents();
    QTest::qWait(300);
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    return shot.save(path);
}

std::vector<uint8_t> Tone(int tenths) {
    std::vector<uint8_t> pcm(size_t(tenths) * 4410 * 4);
    for (size_t i = 0; i < pcm.size(); i += 2) pcm[i + 1] = uint8_t((i / 200) % 32);
    return vlk::test::MakeWav(2, 44100, 16, pcm);
}

}  // namespace

int main(int argc, char** argv) {
    vlk::CConverterApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    vlk::test::IsolateUserState();
    // Out of every window, so no button shows its hover look.
    QCursor::setPos(0, 0);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const QString suffix = vlk::LanguageFromEnvironment() == vlk::UiLanguage::English
                               ? QStringLiteral("-en.png")
                               : QStringLiteral(".png");
    // A folder name that says what it is, not whose machine took the shots.
    const std::filesystem::path root = "/tmp/vlk-demo";
    const std::filesystem::path music = root / "Music";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(music / "out");
    std::filesystem::current_path(root);

    // A few hundred rows: albums of short tones, a real MP3 and Ogg file for their rows'
    // descriptions, two broken files that fail.
    QStringList paths;
    const char* albums[] = {"Field Recordings", "Live 1998", "Piano Sketches", "Radio Plays"};
    for (int album = 0; album < 4; ++album) {
        const std::filesystem::path folder = music / albums[album];
        std::filesystem::create_directories(folder);
        for (int track = 1; track <= 75; ++track) {
            const std::string path = (folder / QStringLiteral("%1 - Track %2.wav")
                                                   .arg(track, 2, 10, QLatin1Char('0'))
                                                   .arg(track)
                                                   .toStdString())
                                         .string();
            vlk::test::WriteBytes(path, Tone(1 + track % 3));
            paths.append(QString::fromStdString(path));
        }
    }
    for (const char* name : {"Night Train.mp3", "City Lights.ogg"}) {
        const std::string path = (music / name).string();
        const std::string wav = path + ".src.wav";
        vlk::test::WriteBytes(wav, Tone(20));
        const std::string q = vlk::test::ShellQuote(path), w = vlk::test::ShellQuote(wav);
        vlk::test::RunCommand(std::string(name).ends_with("mp3")
                                  ? "lame --quiet -b 192 " + w + " " + q
                                  : "oggenc -Q -q 5 -o " + q + " " + w);
        std::filesystem::remove(wav);
        paths.insert(0, QString::fromStdString(path));
    }
    for (const char* name : {"damaged.wav", "Live 1998/21 - Encore (cut).wav"}) {
        const std::string path = (music / name).string();
        vlk::test::WriteBytes(path, {'R', 'I', 'F', 'F', 0, 0});
        paths.insert(2, QString::fromStdString(path));
    }

    bool ok = true;
    vlk::ConverterSettings stored = vlk::DefaultSettings();
    stored.general.outputLocation = vlk::OutputLocation::OutputFolder;
    vlk::SetOutputFolder(stored.general, (music / "out").string() + "/");
    vlk::test::WriteSettingsFile(vlk::test::UseConfigFolderIn(root.string()), stored);

    vlk::CConverterDlg main;
    main.resize(760, 520);
    main.move(30, 30);
    main.show();
    ok &= QTest::qWaitForWindowExposed(&main);

    // The progress window mid-run with three files at once, over its own list, with stand-in
    // engines.
    {
        vlk::ConverterSettings& record = main.Settings().Record();
        const uint8_t atOnce = record.filesAtOnce;
        record.filesAtOnce = 3;
        vlk::CConversionProgressDlg progress(nullptr, &Lookup);
        progress.Setup(&record);
        std::vector<std::string> files;
        for (const char* name : {"01 Morning Rain.wav", "02 Old Radio.wav", "03 Night Train.wav",
                                 "04 Harbour.wav", "05 Lighthouse.wav"}) {
            const std::string path = (music / name).string();
            vlk::test::WriteBytes(path, Tone(1));
            files.push_back(path);
        }
        progress.PlanTasks(1, files);
        record.filesAtOnce = atOnce;
        vlk::test::WhenModalAppears<vlk::CConversionProgressDlg>(
            [&](vlk::CConversionProgressDlg* dlg) {
                QTest::qWait(1500);
                ok &= Save(dlg, out + "/progress" + suffix);
                dlg->reject();
            });
        progress.move(120, 200);
        progress.exec();
        for (const std::string& file : files) std::filesystem::remove(file);
    }

    // A real run over the whole list, then its summary and the list as it ends.
    main.AppendFiles(paths);
    main.RebuildFileList();
    main.OnConvert();
    vlk::CRunSummaryDlg* summary = main.Summary();
    if (!summary) return 1;
    summary->move(90, 120);
    ok &= Save(summary, out + "/summary" + suffix);
    summary->hide();
    vlk::CFileListView* list = main.FileList();
    list->setFocus();
    list->SelectRow(2);
    list->scrollTo(list->ModelIndex(0));
    ok &= Save(&main, out + "/main-window" + suffix);

    vlk::test::WhenModalAppears<vlk::CAboutDlg>([&](vlk::CAboutDlg* about) {
        ok &= Save(about, out + "/about" + suffix);
        about->accept();
    });
    main.OnAbout();

    std::filesystem::current_path("/");
    std::filesystem::remove_all(root);
    return ok ? 0 : 1;
}
