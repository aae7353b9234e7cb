// SPDX-License-Identifier: GPL-3.0-or-later
// Exact lengths of the three MP3 encoders: ffmpeg and our own decoder give back exactly the
// samples encoded (at the output rate), in place, for odd, short, mono, stereo and resampled
// sources; the Info tag's checksum holds. Also the Blade engine with a plug-in that cannot
// complete a tag, which still writes bare frames.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "engines/DecMp3Thread.h"
#include "engines/Engines.h"
#include "engines/Mp3FrameTestSupport.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

using namespace vlk::test;

enum class Encoder { Lame, Blade, GoGo };

struct Case {
    const char* name;
    Encoder encoder;
    uint32_t sourceRate;
    uint16_t sourceChannels;
    size_t frames;
    void (*edit)(ConverterSettings&);
    uint32_t outRate;
    int channels;
};

void Keep(ConverterSettings&) {}

const Case kCases[] = {
    {"LAME, stereo, not whole frames", Encoder::Lame, 44100, 2, 2 * 44100 + 333, Keep, 44100, 2},
    {"LAME, mono at 22050", Encoder::Lame, 22050, 1, 30001,
     [](ConverterSettings& s) { s.mp3Lame.channelMode = 1; }, 22050, 1},
    {"LAME, 100 samples", Encoder::Lame, 44100, 2, 100, Keep, 44100, 2},
    {"LAME, resampled to 32000", Encoder::Lame, 44100, 2, 50000,
     [](ConverterSettings& s) {
         s.mp3Lame.sampleRateMode = 2;
         s.mp3Lame.resampleRate = 32000;
     },
     32000, 2},
    {"Blade, stereo with CRC, not whole frames", Encoder::Blade, 44100, 2, 2 * 44100 + 333, Keep,
     44100, 2},
    {"Blade, mono, whole frames", Encoder::Blade, 44100, 2, 40 * 1152,
     [](ConverterSettings& s) { s.mp3Blade.channelMode = 1; }, 44100, 1},
    {"Blade, 100 samples", Encoder::Blade, 44100, 2, 100, Keep, 44100, 2},
    {"Blade, 22050 brought to 44100", Encoder::Blade, 22050, 2, 30001, Keep, 44100, 2},
    {"Blade, 8000 mono source brought to 44100", Encoder::Blade, 8000, 1, 12345, Keep, 44100, 2},
    // A record whose rate MPEG-1 lacks gets the nearest one it has.
    {"Blade, 96000 brought to the nearest MPEG-1 rate", Encoder::Blade, 96000, 2, 96000 + 77,
     [](ConverterSettings& s) { s.mp3Blade.sampleRate = 96000; }, 48000, 2},
    // A frame of 32 kbit/s has no room for the tag: the reserved frame takes a higher bitrate.
    {"Blade, dual channel at 32 kbit/s and 48000", Encoder::Blade, 48000, 2, 48000,
     [](ConverterSettings& s) {
         s.mp3Blade.channelMode = 3;
         s.mp3Blade.bitrate = 32;
         s.mp3Blade.sampleRate = 48000;
     },
     48000, 2},
    {"GoGo, stereo, not whole frames", Encoder::GoGo, 44100, 2, 2 * 44100 + 333, Keep, 44100, 2},
    {"GoGo, mono at 8000", Encoder::GoGo, 8000, 2, 12345,
     [](ConverterSettings& s) { s.mp3GoGo.channelMode = 1; }, 8000, 1},
    // LAME's own tag frame would not fit a frame of 32 kbit/s at 48000: ours takes a larger one.
    {"GoGo, joint stereo at 32 kbit/s and 48000", Encoder::GoGo, 48000, 2, 48000,
     [](ConverterSettings& s) {
         s.mp3GoGo.channelMode = 3;
         s.mp3GoGo.bitrate = 32;
     },
     48000, 2},
    {"GoGo, ABR at 8000", Encoder::GoGo, 8000, 2, 8000 + 5,
     [](ConverterSettings& s) {
         s.mp3GoGo.bitrateMode = 2;
         s.mp3GoGo.bitrate = 16;
     },
     8000, 2},
    {"GoGo, 100 samples", Encoder::GoGo, 44100, 2, 100, Keep, 44100, 2},
    {"GoGo, 96000 kept as 48000", Encoder::GoGo, 96000, 2, 96000 + 77, Keep, 48000, 2},
    {"GoGo, resampled to 32000, VBR", Encoder::GoGo, 44100, 2, 50000,
     [](ConverterSettings& s) {
         s.mp3GoGo.sampleRateMode = 2;
         s.mp3GoGo.resampleRate = 32000;
         s.mp3GoGo.bitrateMode = 3;
     },
     32000, 2},
};

class Mp3ExactLengthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveOracles()) GTEST_SKIP() << "ffmpeg missing";
    }

    // Runs the case's encoder on the source; true when it succeeded.
    bool Encode(const Case& c, const std::string& wav, const std::string& mp3) {
        ConverterSettings s = DefaultSettings();
        c.edit(s);
        ConversionTask task;
        switch (c.encoder) {
            case Encoder::Lame:
                Prepare(task, wav, mp3, s.mp3Lame);
                RunWatched(&EncMp3LameThread, task);
                break;
            case Encoder::Blade:
                Prepare(task, wav, mp3, s.mp3Blade);
                RunWatched(&EncMp3BladeThread, task);
                break;
            case Encoder::GoGo:
                Prepare(task, wav, mp3, s.mp3GoGo);
                RunWatched(&EncMp3GoGoThread, task);
                break;
        }
        return int32_t(task.Status()) == 1;
    }

    // Samples per channel of our own decode.
    size_t OurDecode(const std::string& mp3) {
        ConversionTask task;
        const std::string wav = dir / "decoded.wav";
        Prepare(task, mp3, wav);
        RunWatched(&DecMp3Thread, task);
        EXPECT_EQ(int32_t(task.Status()), 1);
        const auto bytes = ReadBytes(wav);
        return bytes.size() < kWavHeaderSize ? 0 : HeaderOf(bytes).dataSize / 4;
    }

    ScratchDir dir;
};

TEST_F(Mp3ExactLengthTest, DecodesToTheSamplesEncodedInPlace) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> tones{kLeftTones, kRightTones};
        tones.resize(c.sourceChannels);
        const std::string wav = dir / "in.wav", mp3 = dir / "out.mp3";
        WriteWavFile(wav, c.sourceChannels, c.sourceRate, TwoTones(c.sourceRate, c.frames, tones));
        ASSERT_TRUE(Encode(c, wav, mp3));

        const auto expected =
            size_t(std::llround(double(c.frames) * c.outRate / double(c.sourceRate)));
        const ProbeFacts facts = Probe(mp3);
        EXPECT_EQ(facts.sampleRate, int(c.outRate));
        EXPECT_EQ(facts.channels, c.channels);
        const auto decoded = FfmpegDecode(mp3);
        EXPECT_EQ(decoded.size(), expected * size_t(c.channels));
        EXPECT_EQ(OurDecode(mp3), expected);
        // ffmpeg names the encoder only when the tag's own checksum is right.
        std::string encoder;
        RunCommand(
            "ffprobe -v error -show_entries stream_tags=encoder -of csv=p=0 " + ShellQuote(mp3),
            &encoder);
        EXPECT_EQ(encoder.substr(0, 4), "LAME");

        // Trimmed in place, not only to length: the tones line up with the source's at no lag.
        if (c.frames >= c.sourceRate / 2) {
            const auto left = Channel(decoded, size_t(c.channels), 0);
            const auto reference = TwoTones(c.outRate, expected, {kLeftTones});
            const double snr = SnrAtLag(reference, left, 0);
            EXPECT_GT(snr, 15.0);
            for (const size_t lag : {1, 2}) {
                EXPECT_GT(snr, SnrAtLag(reference, left, lag) + 1.0) << lag;
                const std::vector<int16_t> late(reference.begin() + long(lag), reference.end());
                EXPECT_GT(snr, SnrDb(late, left) + 1.0) << -int(lag);
            }
        }
    }
}

// Sources of a few samples and around the frame sizes of MPEG-1 (1152) and MPEG-2 (576), at
// rates of both: ffmpeg, which drops the encoder delay frame by frame, and our own decoder give
// every one back whole. ffmpeg is told the format: a file of fewer than seven frames scores low
// when it guesses, and a few bytes of audio can make it take the file for H.263.
TEST_F(Mp3ExactLengthTest, ShortSourcesComeOutWhole) {
    const size_t lengths[] = {1, 5, 7, 10, 575, 576, 577, 1151, 1152, 1153};
    for (const Encoder encoder : {Encoder::Lame, Encoder::GoGo, Encoder::Blade}) {
        for (const uint32_t rate : {44100u, 22050u, 8000u}) {
            // Blade has MPEG-1 rates only and brings the others to its setting's 44100.
            const uint32_t outRate = encoder == Encoder::Blade ? 44100 : rate;
            for (const size_t frames : lengths) {
                const Case c{"", encoder, rate, 2, frames, Keep, outRate, 2};
                SCOPED_TRACE(testing::Message() << "encoder " << int(encoder) << ", " << rate
                                                << " Hz, " << frames << " samples");
                const std::string wav = dir / "in.wav", mp3 = dir / "out.mp3";
                WriteWavFile(wav, 2, rate, TwoTones(rate, frames, {kLeftTones, kRightTones}));
                ASSERT_TRUE(Encode(c, wav, mp3));
                const auto expected = size_t(std::llround(double(frames) * outRate / double(rate)));
                std::string pcm;
                RunCommand("ffmpeg -v error -f mp3 -i " + ShellQuote(mp3) + " -f s16le -", &pcm);
                EXPECT_EQ(pcm.size(), 4 * expected);
                EXPECT_EQ(OurDecode(mp3), expected);
            }
        }
    }
}

// An older plain plug-in knows no beWriteInfoTag: the engine reserves nothing and the output is
// bare frames, one encoder delay longer, as before.
TEST_F(Mp3ExactLengthTest, BladeWithoutTheTagEntryWritesBareFrames) {
    const std::string plugins = dir / "Plugins";
    std::filesystem::create_directory(plugins);
    std::filesystem::copy_file(PluginDirectory() + "/BladeEnc.so", plugins + "/BladeEnc.so");
    // The entry point's name loses its last letter: the same length, so nothing else moves.
    auto library = ReadBytes(plugins + "/BladeEnc.so");
    const std::string name = "beWriteInfoTag";
    int renamed = 0;
    for (auto at = library.begin();
         (at = std::search(at, library.end(), name.begin(), name.end())) != library.end();
         ++renamed) {
        at += long(name.size());
        at[-1] = 'X';
    }
    ASSERT_GT(renamed, 0);
    WriteBytes(plugins + "/BladeEnc.so", library);
    struct PluginFolder {
        explicit PluginFolder(const std::string& path) {
            ::setenv("VLK_PLUGIN_DIR", path.c_str(), 1);
        }
        ~PluginFolder() { ::unsetenv("VLK_PLUGIN_DIR"); }
    } folder(plugins);

    const std::string wav = dir / "in.wav", mp3 = dir / "out.mp3";
    const size_t frames = 44100;
    WriteWavFile(wav, 2, 44100, TwoTones(44100, frames, {kLeftTones, kRightTones}));
    ASSERT_TRUE(Encode({"", Encoder::Blade, 44100, 2, frames, Keep, 44100, 2}, wav, mp3));
    EXPECT_EQ(TagFrame(ReadBytes(mp3)).name, "");
    const auto left = Channel(FfmpegDecode(mp3), 2, 0);
    const Alignment a = AlignedSnr(TwoTones(44100, frames, {kLeftTones}), left);
    EXPECT_EQ(a.lag, 576u + 529u);
    EXPECT_GT(a.snr, 20.0);
}

}  // namespace
}  // namespace vlk
