// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert end to end on WAV files made by sox and ffmpeg, checked by reading the outputs back
// with ffprobe and ffmpeg; bad input, also audio named as another kind; usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "cli/CliTestSupport.h"
#include "settings/ConverterSettings.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using test::Columns;
using test::Lines;
using test::RunCommand;
using test::ShellQuote;
using test::Vlkconvert;

// Every call writes the same Settings.dat in the scratch folder, replacing the previous one, and
// returns its path.
std::string WriteSettings(const test::ScratchDir& dir, const ConverterSettings& s) {
    const std::string path = dir / "Settings.dat";
    test::WriteSettingsFile(path, s);
    return path;
}

// One CSV line per stream, compared below against lines like "22050,2,16".
std::string Probe(const std::string& path) {
    std::string out;
    RunCommand(
        "ffprobe -v error -show_entries stream=channels,sample_rate,bits_per_sample "
        "-of csv=p=0 " +
            ShellQuote(path),
        &out);
    return out;
}

class VlkconvertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test is skipped, not failed, when the tools that make the sources and read the
        // outputs are missing.
        if (!test::HaveTool("ffmpeg") || !test::HaveTool("sox")) GTEST_SKIP() << "no ffmpeg/sox";
    }
    test::ScratchDir dir_;
};

TEST_F(VlkconvertTest, ConvertsToEachPcmLayout) {
    // sox writes the canonical header; ffmpeg puts a LIST chunk before the data.
    ASSERT_EQ(RunCommand("sox -n -r 22050 -c 2 -b 16 " + ShellQuote(dir_ / "sox.wav") +
                         " synth 0.5 sine 440 sine 660 vol 0.8"),
              0);
    ASSERT_EQ(RunCommand("ffmpeg -v error -f lavfi -i sine=f=300:d=0.5:r=16000 -ac 2 " +
                         ShellQuote(dir_ / "ff.wav")),
              0);
    // In a canonical 44-byte header, byte 36 starts "data". Another byte there shows ffmpeg's file
    // puts a chunk first, so the reader's chunk walking is exercised.
    ASSERT_NE(test::ReadBytes(dir_ / "ff.wav")[36], 'd') << "expected a chunk before the data";

    // Channels and bytes per sample to write, and the raw format ffmpeg uses to read the result
    // back.
    struct Case {
        uint16_t channels, bytes;
        const char* rawFormat;
    };
    for (const Case& c :
         {Case{1, 1, "u8"}, Case{1, 2, "s16le"}, Case{2, 1, "u8"}, Case{2, 2, "s16le"}}) {
        ConverterSettings s = DefaultSettings();
        s.wavPcm = {c.channels, c.bytes};
        // With Rename, the output beside the source gets "(1)" added, since a file of the source's
        // name is already there. For example, sox.wav becomes sox(1).wav.
        s.general.existingFilePolicy = ExistingFilePolicy::Rename;
        const std::string settings = WriteSettings(dir_, s);
        for (const char* name : {"sox", "ff"}) {
            const std::string in = dir_ / (std::string(name) + ".wav");
            std::string out;
            ASSERT_EQ(RunCommand(Vlkconvert() + " --settings " + ShellQuote(settings) +
                                     " --target wav " + ShellQuote(in),
                                 &out),
                      0)
                << out;
            const std::string result = dir_ / (std::string(name) + "(1).wav");
            const std::string label = std::string(name) + " " + std::to_string(c.channels) + "ch " +
                                      std::to_string(c.bytes * 8) + "bit";
            // The fourth column of the first status row must read done.
            EXPECT_EQ(Columns(Lines(out).at(0)).at(3), "完成") << label;

            // Each source keeps its own sample rate: 22050 from sox, 16000 from ffmpeg.
            const std::string rate = std::string(name) == "sox" ? "22050" : "16000";
            EXPECT_EQ(Probe(result), rate + "," + std::to_string(c.channels) + "," +
                                         std::to_string(c.bytes * 8) + "\n")
                << label;
            // Expected samples from the source as ffmpeg reads it: left channel for mono,
            // high byte plus 128 for 8 bits.
            const auto src = test::FfmpegRaw(in, "s16le");
            std::vector<uint8_t> expected;
            // Steps one stereo frame (4 bytes) at a time; the check i + 3 < size drops a trailing
            // partial frame.
            for (size_t i = 0; i + 3 < src.size(); i += 4) {
                for (int ch = 0; ch < c.channels; ++ch) {
                    // For mono only ch 0, the left sample, is used.
                    const uint8_t lo = src[i + 2 * size_t(ch)], hi = src[i + 2 * size_t(ch) + 1];
                    if (c.bytes == 2) {
                        expected.push_back(lo);
                        expected.push_back(hi);
                    } else {
                        // For example, a sample 0x1234 has hi 0x12 and gives 0x92. A sample of
                        // -128 (0xFF80) has hi 0xFF and gives 0x7F, since the addition wraps.
                        expected.push_back(uint8_t(hi + 128));
                    }
                }
            }
            EXPECT_EQ(test::FfmpegRaw(result, c.rawFormat), expected) << label;
            // Removing the result lets the next layout produce the same "(1)" name again.
            std::filesystem::remove(result);
        }
    }
}

TEST_F(VlkconvertTest, BadInputFailsThatFileAndTheRunGoesOn) {
    test::WriteBytes(dir_ / "text.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    auto header = test::MakeWav(2, 44100, 16, std::vector<uint8_t>(400, 0));
    // Only the first 30 bytes of a 44-byte header are kept, so the file ends inside the header.
    test::WriteBytes(dir_ / "truncated.wav", {header.begin(), header.begin() + 30});
    test::WriteBytes(dir_ / "empty.wav", {});
    test::WriteBytes(dir_ / "good.wav", header);
    // missing.wav is never written. It must still get its own failed row, in order with the rest.
    const std::vector<std::string> names{"text.wav", "truncated.wav", "empty.wav", "missing.wav",
                                         "good.wav"};
    std::string command = Vlkconvert() + " --target wav";
    for (const auto& n : names) command += " " + ShellQuote(dir_ / n);
    std::string out;
    // Exit status 1 when any file failed, even though good.wav converted.
    EXPECT_EQ(RunCommand(command, &out), 1);
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const auto cols = Columns(lines[i]);
        ASSERT_EQ(cols.size(), 4u) << lines[i];
        EXPECT_EQ(cols[0], dir_ / names[i]);
        // Only the last file, good.wav, is done. The failed state is matched with its trailing
        // spaces.
        EXPECT_EQ(cols[3], i + 1 == names.size() ? "完成" : "发生错误     ") << names[i];
    }
    // Nothing but the good file's output was created.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
        ++entries;
    }
    // Four sources written (missing.wav never was) plus the single output gives five entries.
    EXPECT_EQ(entries, names.size() - 1 + 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "good(1).wav"));
}

// Audio named like another kind is decoded by what it holds; an empty file has no audio whatever
// its name.
TEST_F(VlkconvertTest, PcmNamedMp3ConvertsAndEmptySourcesHaveNoAudioOnEveryTarget) {
    // A second scratch folder holds the real WAV and the error file, so dir_ holds only the
    // sources being converted.
    const test::ScratchDir work;
    const std::string wav = work / "pcm.wav";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(wav) +
                         " synth 0.5 sine 440 sine 1000"),
              0);
    std::vector<std::string> names;
    // sox writes the same audio as WAV, AIFF and CAF data, each under a .mp3 name.
    for (const char* ext : {"wav", "aiff", "caf"}) {
        const std::string name = std::string(ext) + ".mp3";
        ASSERT_EQ(
            RunCommand("sox " + ShellQuote(wav) + " -t " + ext + " " + ShellQuote(dir_ / name)), 0);
        names.push_back(name);
    }
    // The first three names hold audio; the two empty files appended after them must fail.
    const size_t audible = names.size();
    for (const char* name : {"empty.mp3", "empty.ogg"}) {
        test::WriteBytes(dir_ / name, {});
        names.push_back(name);
    }
    // Each target converts every source into its own fresh output folder.
    for (const char* target : {"wav", "lame", "gogo", "blade", "ogg", "ape"}) {
        SCOPED_TRACE(target);
        const test::ScratchDir out;
        std::string command =
            Vlkconvert() + " --target " + target + " -o " + ShellQuote(out.Path());
        for (const auto& n : names) command += " " + ShellQuote(dir_ / n);
        std::string rows;
        // Exit status 1 because the empty sources fail.
        EXPECT_EQ(RunCommand(command + " 2>" + ShellQuote(work / "err.txt"), &rows), 1);
        const auto lines = Lines(rows);
        ASSERT_EQ(lines.size(), names.size());
        const auto err = test::ReadBytes(work / "err.txt");
        const std::string reasons(err.begin(), err.end());
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            if (i < audible) {
                EXPECT_EQ(Columns(lines[i]).at(3), "完成");
                // The third column must show the kind actually decoded, followed by " (named
                // .mp3)".
                EXPECT_TRUE(Columns(lines[i]).at(2).ends_with(" (named .mp3)")) << lines[i];
            } else {
                EXPECT_EQ(Columns(lines[i]).at(3), "发生错误     ");
                // Each empty source gets a "no audio" line on standard error that starts with its
                // full path.
                EXPECT_NE(reasons.find(dir_ / names[i] + ": no audio"), std::string::npos)
                    << reasons;
            }
        }
        // Only the three audible sources leave files in the output folder; the empty ones write
        // nothing.
        EXPECT_EQ(size_t(std::distance(std::filesystem::directory_iterator(out.Path()),
                                       std::filesystem::directory_iterator())),
                  audible);
    }
}

TEST_F(VlkconvertTest, EachFailedFileGetsItsReasonOnStandardError) {
    test::WriteBytes(dir_ / "a.wav", test::MakeWav(1, 8000, 8, std::vector<uint8_t>(100, 1)));
    // 12-bit samples go to FFmpeg, which finds no audio in an empty data chunk.
    test::WriteBytes(dir_ / "deep.wav", test::MakeWav(2, 8000, 12, {}));
    test::WriteBytes(dir_ / "text.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    // lame makes the MP3 source, which needs the MP3 decoder plug-in.
    ASSERT_EQ(
        RunCommand("lame --quiet " + ShellQuote(dir_ / "a.wav") + " " + ShellQuote(dir_ / "a.mp3")),
        0);
    // An empty plug-in folder, given through VLK_PLUGIN_DIR, makes the MP3 decoder's lookup fail.
    std::filesystem::create_directory(dir_ / "no-plugins");
    ConverterSettings intoProc = DefaultSettings();
    intoProc.general.outputLocation = OutputLocation::OutputFolder;
    SetOutputFolder(intoProc.general, "/proc/");  // even root cannot create files there
    const std::string procSettings = WriteSettings(dir_, intoProc);

    struct Case {
        std::string prefix;  // environment and options
        std::string file;
        std::string reason;  // how the line on standard error goes on after "path: "
    };
    const Case cases[] = {
        {"", "text.wav", "not this format"},
        {"", "deep.wav", "no audio"},
        {"VLK_PLUGIN_DIR=" + ShellQuote(dir_ / "no-plugins") + " ", "a.mp3",
         "plug-in missing: " + (dir_ / "no-plugins/libMAD.so")},
        {"", "a.wav", "output folder unusable"},
    };
    for (const Case& c : cases) {
        // Only the a.wav case uses the settings that point output at /proc/.
        const std::string settings =
            c.file == "a.wav" ? " --settings " + ShellQuote(procSettings) : "";
        std::string err;
        // "2>&1 >/dev/null" sends standard error into the captured output first and then discards
        // standard output, so only the reasons are read.
        EXPECT_EQ(RunCommand(c.prefix + Vlkconvert() + settings + " --target wav " +
                                 ShellQuote(dir_ / c.file) + " 2>&1 >/dev/null",
                             &err),
                  1)
            << c.file;
        const std::string want = dir_ / c.file + ": " + c.reason;
        // Only the prefix is compared, so any detail after the reason is allowed.
        EXPECT_EQ(err.substr(0, want.size()), want) << err;
    }
    // Nothing was written anywhere but the sources and the settings.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.Path()))
        ++entries;
    // Six entries: a.wav, deep.wav, text.wav, a.mp3, the no-plugins folder and Settings.dat.
    EXPECT_EQ(entries, 6u);
}

TEST_F(VlkconvertTest, UnusableOutputFolderFailsEveryFileAndWritesNothingElsewhere) {
    // Even root cannot create files in /proc; a missing folder or a file in its place is never
    // swapped for the source's folder.
    test::WriteBytes(dir_ / "a.wav", test::MakeWav(1, 8000, 8, std::vector<uint8_t>(100, 1)));
    // A regular file, so "plain-file/" names a folder that cannot exist.
    test::WriteBytes(dir_ / "plain-file", {});
    for (const std::string& folder :
         {std::string("/proc/"), dir_ / "missing/", dir_ / "plain-file/"}) {
        ConverterSettings s = DefaultSettings();
        s.general.outputLocation = OutputLocation::OutputFolder;
        SetOutputFolder(s.general, folder);
        const std::string settings = WriteSettings(dir_, s);
        std::string out;
        // No --target is given; the run uses whatever target the settings hold.
        EXPECT_EQ(RunCommand(Vlkconvert() + " --settings " + ShellQuote(settings) + " " +
                                 ShellQuote(dir_ / "a.wav") + " 2>" + ShellQuote(dir_ / "err"),
                             &out),
                  1)
            << folder;
        EXPECT_EQ(Columns(Lines(out).at(0)).at(3), "发生错误     ") << folder;
        const auto err = test::ReadBytes(dir_ / "err");
        EXPECT_NE(std::string(err.begin(), err.end()).find(": output folder unusable"),
                  std::string::npos)
            << folder;
        std::vector<std::string> entries;
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
            entries.push_back(e.path().filename().string());
        std::sort(entries.begin(), entries.end());
        // Neither the missing folder nor any output was created beside the source.
        EXPECT_EQ(entries, (std::vector<std::string>{"Settings.dat", "a.wav", "err", "plain-file"}))
            << folder;
    }
}

TEST_F(VlkconvertTest, UsageErrorsExitWithTwo) {
    // Each call must exit with 2: no arguments, an unknown target or option, --info with --target
    // or -j, 65 jobs, a non-numeric or negative job count, or an unknown language.
    for (const char* args :
         {"", "--target wma x.wav", "--bogus x.wav", "--info --target wav x", "--jobs 65 x.wav",
          "-j two x.wav", "-j -1 x.wav", "--info -j 2 x", "--lang fr x.wav"}) {
        EXPECT_EQ(RunCommand(Vlkconvert() + " " + args + " 2>/dev/null"), 2) << args;
    }
}

TEST_F(VlkconvertTest, JobsConvertSeveralFilesAtOnceWithTheSameRows) {
    std::string files;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "f" + std::to_string(i) + ".wav";
        // Each file is filled with a different byte, so the four outputs differ.
        test::WriteBytes(dir_ / name, test::MakeWav(2, 8000, 16, std::vector<uint8_t>(8000, i)));
        files += " " + ShellQuote(dir_ / name);
    }
    std::string one, four;
    ASSERT_EQ(RunCommand(Vlkconvert() + " --target ape -j 1" + files, &one), 0);
    // The first run's outputs are removed, so the second run writes the same names and its rows
    // can match.
    for (int i = 0; i < 4; ++i) std::filesystem::remove(dir_ / ("f" + std::to_string(i) + ".ape"));
    ASSERT_EQ(RunCommand(Vlkconvert() + " --target ape --jobs 4" + files, &four), 0);
    // Four jobs must print the same rows in the same order as one job.
    EXPECT_EQ(four, one);
    EXPECT_EQ(Lines(four).size(), 4u);
}

TEST_F(VlkconvertTest, LangEnPrintsTheStatesInEnglish) {
    test::WriteBytes(dir_ / "a.wav", test::MakeWav(1, 8000, 8, std::vector<uint8_t>(100, 1)));
    // Two bytes are not a WAV, so b.wav fails and the run exits with 1.
    test::WriteBytes(dir_ / "b.wav", {'n', 'o'});
    std::string out;
    EXPECT_EQ(RunCommand(Vlkconvert() + " --lang en --target ape " + ShellQuote(dir_ / "a.wav") +
                             " " + ShellQuote(dir_ / "b.wav") + " 2>/dev/null",
                         &out),
              1);
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Columns(lines[0]).at(3), "done");
    EXPECT_EQ(Columns(lines[1]).at(3), "failed");
    std::string info;
    // --info lists the files without converting; a listed file's state is scheduled.
    ASSERT_EQ(RunCommand(Vlkconvert() + " --info --lang en " + ShellQuote(dir_ / "a.wav"), &info),
              0);
    EXPECT_EQ(Columns(Lines(info).at(0)).at(3), "scheduled");
}

TEST_F(VlkconvertTest, NothingQueuedLeavesRowsAsListed) {
    test::WriteBytes(dir_ / "a.vqf", {});
    std::string out;
    // Exit status 0 although the file is not converted, because a file never queued is not a
    // failure.
    EXPECT_EQ(RunCommand(Vlkconvert() + " " + ShellQuote(dir_ / "a.vqf") + " 2>/dev/null", &out),
              0);
    // TwinVQ is listed, never converted, and its row says so.
    EXPECT_EQ(Columns(Lines(out).at(0)).at(3), "未预定的   ");
}

}  // namespace
}  // namespace vlk
