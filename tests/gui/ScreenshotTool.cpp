// Takes the README's screenshots under a real X server (xvfb-run): the main window with a few
// files, the progress window during a run and the About box, each grabbed from the screen.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <thread>

#include "GuiTestSupport.h"
#include "app/CAboutDlg.h"
#include "app/CConverterApp.h"
#include "app/CConverterDlg.h"
#include "app/CFileListView.h"
#include "progress/CConversionProgressDlg.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Shows the file at 37 % until it is cancelled.
void HalfWayEngine(vlk::ConversionTask* task) {
    task->progress.store(37);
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

}  // namespace

int main(int argc, char** argv) {
    vlk::CConverterApp app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const std::filesystem::path music = "/tmp/vlk-demo/Music";
    std::filesystem::remove_all("/tmp/vlk-demo");
    std::filesystem::create_directories(music);
    std::filesystem::current_path("/tmp/vlk-demo");

    const auto tone = [](int seconds) {
        std::vector<uint8_t> pcm(size_t(seconds) * 44100 * 4);
        for (size_t i = 0; i < pcm.size(); i += 2) pcm[i + 1] = uint8_t((i / 200) % 32);
        return vlk::test::MakeWav(2, 44100, 16, pcm);
    };
    const char* names[] = {"01 - Morning Rain.wav", "02 - City Lights.wav", "03 - Old Radio.mp3",
                           "04 - Night Train.ogg",  ".draft.wav",           "liner notes.txt"};
    QStringList paths;
    for (const char* name : names) {
        const std::string path = (music / name).string();
        const std::string ext = path.substr(path.size() - 3);
        if (ext == "wav" || ext == "txt") {
            vlk::test::WriteBytes(path, tone(name[1] == '2' ? 9 : 3));
        } else {
            // Real MP3 and Ogg files from the encoders the tests use as oracles, so their rows
            // show what the readers make of them.
            const std::string wav = path + ".src.wav";
            vlk::test::WriteBytes(wav, tone(4));
            const std::string q = vlk::test::ShellQuote(path), w = vlk::test::ShellQuote(wav);
            vlk::test::RunCommand(ext == "mp3" ? "lame --quiet -b 192 " + w + " " + q
                                               : "oggenc -Q -q 5 -o " + q + " " + w);
            std::filesystem::remove(wav);
        }
        paths.append(QString::fromStdString(path));
    }

    bool ok = true;
    vlk::CConverterDlg main;
    main.AppendFiles(paths);
    main.RebuildFileList();
    main.FileList()->SetRowState(0, vlk::FileState::Done);
    main.FileList()->topLevelItem(1)->setSelected(true);
    main.move(40, 40);
    main.show();
    QTest::qWaitForWindowExposed(&main);
    ok &= Save(&main, out + "/main-window.png");

    vlk::test::WhenModalAppears<vlk::CAboutDlg>([&](vlk::CAboutDlg* about) {
        ok &= Save(about, out + "/about.png");
        about->accept();
    });
    main.OnAbout();

    vlk::CConversionProgressDlg progress(nullptr, &Lookup);
    progress.Setup(&main.Settings().Record());
    std::vector<std::string> files;
    for (const QString& p : paths) files.push_back(p.toStdString());
    progress.PlanTasks(3, files);
    vlk::test::WhenModalAppears<vlk::CConversionProgressDlg>([&](vlk::CConversionProgressDlg* dlg) {
        QTest::qWait(700);
        ok &= Save(dlg, out + "/progress.png");
        dlg->reject();
    });
    progress.exec();

    std::filesystem::current_path("/");
    std::filesystem::remove_all("/tmp/vlk-demo");
    return ok ? 0 : 1;
}
