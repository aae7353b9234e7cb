// SPDX-License-Identifier: GPL-3.0-or-later
// The lossless targets keeping what their sources have (--bits source, --channels source): bit
// depth and channels read back by ffprobe, samples compared through ffmpeg, the WAV format tag
// read from the file; and the options and stored choice of the newer targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ByteOrder.h"
#include "cli/CliTestSupport.h"

namespace vlk {
namespace {

using namespace vlk::test;

// Each test gets its own ScratchDir; Run points every call at dir/Settings.dat, and the tests read
// their outputs from dir/out.
class VlkconvertSourceLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // All three tools are needed: sox makes the sources, ffprobe reads the layout back, and
        // ffmpeg decodes the samples.
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe") || !HaveTool("sox")) {
            GTEST_SKIP() << "ffmpeg or sox missing";
        }
        WriteOutFolderSettings(dir);
    }
    // Standard output is thrown away, so anything captured in errors, including the summary lines
    // checked later, comes from standard error.
    int Run(const std::string& args, std::string* errors = nullptr) {
        const std::string err = dir / "stderr.txt";
        const int code =
            RunCommand(Vlkconvert() + " --settings " + ShellQuote(dir / "Settings.dat") + " " +
                       args + " >/dev/null 2>" + ShellQuote(err));
        if (errors) *errors = ReadText(err);
        return code;
    }
    // ffprobe's channels and sample width of the first audio stream.
    std::pair<int, int> Layout(const std::string& path) {
        std::string out;
        // The exit code is ignored. A missing or unreadable file gives no lines, so Layout returns
        // {0, 0} and the comparison fails on its own.
        RunCommand(
            "ffprobe -v error -select_streams a:0 -show_entries "
            "stream=channels,bits_per_sample,bits_per_raw_sample -of default=nw=1 " +
                ShellQuote(path),
            &out);
        int channels = 0, bits = 0;
        for (const auto& line : Lines(out)) {
            const auto eq = line.find('=');
            // A line without '=' makes eq npos, and npos + 1 wraps to 0, so atoi reads the whole
            // line. Only lines that start with one of the two prefixes below are used.
            const int value = std::atoi(line.c_str() + eq + 1);
            if (line.starts_with("channels=")) channels = value;
            // ffprobe prints both bits_per_sample and bits_per_raw_sample. A value of 0 or "N/A"
            // (which atoi reads as 0) is skipped, so the last positive one wins.
            if (line.starts_with("bits_per") && value > 0) bits = value;
        }
        return {channels, bits};
    }
    // Samples as 32-bit values, so that every width compares on one scale.
    std::vector<int32_t> Samples(const std::string& path) {
        // Decoding every file to s32le puts an 8-bit, 16-bit, 24-bit or float source on one
        // integer scale, so input and output compare sample by sample.
        const auto raw = FfmpegRaw(path, "s32le");
        // Integer division drops a trailing partial sample, if any.
        std::vector<int32_t> out(raw.size() / 4);
        for (size_t i = 0; i < out.size(); ++i) out[i] = int32_t(LoadLe32(&raw[4 * i]));
        return out;
    }
    ScratchDir dir;
};

TEST_F(VlkconvertSourceLayout, LosslessTargetsKeepTheSourcesBitsAndChannels) {
    struct Source {
        const char* name;
        const char* sox;  // sox's options for the file
        int channels, bits;
        int keptBits;  // what "source" keeps
        bool exact;    // integer samples that fit: kept bit for bit
    };
    // The 32-bit integer and float sources cannot be kept bit for bit, so "source" is expected to
    // give 24 bits and they are compared within a tolerance instead.
    const Source sources[] = {
        {"u8-mono.wav", "-r 22050 -b 8 -c 1", 1, 8, 8, true},
        {"s16-stereo.wav", "-r 44100 -b 16 -c 2", 2, 16, 16, true},
        {"s24-51.wav", "-r 48000 -b 24 -c 6", 6, 24, 24, true},
        {"s32-mono.wav", "-r 44100 -b 32 -c 1", 1, 32, 24, false},
        {"f32-stereo.wav", "-r 44100 -e floating-point -b 32 -c 2", 2, 32, 24, false},
    };
    for (const Source& s : sources) {
        std::string tones;
        // Each channel gets its own frequency (220, 310, 400, …), so a dropped or swapped channel
        // changes the samples. For example, the six-channel source runs from 220 to 670 Hz.
        for (int c = 0; c < s.channels; ++c) tones += " sine " + std::to_string(220 + 90 * c);
        // -D turns off sox's dither so the sources are deterministic, and vol 0.6 keeps the summed
        // tones below full scale.
        ASSERT_EQ(RunCommand("sox -D -n " + std::string(s.sox) + " " + ShellQuote(dir / s.name) +
                             " synth 0.4" + tones + " vol 0.6"),
                  0);
    }
    for (const char* target : {"wav", "ape", "flac"}) {
        const std::string ext = std::string(".") + target;
        for (const Source& s : sources) {
            SCOPED_TRACE(std::string(s.name) + " -> " + target);
            const std::string stem = std::filesystem::path(s.name).stem().string();
            const std::string out = dir / ("out/" + stem + ext);
            std::string errors;
            const int code = Run(std::string("--target ") + target +
                                     " --bits source --channels source " + ShellQuote(dir / s.name),
                                 &errors);
            // Only s24-51.wav has more than two channels, so this is the one refused case. The
            // test checks that nothing was written as well as the message.
            if (std::string(target) == "ape" && s.channels > 2) {
                // Our Monkey's Audio codec holds one or two channels: refused with the reason.
                EXPECT_EQ(code, 1);
                EXPECT_NE(errors.find("this format holds 1 to 2 channels"), std::string::npos)
                    << errors;
                EXPECT_FALSE(std::filesystem::exists(out));
                continue;
            }
            ASSERT_EQ(code, 0) << errors;
            // keptBits, not bits, is the expected width: 32 for the 32-bit sources would be wrong.
            EXPECT_EQ(Layout(out), std::pair(s.channels, s.keptBits));
            const auto in = Samples(dir / s.name), got = Samples(out);
            ASSERT_EQ(got.size(), in.size());
            if (s.exact) {
                // The exact sources must match bit for bit after the round trip.
                EXPECT_TRUE(got == in);
            } else {
                // Reduced to 24 bits with dither: within two steps of 24 bits.
                int64_t worst = 0;
                for (size_t i = 0; i < in.size(); ++i)
                    worst = std::max(worst, std::abs(int64_t(got[i]) - int64_t(in[i])));
                // On the 32-bit scale one 24-bit step is 2^8 = 256, so two steps allows a
                // difference of at most 512.
                EXPECT_LE(worst, 2 * 256);
            }
            if (std::string(target) == "wav") {
                const auto bytes = ReadBytes(out);
                // WAVE_FORMAT_EXTENSIBLE is expected for more than two channels or more than 16
                // bits. For example, s16-stereo stays plain PCM (tag 1), and s24-51 becomes
                // 0xFFFE.
                const bool extensible = s.channels > 2 || s.keptBits > 16;
                // Byte 20 is the format tag when the fmt chunk directly follows the 12-byte RIFF
                // header and its own 8-byte chunk header.
                EXPECT_EQ(LoadLe16(&bytes[20]), extensible ? 0xFFFE : 1);
            }
        }
    }
}

TEST_F(VlkconvertSourceLayout, TheOlderTargetsKeepSixteenBitStereoUnlessAskedAndSaySo) {
    ASSERT_EQ(RunCommand("sox -D -n -r 48000 -b 24 -c 6 " + ShellQuote(dir / "s.wav") +
                         " synth 0.3 sine 200 sine 300 sine 400 sine 500 sine 600 sine 700"),
              0);
    // The summary says what a lossless output lost; a lossy one is not expected to keep it.
    std::string said;
    // With no --bits or --channels, the WAV target writes 16-bit stereo from the 24-bit
    // six-channel source and reports the loss.
    ASSERT_EQ(Run("--target wav " + ShellQuote(dir / "s.wav"), &said), 0);
    EXPECT_EQ(Layout(dir / "out/s.wav"), std::pair(2, 16));
    EXPECT_NE(said.find("kept 16 of the source's 24 bits, 2 of its 6 channels"), std::string::npos)
        << said;
    ASSERT_EQ(Run("--target ape " + ShellQuote(dir / "s.wav"), &said), 0);
    EXPECT_NE(said.find("kept 16 of the source's 24 bits"), std::string::npos) << said;
    ASSERT_EQ(Run("--target opus --channels 2 " + ShellQuote(dir / "s.wav"), &said), 0);
    // A lossy target prints no such summary, even though it also dropped four channels.
    EXPECT_EQ(said, "");
    // --bits 24 is not a choice of the older targets; the FLAC target keeps by default.
    std::string errors;
    // Exit code 2 marks a refused option, as in the other tests.
    EXPECT_EQ(Run("--target wav --bits 24 " + ShellQuote(dir / "s.wav"), &errors), 2);
    ASSERT_EQ(Run("--target flac " + ShellQuote(dir / "s.wav")), 0);
    // Unlike WAV and APE, FLAC keeps 6 channels and 24 bits with no options given.
    EXPECT_EQ(Layout(dir / "out/s.flac"), std::pair(6, 24));
    ASSERT_EQ(Run("--target flac --bits 16 --channels 2 " + ShellQuote(dir / "s.wav")), 0);
    EXPECT_EQ(Layout(dir / "out/s.flac"), std::pair(2, 16));
}

// A lossy target asked to keep the source's channels encodes a mono source as mono (doubling it
// costs bits for nothing) and anything wider as its stereo; by default mono becomes stereo.
TEST_F(VlkconvertSourceLayout, LossyTargetsKeepAMonoSourceMonoWhenAsked) {
    ASSERT_EQ(RunCommand("sox -D -n -r 44100 -b 16 -c 1 " + ShellQuote(dir / "mono.wav") +
                         " synth 0.5 sine 440"),
              0);
    ASSERT_EQ(RunCommand("sox -D -n -r 44100 -b 24 -c 1 " + ShellQuote(dir / "mono24.wav") +
                         " synth 0.5 sine 440"),
              0);
    ASSERT_EQ(RunCommand("sox -D -n -r 44100 -b 16 -c 6 " + ShellQuote(dir / "six.wav") +
                         " synth 0.5 sine 200 sine 300 sine 400 sine 500 sine 600 sine 700"),
              0);
    for (const char* target : {"lame", "gogo", "blade", "ogg"}) {
        SCOPED_TRACE(target);
        const std::string ext = std::string(target) == "ogg" ? ".ogg" : ".mp3";
        // All three sources go through one run, so they land in out/ under their stems with the
        // target's extension.
        ASSERT_EQ(Run(std::string("--target ") + target + " --channels source " +
                      ShellQuote(dir / "mono.wav") + " " + ShellQuote(dir / "mono24.wav") + " " +
                      ShellQuote(dir / "six.wav")),
                  0);
        EXPECT_EQ(Layout(dir / ("out/mono" + ext)).first, 1);
        EXPECT_EQ(Layout(dir / ("out/mono24" + ext)).first, 1);
        // The six-channel source comes out as stereo even though "source" was asked for.
        EXPECT_EQ(Layout(dir / ("out/six" + ext)).first, 2);
        // The old mono output is removed so that the default run below writes a fresh file,
        // instead of meeting one that already exists.
        std::filesystem::remove(dir / ("out/mono" + ext));
        ASSERT_EQ(Run(std::string("--target ") + target + " " + ShellQuote(dir / "mono.wav")), 0);
        EXPECT_EQ(Layout(dir / ("out/mono" + ext)).first, 2);
        // out/ is emptied and made again so that each target starts with no leftover files.
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
    }
}

TEST_F(VlkconvertSourceLayout, OptionRowsOfTheNewerTargets) {
    struct Case {
        const char* args;
        int code;
        const char* says;  // in standard error, or in --list-options' output
    };
    // x.wav is never created. The code-2 cases are expected to fail on the option alone, and the
    // code-0 cases only list options. Each listing row shows key, type, default, allowed values
    // and current value, in that order.
    const Case cases[] = {
        {"--target flac --level 9 x.wav", 2, "--level: flac takes 0 to 8, not 9"},
        {"--target opus --bitrate 5 x.wav", 2, "--bitrate: opus takes 6 to 510, not 5"},
        {"--target lame --bits source x.wav", 2, "the lame target has no such setting"},
        {"--target lame --channels source --list-options", 0,
         "lame.source_channels\tflag\t0\t0 or 1\t1"},
        {"--target ogg --channels source --channels 2 --list-options", 0,
         "ogg.source_channels\tflag\t0\t0 or 1\t0"},
        {"--target opus --channels source --list-options", 0, "opus.channels\tchoice\tsource"},
        {"--set flac.level=8 --list-options", 0, "flac.level\tinteger\t5\t0 to 8\t8\tvlk.conf"},
        {"--target opus --level 3 --bitrate 96 --list-options", 0,
         "opus.complexity\tinteger\t10\t0 to 10\t3"},
        {"--target wav --bits source --list-options", 0, "wav.source_bits\tflag\t0\t0 or 1\t1"},
        {"--set opus.mode=abr x.wav", 2, "opus.mode takes vbr, cvbr or cbr, not abr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        // Standard error and standard output are merged, so says can match either an error message
        // or a listing row.
        const int code = RunCommand(Vlkconvert() + " --settings " +
                                        ShellQuote(dir / "Settings.dat") + " " + c.args + " 2>&1",
                                    &out);
        EXPECT_EQ(code, c.code);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

TEST_F(VlkconvertSourceLayout, ANewerTargetIsStoredWhereAnOlderReaderStillFindsOneItKnows) {
    const std::string saved = dir / "saved/Settings.dat";
    // Stored is the number found in the file's second 32-bit field. FLAC is expected to be stored
    // as 6 and Opus as 5, which are the numbers --list-targets gives APE and Ogg, while lame keeps
    // its own 3.
    for (const auto& [target, stored] : {std::pair{"flac", 6}, {"opus", 5}, {"lame", 3}}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(Run(std::string("--target ") + target + " --write-settings " + ShellQuote(saved)),
                  0);
        const auto image = ReadBytes(saved);
        ASSERT_EQ(image.size(), kSettingsFileSize);
        EXPECT_EQ(int32_t(LoadLe32(&image[4])), stored);
        std::string listed;
        RunCommand(Vlkconvert() + " --settings " + ShellQuote(saved) + " --list-options", &listed);
        // Even so, the listing names the target that was asked for, with Settings.dat as its
        // source.
        EXPECT_NE(listed.find(std::string("\t") + target + "\tSettings.dat"), std::string::npos)
            << listed;
    }
    // An older version that stores another target since leaves vlk.conf as it was: the target it
    // stored wins.
    ASSERT_EQ(Run("--target opus --write-settings " + ShellQuote(saved)), 0);
    ConverterSettings older = DefaultSettings();
    // The file is rewritten with only the stored target changed, to 3, which differs from the 5
    // the Opus run stored.
    older.targetFormat = 3;
    WriteSettingsFile(saved, older);
    std::string listed;
    RunCommand(Vlkconvert() + " --settings " + ShellQuote(saved) + " --list-options", &listed);
    // Because the stored number no longer matches what Opus was stored as, lame from the file is
    // what the listing shows.
    EXPECT_NE(listed.find("\tlame\tSettings.dat"), std::string::npos) << listed;
}

}  // namespace
}  // namespace vlk
