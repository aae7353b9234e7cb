// SPDX-License-Identifier: GPL-3.0-or-later
// The FLAC encoder engine through the FlacEnc plug-in, checked by ffmpeg's decoder, flac -t
// (which also checks the MD5 of the audio) and metaflac.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

using test::RunCommand;
using test::ShellQuote;

class EncFlacThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test compares against these external tools, so the test is skipped when any of
        // them is missing.
        if (!test::HaveOracles() || !test::HaveTool("sox") || !test::HaveTool("flac") ||
            !test::HaveTool("metaflac")) {
            GTEST_SKIP() << "ffmpeg, sox or flac missing";
        }
    }
    // A source whose every channel is a different tone.
    std::string Source(int channels, int bits, int rate, double seconds) {
        // Each call overwrites the same in.wav, so a case only reads its own source.
        const std::string path = dir_ / "in.wav";
        std::string tones;
        // Channel c plays 200 + 110·c Hz: 200 Hz for channel 0, 750 Hz for channel 5 of 5.1.
        for (int c = 0; c < channels; ++c) tones += " sine " + std::to_string(200 + 110 * c);
        // -D turns off sox's dither, so the samples do not vary from run to run. vol 0.7 leaves
        // headroom below clipping.
        EXPECT_EQ(
            RunCommand("sox -D -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) +
                       " -c " + std::to_string(channels) + " " + ShellQuote(path) + " synth " +
                       std::to_string(seconds) + tones + " vol 0.7"),
            0);
        return path;
    }
    StepStatus Encode(const std::string& source, const FlacSettings& settings) {
        ConversionTask task;
        // The engine reports progress inside a window of 10 to 90.
        test::Prepare(task, source, dir_ / "out.flac", settings, 10, 90);
        EncFlacThread(&task);
        // Whatever window is given, the final progress must be 100.
        EXPECT_EQ(task.progress.load(), 100);
        return task.Status();
    }
    test::ScratchDir dir_;
};

TEST_F(EncFlacThreadTest, EveryLayoutDecodesBackBitExactAndPassesItsOwnTest) {
    struct Case {
        const char* name;
        int channels, bits, rate, level;
        bool verify;
        const char* raw;  // ffmpeg's name for the samples
        const char* layout;
    };
    const Case cases[] = {
        {"16-bit stereo", 2, 16, 44100, 5, false, "s16le", "stereo"},
        {"24-bit stereo at 96 kHz, level 8, verified", 2, 24, 96000, 8, true, "s24le", "stereo"},
        {"mono, level 0", 1, 16, 44100, 0, false, "s16le", "mono"},
        {"5.1 at 24 bits and 48 kHz, verified", 6, 24, 48000, 5, true, "s24le", nullptr},
        {"8-bit", 1, 8, 22050, 5, false, "u8", "mono"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Source(c.channels, c.bits, c.rate, 1.3);
        ASSERT_EQ(Encode(source, {c.level, c.verify, {0, 0}}), StepStatus::Done);
        const std::string out = dir_ / "out.flac";
        // flac -t decodes the file and checks its stored MD5; any mismatch gives a nonzero exit.
        EXPECT_EQ(RunCommand("flac -s -t " + ShellQuote(out)), 0);
        const auto facts = test::Probe(out);
        EXPECT_EQ(facts.codec, "flac");
        EXPECT_EQ(facts.channels, c.channels);
        EXPECT_EQ(facts.sampleRate, c.rate);
        // The reference is ffmpeg's decode of the source in the same raw format, so the comparison
        // below is bit-exact.
        const auto pcm = test::FfmpegRaw(source, c.raw);
        ASSERT_FALSE(pcm.empty());
        EXPECT_TRUE(test::FfmpegRaw(out, c.raw) == pcm);
        std::string info;
        RunCommand("metaflac --show-bps --show-md5sum " + ShellQuote(out), &info);
        // --show-bps comes before --show-md5sum, so the first output line is the bits per sample.
        EXPECT_EQ(info.substr(0, info.find('\n')), std::to_string(c.bits));
        EXPECT_EQ(info.find("00000000000000000000000000000000"), std::string::npos) << info;
    }
}

TEST_F(EncFlacThreadTest, ALongSourceGetsASeekPointEveryTenSeconds) {
    // 25 s of mono at 8000 Hz is 200000 samples. Points at 0, 10 and 20 s make three.
    ASSERT_EQ(Encode(Source(1, 16, 8000, 25), {}), StepStatus::Done);
    std::string table;
    RunCommand("metaflac --list --block-type=SEEKTABLE " + ShellQuote(dir_ / "out.flac"), &table);
    EXPECT_NE(table.find("seek points: 3"), std::string::npos) << table;
    // Each point names the first sample of the block holding its time.
    const size_t third = table.find("point 2: sample_number=");
    ASSERT_NE(third, std::string::npos) << table;
    // 23 is the length of "point 2: sample_number=", so atol reads the number right after it.
    const long sample = std::atol(table.c_str() + third + 23);
    // These bounds accept any block of up to 4096 samples that holds sample 160000.
    EXPECT_GT(sample, 160000 - 4096);
    EXPECT_LE(sample, 160000);
}

}  // namespace
}  // namespace vlk
