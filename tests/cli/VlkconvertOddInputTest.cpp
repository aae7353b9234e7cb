// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert with what a user's system can throw at it: FIFOs and devices as sources or settings,
// names holding control characters, and stop signals in the middle of a conversion.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "cli/CliTestSupport.h"
#include "settings/ConverterSettings.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::Lines;
using test::ReadText;
using test::RunCommand;
using test::ScratchDir;
using test::ShellQuote;
using test::Vlkconvert;

// Name, inode, size and modification time of every entry of a folder.
std::map<std::string, std::array<int64_t, 3>> Snapshot(const fs::path& folder) {
    // Keys are bare file names, so the snapshot covers one folder level; two snapshots are equal
    // only if the same names exist with the same inode, size and timestamp.
    std::map<std::string, std::array<int64_t, 3>> entries;
    for (const auto& e : fs::directory_iterator(folder)) {
        // lstat describes a symbolic link itself, so the link to /dev/zero is recorded without
        // touching the device, and no FIFO is opened.
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        // The modification time is folded into nanoseconds, so a rewrite within the same second
        // still changes the value; a replaced file shows up through its new inode.
        entries[e.path().filename().string()] = {
            int64_t(st.st_ino), int64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return entries;
}

// No source or settings file may be opened for reading here: opening a FIFO that has no writer
// blocks, and /dev/zero never ends, so each must be refused from its file type alone.
TEST(VlkconvertOddInput, FifosAndDevicesFailAtOnce) {
    ScratchDir dir;
    const std::vector<std::string> names{"f.mp3", "f.wav", "f.ogg", "f.ape", "zero.mp3"};
    // Every name but the last becomes a FIFO; the last is made a symbolic link to /dev/zero below.
    for (size_t i = 0; i + 1 < names.size(); ++i)
        ASSERT_EQ(::mkfifo((dir / names[i]).c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.mp3");
    const std::string settings = dir / "Settings.dat";
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);

    // timeout bounds a run that does block, so the test fails on the elapsed-time check instead of
    // hanging.
    std::string command =
        "timeout 20 " + Vlkconvert() + " --settings " + ShellQuote(settings) + " --target wav";
    for (const auto& n : names) command += " " + ShellQuote(dir / n);
    std::string out;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCommand(command + " 2>" + ShellQuote(dir / "err"), &out), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    const auto rows = Lines(out);
    auto errors = Lines(ReadText(dir / "err"));
    ASSERT_EQ(rows.size(), names.size());
    // The settings FIFO is said once, then the run goes on with the defaults.
    ASSERT_EQ(errors.size(), names.size() + 1);
    EXPECT_EQ(errors[0],
              "vlkconvert: warning: " + settings + ": not a regular file; using the defaults");
    errors.erase(errors.begin());
    // After this the folder must still hold just the five sources, the settings FIFO and the err
    // file: the names.size() + 2 counted below.
    for (size_t i = 0; i < names.size(); ++i) {
        // Without --lang the state column is printed in Chinese; this is the failed state.
        EXPECT_NE(rows[i].find("\t发生错误"), std::string::npos) << rows[i];
        EXPECT_EQ(errors[i], dir / names[i] + ": source unreadable: not a regular file");
    }
    // Nothing was written beside them.
    EXPECT_EQ(Snapshot(dir.Path()).size(), names.size() + 2);

    // Listed only, they are not scheduled, for the same reason.
    std::string info = "timeout 20 " + Vlkconvert() + " --info --lang en";
    // This run has no settings file and only --lang en, so the last column reads in English; it
    // still exits with 0.
    for (const auto& n : names) info += " " + ShellQuote(dir / n);
    std::string listed;
    EXPECT_EQ(RunCommand(info + " 2>" + ShellQuote(dir / "err"), &listed), 0);
    const auto infoRows = Lines(listed);
    const auto infoErrors = Lines(ReadText(dir / "err"));
    ASSERT_EQ(infoRows.size(), names.size());
    ASSERT_EQ(infoErrors.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(infoRows[i].substr(infoRows[i].rfind('\t') + 1), "not scheduled") << infoRows[i];
        EXPECT_EQ(infoErrors[i], dir / names[i] + ": source unreadable: not a regular file");
    }
}

// Names with a newline, tab or other control byte are shown in double quotes with backslash
// escapes; names with only quotes, backslashes or non-ASCII letters are shown as they are.
TEST(VlkconvertOddInput, NamesWithControlCharactersAreQuoted) {
    ScratchDir dir;
    // Ten milliseconds of mono 8 kHz 8-bit audio at 128, the silent midpoint of unsigned samples.
    const auto wav = test::MakeWav(1, 8000, 8, std::vector<uint8_t>(80, 128));
    test::WriteBytes(dir / "line\nbreak.wav", wav);
    test::WriteBytes(dir / "tab\there.wav", wav);
    test::WriteBytes(dir / "\"quoted\".wav", wav);
    test::WriteBytes(dir / "plain \\ ü.wav", wav);
    // Four bytes that are no WAV: this file fails, which makes the run exit with 1.
    test::WriteBytes(dir / "bad\x01\n.wav", {'n', 'o', 'p', 'e'});
    const std::string folder = dir.Path().string();
    struct Case {
        std::string name, shown;
    };
    const std::vector<Case> cases{
        {"line\nbreak.wav", "\"" + folder + "/line\\nbreak.wav\""},
        {"tab\there.wav", "\"" + folder + "/tab\\there.wav\""},
        {"\"quoted\".wav", folder + "/\"quoted\".wav"},
        {"plain \\ ü.wav", folder + "/plain \\ ü.wav"},
        {"bad\x01\n.wav", "\"" + folder + "/bad\\x01\\n.wav\""},
    };
    std::string command = Vlkconvert() + " --target wav";
    for (const Case& c : cases) command += " " + ShellQuote(dir / c.name);
    std::string out;
    EXPECT_EQ(RunCommand(command + " 2>" + ShellQuote(dir / "err"), &out), 1);
    const auto rows = Lines(out);
    ASSERT_EQ(rows.size(), cases.size()) << out;
    for (size_t i = 0; i < cases.size(); ++i) {
        // The first tab ends the path column; escaped names hold no raw tab, so exactly three
        // tabs, four columns, show nothing leaked from a name.
        EXPECT_EQ(rows[i].substr(0, rows[i].find('\t')), cases[i].shown);
        EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), '\t'), 3) << rows[i];
    }
    // Only the failing file writes to standard error, in the same quoted form as its row.
    EXPECT_EQ(ReadText(dir / "err"), cases.back().shown + ": not this format\n");
}

// Starts vlkconvert with its output in files; returns its process id.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
    // The parent gets the child's id, or -1 if fork fails, which the caller's ASSERT_GT catches;
    // the child goes on below.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(o, STDOUT_FILENO);
    ::dup2(e, STDERR_FILENO);
    // The pointers refer to strings that live on in the child until execv replaces it; execv takes
    // a null-terminated array of non-const char pointers.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

bool HoldsTemporaryFile(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().starts_with("Temp-VLK-File")) return true;
    }
    return false;
}

// For each signal the program must catch it, exit by itself with 1, report the file as cancelled,
// and leave the source folder as before: no temporary file, and the source kept although the
// settings say to delete it.
TEST(VlkconvertOddInput, StopSignalsLeaveTheFolderAsItWas) {
    // A minute of noise (one block of it over and over): the signal comes long before the end.
    std::vector<uint8_t> pcm(1 << 16);
    uint32_t seed = 1;
    // One linear congruential step per byte, keeping bits 24 to 31 of the state, whose low bits
    // vary least; the fixed seed gives the same noise on each run.
    for (auto& b : pcm) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    while (pcm.size() < 44100 * 4 * 60) pcm.insert(pcm.end(), pcm.begin(), pcm.begin() + (1 << 16));
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // Settings and logs live in a second folder so the snapshot of dir sees only the source
        // and what the conversion adds.
        ScratchDir dir, logs;
        test::WriteBytes(dir / "long.wav", test::MakeWav(2, 44100, 16, pcm));
        ConverterSettings s = DefaultSettings();
        s.general.afterConversion = AfterConversion::DeleteSource;
        // The check value is computed from the record, so it is recomputed after the field
        // changes.
        s.checkValue = ComputeSettingsCheckValue(s);
        const auto image = EncodeSettings(s);
        test::WriteBytes(logs / "Settings.dat", {image.begin(), image.end()});
        const auto before = Snapshot(dir.Path());

        const pid_t pid = Spawn({Vlkconvert(), "--settings", logs / "Settings.dat", "--target",
                                 "ape", dir / "long.wav"},
                                logs / "out", logs / "err");
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!HoldsTemporaryFile(dir.Path()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(HoldsTemporaryFile(dir.Path())) << "the conversion never started";
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Had the signal killed the process, WIFEXITED would be false.
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // 已取消 is the cancelled state in the default Chinese output.
        EXPECT_NE(ReadText(logs / "out").find("\t已取消"), std::string::npos)
            << ReadText(logs / "out");
        // Equal snapshots mean the source keeps its inode, size and time and no other entry was
        // added.
        EXPECT_TRUE(Snapshot(dir.Path()) == before) << "temporary or partial files left";
    }
}

}  // namespace
}  // namespace vlk
