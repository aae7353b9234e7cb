// SPDX-License-Identifier: GPL-3.0-or-later
// The APE encoder engine through the MACDll plug-in, checked by ffmpeg's decoder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ByteOrder.h"
#include "engines/Engines.h"
#include "settings/ConverterSettings.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using Bytes = std::vector<uint8_t>;

// A linear congruential generator whose uint32 arithmetic wraps modulo 2^32. Only the top byte of
// each state is kept, because the low bits of such a generator cycle with short periods. The same
// n and seed always give the same bytes, so every run checks identical audio.
Bytes Noise(size_t n, uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return out;
}

// 16-bit stereo audio that compresses: a slow wave plus a little noise.
Bytes Music(size_t frames) {
    // Each frame is 4 bytes: a left and a right 16-bit little-endian sample.
    Bytes out(frames * 4);
    // Two noise bytes per frame, one per channel.
    const Bytes noise = Noise(frames * 2, 7);
    for (size_t f = 0; f < frames; ++f) {
        // Subtracting 128 and dividing by 4 gives -32..31, so the peak stays near 8032. That is
        // well inside int16, and the casts below never wrap. At f = 0 the sine is 0, so only the
        // noise term remains.
        const int l = int(8000.0 * std::sin(double(f) * 0.03)) + (noise[2 * f] - 128) / 4;
        const int r = int(6000.0 * std::sin(double(f) * 0.05)) + (noise[2 * f + 1] - 128) / 4;
        StoreLe16(&out[4 * f], uint16_t(int16_t(l)));
        StoreLe16(&out[4 * f + 2], uint16_t(int16_t(r)));
    }
    return out;
}

// A null settings pointer leaves task.settings at its default.
StepPlan MakeTask(const std::string& source, const std::string& destination,
                  const ApeMonkeySettings* settings) {
    StepPlan task;
    task.source = source;
    task.destination = destination;
    if (settings) task.settings = *settings;
    // base 40 plus span 60 ends at 100, the final progress the tests expect.
    task.base = 40;
    task.span = 60;
    return task;
}

class EncApeMonkeyThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every test decodes its output with ffmpeg, so without ffmpeg nothing can be checked.
        if (!test::HaveTool("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
    }
    test::ScratchDir dir_;
};

TEST_F(EncApeMonkeyThreadTest, EveryLevelAndLayoutDecodesBackExactly) {
    struct Layout {
        uint16_t channels, bits;
        const char* format;
    };
    // 8-bit WAV samples are unsigned, hence u8. 16-bit samples are signed, hence s16le.
    const Layout layouts[] = {{2, 16, "s16le"}, {1, 16, "s16le"}, {1, 8, "u8"}, {2, 8, "u8"}};
    for (const Layout& l : layouts) {
        // Only 16-bit stereo gets the compressible wave, 30000 frames or 120000 bytes. The other
        // layouts get 50000 noise bytes seeded by their bit depth. For 8-bit stereo that is 25000
        // frames.
        const Bytes pcm = l.bits == 16 && l.channels == 2 ? Music(30000) : Noise(50000, l.bits);
        test::WriteBytes(dir_ / "in.wav", test::MakeWav(l.channels, 44100, l.bits, pcm));
        for (int32_t level : {1000, 2000, 3000, 4000, 5000}) {
            // The last field is channels and bytes per sample: 16 bits gives 2, 8 bits gives 1.
            ApeMonkeySettings settings{0, level, {l.channels, uint16_t(l.bits / 8)}};
            ConversionTask task(MakeTask(dir_ / "in.wav", dir_ / "out.ape", &settings));
            // Runs to completion on this thread, so status and progress are final afterwards.
            EncApeMonkeyThread(&task);
            const std::string label = std::to_string(l.channels) + "ch " + std::to_string(l.bits) +
                                      "bit level " + std::to_string(level);
            EXPECT_EQ(task.Status(), StepStatus::Done) << label;
            EXPECT_EQ(task.progress, 100) << label;
            // Lossless: ffmpeg's raw decode must match the source PCM byte for byte.
            EXPECT_EQ(test::FfmpegRaw(dir_ / "out.ape", l.format), pcm) << label;
        }
    }
}

TEST_F(EncApeMonkeyThreadTest, EmptyAudioStillMakesAFile) {
    test::WriteBytes(dir_ / "in.wav", test::MakeWav(2, 44100, 16, {}));
    ApeMonkeySettings settings{1, 2000, {2, 2}};
    ConversionTask task(MakeTask(dir_ / "in.wav", dir_ / "out.ape", &settings));
    EncApeMonkeyThread(&task);
    EXPECT_EQ(task.Status(), StepStatus::Done);
    // Even with no samples, the step finishes Done and leaves an output file.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "out.ape"));
}

TEST_F(EncApeMonkeyThreadTest, CancelLeavesAValidShorterFile) {
    const Bytes pcm = Music(20000);
    test::WriteBytes(dir_ / "in.wav", test::MakeWav(2, 44100, 16, pcm));
    ApeMonkeySettings settings{1, 2000, {2, 2}};
    ConversionTask task(MakeTask(dir_ / "in.wav", dir_ / "out.ape", &settings));
    // Cancel is already set when the engine starts.
    task.cancel = 1;
    EncApeMonkeyThread(&task);
    EXPECT_EQ(task.Status(), StepStatus::Cancelled);
    // Only the first 1024 bytes (256 stereo 16-bit frames) are expected, and they must still
    // decode as a valid file.
    EXPECT_EQ(test::FfmpegRaw(dir_ / "out.ape", "s16le"), Bytes(pcm.begin(), pcm.begin() + 1024));
}

TEST_F(EncApeMonkeyThreadTest, FailuresHaveTheirReasons) {
    // Four bytes that are no RIFF header.
    test::WriteBytes(dir_ / "text.wav", {'n', 'o', 'p', 'e'});
    test::WriteBytes(dir_ / "in.wav", test::MakeWav(2, 44100, 16, Music(100)));
    // 1200 zero bytes are 100 frames of 6 channels × 2 bytes.
    test::WriteBytes(dir_ / "6ch.wav", test::MakeWav(6, 44100, 16, Bytes(1200, 0)));
    ApeMonkeySettings settings{1, 2000, {2, 2}};
    struct Case {
        const char* name;
        std::string source, destination;
        FailReason reason;
    };
    // "no/d.ape" names a folder that does not exist. /dev/full opens but fails every write with no
    // space left.
    for (const Case& c :
         {Case{"missing source", dir_ / "none.wav", dir_ / "a.ape", FailReason::SourceUnreadable},
          Case{"not a WAV", dir_ / "text.wav", dir_ / "b.ape", FailReason::NotThisFormat},
          Case{"six channels", dir_ / "6ch.wav", dir_ / "c.ape", FailReason::LayoutNotSupported},
          Case{"unwritable output", dir_ / "in.wav", dir_ / "no/d.ape", FailReason::WriteFailed},
          Case{"full disk", dir_ / "in.wav", "/dev/full", FailReason::WriteFailed}}) {
        ConversionTask task(MakeTask(c.source, c.destination, &settings));
        EncApeMonkeyThread(&task);
        EXPECT_EQ(task.Status(), StepStatus::Failed) << c.name;
        // On a mismatch, the outcome's text is printed to show which reason the engine gave.
        EXPECT_EQ(task.outcome.reason, c.reason) << c.name << ": " << task.Outcome().Text();
    }
}

}  // namespace
}  // namespace vlk
