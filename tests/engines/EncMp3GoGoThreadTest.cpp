// SPDX-License-Identifier: GPL-3.0-or-later
// EncMp3GoGoThread: the settings as the output shows them (ffprobe, ffmpeg, frame header bits,
// tag frame), sources the plug-in reads itself, a source without frames, failures, and whole
// conversions from WAV, MP3 and Ogg sources through vlkconvert.
#include "engines/Engines.h"
#include "engines/Mp3FrameTestSupport.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

using namespace vlk::test;

Mp3GoGoSettings Defaults() {
    return DefaultSettings().mp3GoGo;
}

using EncMp3GoGoTest = Mp3EncoderFixture<Mp3GoGoSettings, &EncMp3GoGoThread>;

TEST_F(EncMp3GoGoTest, SettingsShowInTheOutput) {
    constexpr double kSeconds = 3.0;
    struct Case {
        const char* name;
        uint32_t sourceRate;
        void (*edit)(Mp3GoGoSettings&);
        int channels, rate, mode, emphasis, bitrate;  // bitrate 0: varies
        const char* tag;  // "Info" at a constant bitrate, else "Xing"; with the LAME extension
    };
    const Case cases[] = {
        // The VBR tag kind gets the LAME tag too, at a constant bitrate as well.
        {"defaults: stereo 128, 50/15 emphasis", 44100, [](Mp3GoGoSettings&) {}, 2, 44100, 0, 1,
         128, "Info"},
        {"joint, CCITT, LAME tag", 44100,
         [](Mp3GoGoSettings& s) {
             s.channelMode = 3;
             s.emphasis = 3;
             s.tagKind = 1;
         },
         2, 44100, 1, 3, 128, "Info"},
        // Mono from the stereo intermediate is its left channel.
        {"mono 64, no emphasis", 44100,
         [](Mp3GoGoSettings& s) {
             s.channelMode = 1;
             s.bitrate = 64;
             s.emphasis = 0;
         },
         1, 44100, 3, 0, 64, "Info"},
        {"resampled to 32000", 44100,
         [](Mp3GoGoSettings& s) {
             s.sampleRateMode = 2;
             s.resampleRate = 32000;
             s.tagKind = 1;
         },
         2, 32000, 0, 1, 128, "Info"},
        {"source rate kept at 22050, bitrate above MPEG-2's", 22050,
         [](Mp3GoGoSettings& s) {
             s.bitrate = 320;
             s.emphasis = 0;
         },
         2, 22050, 0, 0, 160, "Info"},
        // MP3 has no 96 kHz: keeping the rate means the nearest one it has.
        {"96 kHz source, rate kept", 96000, [](Mp3GoGoSettings& s) { s.tagKind = 1; }, 2, 48000, 0,
         1, 128, "Info"},
        {"VBR 96..256 with the VBR tag", 44100,
         [](Mp3GoGoSettings& s) {
             s.bitrateMode = 3;
             s.vbrMinBitrate = 96;
             s.vbrMaxBitrate = 256;
         },
         2, 44100, 0, 1, 0, "Xing"},
        {"ABR 160 with the LAME tag, quality 5, no psychoacoustics", 44100,
         [](Mp3GoGoSettings& s) {
             s.bitrateMode = 2;
             s.bitrate = 160;
             s.tagKind = 1;
             s.quality = 5;
             s.psychoacoustics = 0;
             s.lowpassFilter = 0;
         },
         2, 44100, 0, 1, 0, "Xing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frames = size_t(kSeconds * c.sourceRate);
        WriteWavFile(dir / "in.wav", 2, c.sourceRate,
                     TwoTones(c.sourceRate, frames, {kLeftTones, kRightTones}));
        Mp3GoGoSettings s = Defaults();
        c.edit(s);
        const auto mp3 = Encode(dir / "in.wav", s, 40, 60);
        ASSERT_EQ(int32_t(task.Status()), 1);
        EXPECT_GE(trace.lowest, 40);
        EXPECT_EQ(trace.highest, 100);

        const Mp3Tag tag = TagFrame(mp3);
        EXPECT_EQ(tag.name, c.tag);
        EXPECT_TRUE(tag.lameExtension);
        Mp3Frame f = FirstFrame(mp3);
        ASSERT_TRUE(f.found);
        f = FirstFrame({mp3.begin() + long(f.length), mp3.end()});
        EXPECT_EQ(f.rate, c.rate);
        EXPECT_EQ(f.mode, c.mode);
        EXPECT_EQ(f.emphasis, c.emphasis);
        if (c.bitrate) {
            EXPECT_EQ(f.bitrate, c.bitrate);
        }
        EXPECT_FALSE(f.privateBit);
        EXPECT_FALSE(f.copyright);

        const ProbeFacts facts = Probe(dir / "out.mp3");
        EXPECT_EQ(facts.codec, "mp3");
        EXPECT_EQ(facts.channels, c.channels);
        EXPECT_EQ(facts.sampleRate, c.rate);
        // The LAME extension's delay and padding leave exactly the source's samples, in place.
        const auto decoded = FfmpegDecode(dir / "out.mp3");
        const auto outFrames = size_t(kSeconds * c.rate);
        for (size_t ch = 0; ch < size_t(c.channels); ++ch) {
            const auto reference =
                TwoTones(uint32_t(c.rate), outFrames, {ch == 0 ? kLeftTones : kRightTones});
            const auto channel = Channel(decoded, size_t(c.channels), ch);
            const Alignment a = AlignedSnr(reference, channel);
            EXPECT_GT(a.snr, 15.0) << "channel " << ch;
            EXPECT_EQ(a.lag, 0u);
            EXPECT_EQ(channel.size(), outFrames);
        }
    }
}

TEST_F(EncMp3GoGoTest, EightBitMonoSourceAndASourceWithoutFrames) {
    const auto mono = Sines(44100, 44100, {700.0});
    std::vector<uint8_t> pcm8(mono.size());
    for (size_t i = 0; i < mono.size(); ++i) pcm8[i] = uint8_t((mono[i] >> 8) + 128);
    WriteBytes(dir / "mono8.wav", MakeWav(1, 44100, 8, pcm8));
    Mp3GoGoSettings s = Defaults();
    s.tagKind = 1;
    Encode(dir / "mono8.wav", s);
    ASSERT_EQ(int32_t(task.Status()), 1);
    const auto decoded = FfmpegDecode(dir / "out.mp3");
    ASSERT_EQ(decoded.size(), mono.size() * 2);
    EXPECT_GT(SnrDb(mono, Channel(decoded, 2, 0)), 20.0);
    EXPECT_GT(SnrDb(mono, Channel(decoded, 2, 1)), 20.0);

    // No audio: the plug-in counts no frames, and the bar must not divide by that.
    WriteBytes(dir / "empty.wav", MakeWav(2, 44100, 16, {}));
    Encode(dir / "empty.wav", Defaults(), 10, 90);
    EXPECT_EQ(int32_t(task.Status()), 1);
    EXPECT_GE(trace.lowest, 10);
    EXPECT_EQ(trace.highest, 100);
}

// Whole conversions through the planner and scheduler: decode, re-format, encode.
TEST_F(EncMp3GoGoTest, ConvertsWavMp3AndOggSources) {
    if (!HaveTool("lame") || !HaveTool("oggenc")) GTEST_SKIP() << "lame/oggenc missing";
    WriteWavFile(dir / "w.wav", 2, 22050, TwoTones(22050, 2 * 22050, {kLeftTones, kRightTones}));
    WriteWavFile(dir / "src.wav", 2, 44100, TwoTones(44100, 2 * 44100, {kRightTones, kLeftTones}));
    ASSERT_EQ(RunCommand("lame --quiet -b 192 " + ShellQuote(dir / "src.wav") + " " +
                         ShellQuote(dir / "m.mp3")),
              0);
    ASSERT_EQ(RunCommand("oggenc -Q -q 6 -o " + ShellQuote(dir / "o.ogg") + " " +
                         ShellQuote(dir / "src.wav")),
              0);
    ConverterSettings s = DefaultSettings();
    s.general.existingFilePolicy = ExistingFilePolicy::Rename;
    s.checkValue = ComputeSettingsCheckValue(s);
    const auto image = EncodeSettings(s);
    WriteBytes(dir / "Settings.dat", {image.begin(), image.end()});
    std::string out;
    ASSERT_EQ(
        RunCommand(BinaryDir() + "/vlkconvert --settings " + ShellQuote(dir / "Settings.dat") +
                       " --target gogo " + ShellQuote(dir / "w.wav") + " " +
                       ShellQuote(dir / "m.mp3") + " " + ShellQuote(dir / "o.ogg"),
                   &out),
        0)
        << out;
    struct Case {
        const char* source;
        const char* output;
        int rate;
    };
    for (const Case& c : {Case{"w.wav", "w.mp3", 22050}, Case{"m.mp3", "m(1).mp3", 44100},
                          Case{"o.ogg", "o.mp3", 44100}}) {
        SCOPED_TRACE(c.source);
        const ProbeFacts facts = Probe(dir / c.output);
        EXPECT_EQ(facts.codec, "mp3");
        EXPECT_EQ(facts.sampleRate, c.rate);
        EXPECT_EQ(facts.channels, 2);
        EXPECT_NEAR(facts.Playing(), 2.0, 1152.0 / c.rate);
        const auto reference = FfmpegDecode(dir / c.source);
        const auto decoded = FfmpegDecode(dir / c.output);
        // Every step keeps the length: the output holds the source's samples, in place, with
        // the default (VBR) tag kind as well.
        EXPECT_EQ(decoded.size(), reference.size());
        const Alignment a = AlignedSnr(Channel(reference, 2, 0), Channel(decoded, 2, 0));
        EXPECT_EQ(a.lag, 0u);
        EXPECT_GT(a.snr, 15.0);
        EXPECT_GT(SnrAtLag(Channel(reference, 2, 1), Channel(decoded, 2, 1), a.lag), 15.0);
    }
}

}  // namespace
}  // namespace vlk
