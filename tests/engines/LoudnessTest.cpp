// SPDX-License-Identifier: GPL-3.0-or-later
// The loudness meter: BS.1770 levels of known signals, the gates, the ways samples reach it,
// album loudness over several files, and the gain fields' forms.
#include "engines/Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vlk {
namespace {

// Interleaved stereo sine of amplitude a (both channels alike), seconds long.
std::vector<float> Sine(double a, double seconds, uint32_t rate = 48000, double hz = 997) {
    std::vector<float> s;
    for (size_t i = 0; i < size_t(seconds * rate); ++i) {
        const float v = float(a * std::sin(2 * std::numbers::pi * hz * double(i) / rate));
        s.push_back(v), s.push_back(v);
    }
    return s;
}

LoudnessResult Measure(const std::vector<float>& stereo, uint32_t rate = 48000) {
    LoudnessMeter meter;
    EXPECT_TRUE(meter.Start(2, rate));
    meter.AddFloat(stereo.data(), stereo.size() / 2);
    return meter.Take();
}

// A 997 Hz sine at -20 dBFS in both channels reads -20 LUFS (0 dBFS in one channel reads
// -3.01); its true peak is its amplitude.
TEST(Loudness, KnownSineLevels) {
    const LoudnessResult r = Measure(Sine(0.1, 5));
    EXPECT_NEAR(r.Lufs(), -20.0, 0.05);
    EXPECT_NEAR(r.peak, 0.1, 0.001);
    // 5 s: a block every 100 ms from 400 ms on.
    EXPECT_EQ(r.blocks.size(), 47u);
}

// The relative gate leaves out what lies 10 LU under the rest (all but the blocks that overlap
// the loud part; ungated, the whole would read about -23 LUFS), the absolute one silence;
// silence alone reads -70 LUFS, a finite gain.
TEST(Loudness, Gates) {
    auto audio = Sine(0.1, 3);
    const auto quiet = Sine(0.003, 3);
    audio.insert(audio.end(), quiet.begin(), quiet.end());
    audio.resize(audio.size() + 2 * 48000 * 3, 0.0f);
    EXPECT_NEAR(Measure(audio).Lufs(), -20.0, 0.3);
    const LoudnessResult silent = Measure(std::vector<float>(2 * 48000 * 2, 0.0f));
    EXPECT_EQ(silent.Lufs(), -70.0);
    EXPECT_EQ(silent.peak, 0.0);
}

// 16-bit and 24-bit PCM read as the floats they stand for; a mono frame fills both channels
// (the encoder's up-mix), and of a stereo frame a mono meter takes the left channel (its
// down-mix).
TEST(Loudness, PcmLayouts) {
    const auto floats = Sine(0.25, 2, 44100, 440);
    const double expected = Measure(floats, 44100).Lufs();
    std::vector<uint8_t> pcm16, mono24, stereo16;
    for (size_t i = 0; i < floats.size(); i += 2) {
        const auto v16 = uint16_t(int16_t(std::lround(floats[i] * 32768)));
        const auto v24 = uint32_t(int32_t(std::lround(floats[i] * 8388608)));
        for (int c = 0; c < 2; ++c)
            pcm16.push_back(uint8_t(v16)), pcm16.push_back(uint8_t(v16 >> 8));
        mono24.insert(mono24.end(), {uint8_t(v24), uint8_t(v24 >> 8), uint8_t(v24 >> 16)});
        // The right channel is silent: a mono meter must not hear it.
        stereo16.insert(stereo16.end(), {uint8_t(v16), uint8_t(v16 >> 8), 0, 0});
    }
    const size_t frames = floats.size() / 2;
    struct Case {
        const std::vector<uint8_t>* raw;
        unsigned bytes, from, channels;
        double lufs;
    };
    for (const Case& c : {Case{&pcm16, 2, 2, 2, expected}, Case{&mono24, 3, 1, 2, expected},
                          Case{&stereo16, 2, 2, 1, expected - 3.01}}) {
        LoudnessMeter meter;
        ASSERT_TRUE(meter.Start(c.channels, 44100));
        // In two parts that split a hop, as reads do.
        const size_t half = 1234, frameBytes = size_t(c.bytes) * c.from;
        meter.AddPcm(c.raw->data(), half, c.bytes, c.from);
        meter.AddPcm(c.raw->data() + half * frameBytes, frames - half, c.bytes, c.from);
        EXPECT_NEAR(meter.Take().Lufs(), c.lufs, 0.02) << c.bytes << " bytes, " << c.from;
    }
}

// An album is gated over the blocks of all its files: two copies of a file read as the file,
// a track 6 LU under another lowers the
// album, and one more than 10 LU under it is gated out of the album as it would be in one file.
TEST(Loudness, AlbumGatesOverAllFiles) {
    const LoudnessResult loud = Measure(Sine(0.1, 4));
    const LoudnessResult quiet = Measure(Sine(0.05, 4));
    const LoudnessResult softer = Measure(Sine(0.003, 4));
    const LoudnessResult* same[] = {&loud, &loud};
    EXPECT_NEAR(AlbumLufs(same), loud.Lufs(), 1e-9);
    const LoudnessResult* mixed[] = {&loud, &quiet};
    EXPECT_LT(AlbumLufs(mixed), loud.Lufs() - 1);
    EXPECT_GT(AlbumLufs(mixed), quiet.Lufs() + 1);
    const LoudnessResult* gated[] = {&loud, &softer};
    EXPECT_NEAR(AlbumLufs(gated), loud.Lufs(), 0.01);
    EXPECT_EQ(AlbumPeak(mixed), loud.peak);
}

TEST(Loudness, GainFieldForms) {
    const GainValues track{-21.09, 0.259705}, album{-8.65, 0.50047};
    using Fields = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(GainFields(track, &album, false), (Fields{{"REPLAYGAIN_TRACK_GAIN", "3.09 dB"},
                                                        {"REPLAYGAIN_TRACK_PEAK", "0.259705"},
                                                        {"REPLAYGAIN_ALBUM_GAIN", "-9.35 dB"},
                                                        {"REPLAYGAIN_ALBUM_PEAK", "0.500470"}}));
    // Opus: Q7.8 against -23 LUFS, and no peak (the format defines none).
    EXPECT_EQ(GainFields(track, &album, true),
              (Fields{{"R128_TRACK_GAIN", "-489"}, {"R128_ALBUM_GAIN", "-3674"}}));
    EXPECT_EQ(GainFields(track, nullptr, true), (Fields{{"R128_TRACK_GAIN", "-489"}}));
    EXPECT_EQ(Q78(200), 32767);
    EXPECT_EQ(Q78(-200), -32768);
}

}  // namespace
}  // namespace vlk
