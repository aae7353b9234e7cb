// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert under faults, for every target: a full disk, a missing codec plug-in and Ctrl-C.
// Whatever happens, the folders hold exactly what they held before the run, sources included.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "cli/CliTestSupport.h"
#include "pipeline/Targets.h"
#include "settings/ConverterSettings.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RunCommand;
using test::ShellQuote;

// Every file under root with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> Snapshot(const fs::path& root) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            files[fs::relative(e.path(), root).string()] = {e.file_size(), e.last_write_time()};
        }
    }
    return files;
}

bool AnyTemporaryIn(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().starts_with("Temp-VLK-File")) return true;
    }
    return false;
}

class VlkconvertFaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::HaveTool("sox") || !test::HaveTool("lame")) GTEST_SKIP() << "no sox/lame";
        fs::create_directories(dir_.Path() / "in");
        fs::create_directories(dir_.Path() / "out");
        fs::create_directories(dir_.Path() / "no-plugins");
        // Two minutes: long enough that a run is still going when it is interrupted.
        ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(dir_ / "in/long.wav") +
                             " synth 120 sine 300 sine 500"),
                  0);
        ASSERT_EQ(RunCommand("lame --quiet -b 64 " + ShellQuote(dir_ / "in/long.wav") + " " +
                             ShellQuote(dir_ / "in/long.mp3")),
                  0);
        if (test::HaveTool("oggenc")) {
            ASSERT_EQ(RunCommand("oggenc -Q -q 0 -o " + ShellQuote(dir_ / "in/long.ogg") + " " +
                                 ShellQuote(dir_ / "in/long.wav")),
                      0);
        }
        ConverterSettings s = DefaultSettings();
        s.general.outputLocation = OutputLocation::OutputFolder;
        s.general.afterConversion = AfterConversion::DeleteSource;
        SetOutputFolder(s.general, dir_ / "out/");
        test::WriteSettingsFile(dir_ / "Settings.dat", s);
    }

    std::string Command(const Target& target, const std::string& source) const {
        return test::BinaryDir() + "/vlkconvert --settings " + ShellQuote(dir_ / "Settings.dat") +
               " --target " + std::string(target.cliName) + " " + ShellQuote(dir_ / source);
    }

    test::ScratchDir dir_;
};

TEST_F(VlkconvertFaultsTest, AFullDiskOrAMissingPlugInLeavesEveryFolderAsItWas) {
    const auto before = Snapshot(dir_.Path());
    for (const Target& target : kTargets) {
        for (const char* source : {"in/long.wav", "in/long.mp3", "in/long.ogg"}) {
            if (!fs::exists(dir_ / source)) continue;
            SCOPED_TRACE(std::string(target.cliName) + " from " + source);
            // Files may not grow past 64 KiB: every step's first large write fails as on a
            // full disk, and says so whichever engine or plug-in wrote.
            std::string err;
            EXPECT_EQ(
                RunCommand("ulimit -f 64; " + Command(target, source) + " 2>&1 >/dev/null", &err),
                1);
            EXPECT_NE(err.find(": write failed"), std::string::npos) << err;
            EXPECT_EQ(Snapshot(dir_.Path()), before);
            if (target.engineId == engine_ids::kEncWavPcm) continue;  // needs no plug-in
            EXPECT_EQ(RunCommand("VLK_PLUGIN_DIR=" + ShellQuote(dir_ / "no-plugins") + " " +
                                 Command(target, source) + " >/dev/null 2>&1"),
                      1);
            EXPECT_EQ(Snapshot(dir_.Path()), before);
        }
    }
}

TEST_F(VlkconvertFaultsTest, CtrlCLeavesEveryFolderAsItWas) {
    const auto before = Snapshot(dir_.Path());
    for (const Target& target : kTargets) {
        SCOPED_TRACE(target.cliName);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string command = "exec " + Command(target, "in/long.mp3") + " >/dev/null";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Interrupted once the run is writing its first temporary file.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!AnyTemporaryIn(dir_.Path() / "out") &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(2ms);
        }
        ::kill(child, SIGINT);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(Snapshot(dir_.Path()), before);
    }
}

// Before a source is deleted, its output reaches the disk: the file is flushed, renamed, and its
// folder flushed; only then is the source unlinked.
TEST_F(VlkconvertFaultsTest, FlushesTheOutputAndItsFolderBeforeTheSourceIsDeleted) {
    if (!test::HaveTool("strace")) GTEST_SKIP() << "no strace";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(dir_ / "in/short.wav") +
                         " synth 0.5 sine 300"),
              0);
    for (const char* target : {"wav", "lame"}) {
        SCOPED_TRACE(target);
        const std::string trace = dir_ / "trace.txt";
        ASSERT_EQ(RunCommand("cp " + ShellQuote(dir_ / "in/short.wav") + " " +
                             ShellQuote(dir_ / "in/s.wav")),
                  0);
        // -y names each descriptor's file, so the flushes can be told apart. The leak checker
        // of a sanitised build cannot work under a tracer.
        ASSERT_EQ(
            RunCommand("ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -o " + ShellQuote(trace) +
                       " -e trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat " +
                       Command(*TargetByCliName(target), "in/s.wav") + " >/dev/null 2>&1"),
            0);
        EXPECT_FALSE(fs::exists(dir_ / "in/s.wav"));
        const std::string out = dir_ / "out/";
        const std::string output = out + "s." + (std::string(target) == "lame" ? "mp3" : "wav");
        ASSERT_TRUE(fs::exists(output));
        fs::remove(output);
        // The line number of the first call matching every part, after line from.
        const auto lines = test::Lines(test::ReadText(trace));
        const auto find = [&lines](size_t from, std::vector<std::string> parts) {
            for (size_t i = from; i < lines.size(); ++i) {
                if (std::all_of(parts.begin(), parts.end(), [&](const std::string& p) {
                        return lines[i].find(p) != std::string::npos;
                    })) {
                    return i;
                }
            }
            return lines.size();
        };
        const size_t flushFile = find(0, {"fsync(", "<" + out + "Temp-VLK-File"});
        const size_t rename = find(flushFile, {"rename", "\"" + output + "\""});
        const size_t flushFolder =
            find(rename, {"fsync(", "<" + out.substr(0, out.size() - 1) + ">"});
        const size_t unlink = find(0, {"unlink", "\"" + (dir_ / "in/s.wav") + "\""});
        EXPECT_LT(flushFile, rename);
        EXPECT_LT(rename, flushFolder);
        EXPECT_LT(flushFolder, unlink);
        EXPECT_LT(unlink, lines.size()) << test::ReadText(trace);
    }
}

}  // namespace
}  // namespace vlk
