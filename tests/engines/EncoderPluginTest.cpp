// SPDX-License-Identifier: GPL-3.0-or-later
// The lossy engines over our encoder plug-ins (Opus, AAC in MP4): the length they give back,
// their channels and how close the decoded audio is to the source, by ffmpeg's decoders, plus
// what each container must hold (the Opus pre-skip, the MP4 edit list and its index in front).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

using test::RunCommand;
using test::ShellQuote;

class EncoderPluginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::HaveOracles() || !test::HaveTool("sox") || !test::HaveTool("opusinfo")) {
            GTEST_SKIP() << "ffmpeg, sox or opus-tools missing";
        }
    }
    test::ScratchDir dir_;
};

// ffmpeg's decode of a file at 48 kHz as 16-bit samples.
std::vector<int16_t> At48k(const std::string& path) {
    std::string raw;
    RunCommand("ffmpeg -v error -i " + ShellQuote(path) + " -ar 48000 -f s16le -", &raw);
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

struct Case {
    const char* name;
    int channels, bits, rate, frames;
    double floorDb;  // waveform SNR of tones at the default bitrate
};

// Tones of a different pitch in every channel; the fourth of six is the LFE, which both codecs
// keep to low frequencies.
void MakeSource(const std::string& path, const Case& c) {
    std::string tones;
    for (int ch = 0; ch < c.channels; ++ch) {
        const bool lfe = c.channels == 6 && ch == 3;
        tones += " sine " + std::to_string(lfe ? 60 : 300 + 150 * ch);
    }
    ASSERT_EQ(
        RunCommand("sox -D -r " + std::to_string(c.rate) + " -n -b " + std::to_string(c.bits) +
                   " -c " + std::to_string(c.channels) + " " + ShellQuote(path) + " synth " +
                   std::to_string(c.frames) + "s" + tones + " vol 0.5"),
        0);
}

TEST_F(EncoderPluginTest, OpusKeepsTheLengthAt48kHzAndTheChannels) {
    const Case cases[] = {
        {"16-bit stereo at 44.1 kHz", 2, 16, 44100, 66150, 30},
        {"24-bit stereo at 48 kHz", 2, 24, 48000, 48001, 30},
        {"mono stays mono", 1, 16, 44100, 44100, 30},
        {"5.1 at 48 kHz", 6, 16, 48000, 96000, 16},
        {"mono at 22.05 kHz", 1, 16, 22050, 33333, 25},
    };
    const OpusSettings::Mode modes[] = {OpusSettings::Mode::Vbr, OpusSettings::Mode::Cbr,
                                        OpusSettings::Mode::ConstrainedVbr};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir_ / "in.wav", out = dir_ / "out.opus";
        MakeSource(source, c);
        ConversionTask task;
        OpusSettings settings;
        settings.mode = modes[n++ % 3];
        test::Prepare(task, source, out, settings, 40, 60);
        EncOpusThread(&task);
        ASSERT_EQ(task.Status(), StepStatus::Done) << task.Outcome().Text();
        EXPECT_EQ(task.progress.load(), 100);

        EXPECT_EQ(test::Probe(out).channels, c.channels);
        const auto decoded = test::FfmpegDecode(out);
        const size_t expected = size_t(std::llround(double(c.frames) * 48000 / c.rate));
        EXPECT_EQ(decoded.size(), expected * size_t(c.channels));
        std::string info;
        RunCommand("opusinfo " + ShellQuote(out), &info);
        EXPECT_NE(info.find("Pre-skip: "), std::string::npos) << info;
        EXPECT_GE(test::SnrDb(At48k(source), decoded), c.floorDb);
    }
}

TEST_F(EncoderPluginTest, AacInMp4KeepsTheLengthTheChannelsAndPutsItsIndexFirst) {
    const Case cases[] = {
        {"16-bit stereo at 44.1 kHz", 2, 16, 44100, 66150, 20},
        {"24-bit stereo at 48 kHz", 2, 24, 48000, 48001, 20},
        {"mono", 1, 16, 44100, 44100, 20},
        {"5.1 at 48 kHz", 6, 16, 48000, 96000, 14},
        {"mono at 22.05 kHz", 1, 16, 22050, 33333, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir_ / "in.wav", out = dir_ / "out.m4a";
        MakeSource(source, c);
        ConversionTask task;
        test::Prepare(task, source, out, AacSettings{}, 40, 60);
        EncAacThread(&task);
        ASSERT_EQ(task.Status(), StepStatus::Done) << task.Outcome().Text();
        EXPECT_EQ(task.progress.load(), 100);

        const auto facts = test::Probe(out);
        EXPECT_EQ(facts.codec, "aac");
        EXPECT_EQ(facts.channels, c.channels);
        EXPECT_EQ(facts.sampleRate, c.rate);
        // The edit list gives the source's length: it trims the encoder's delay (ffmpeg's
        // decoder applies that part) and the last frame's padding.
        std::string edit;
        RunCommand(
            "ffprobe -v error -select_streams a:0 -show_entries stream=start_pts,"
            "duration_ts -of csv=p=0 " +
                ShellQuote(out),
            &edit);
        EXPECT_EQ(edit, "0," + std::to_string(c.frames) + "\n");
        const auto decoded = test::FfmpegDecode(out);
        EXPECT_GE(decoded.size(), size_t(c.frames) * size_t(c.channels));
        EXPECT_LT(decoded.size(), size_t(c.frames + 1024) * size_t(c.channels));
        EXPECT_GE(test::SnrDb(test::FfmpegDecode(source), decoded), c.floorDb);
        const auto bytes = test::ReadBytes(out);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_LT(text.find("moov"), text.find("mdat"));
        EXPECT_NE(text.find("elst"), std::string::npos);
    }
}

}  // namespace
}  // namespace vlk
