// SPDX-License-Identifier: GPL-3.0-or-later
// EncOggVorbisThread: the nominal bitrate rule, encodes checked by ffprobe and ffmpeg in the
// three bitrate modes, mono and stereo, resampling to the declared rate, and failures.
#include "engines/EncOggVorbisThread.h"

#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

using namespace vlk::test;

// Every case starts from the oggVorbis part of DefaultSettings and changes only the fields it
// tests.
OggVorbisSettings Defaults() {
    return DefaultSettings().oggVorbis;
}

// Mode 2 is expected to take the ABR bitrate and mode 3 the true-VBR one, each capped to 160000 at
// low rates, while mode 1 gives 0. ABR 256 becomes 160000 at 22050 Hz but stays 256000 at 32000
// Hz. At 16000 Hz a true-VBR 192 is capped to 160000, while 128 stays 128000 whatever the ABR
// value. True-VBR 350 at 24000 Hz also ends at 160000.
TEST(OggNominalBitrate, CapsAtLowRatesInTheBitrateModes) {
    struct Case {
        int32_t mode, abr, trueVbr;
        uint32_t rate;
        int64_t expected;
    };
    const Case cases[] = {
        {2, 256, 64, 22050, 160000},  {2, 256, 64, 32000, 256000}, {3, 64, 192, 16000, 160000},
        {3, 500, 128, 16000, 128000}, {1, 256, 256, 8000, 0},      {3, 160, 350, 24000, 160000},
    };
    for (const Case& c : cases) {
        OggVorbisSettings s = Defaults();
        s.bitrateMode = c.mode;
        s.abrBitrate = c.abr;
        s.trueVbrBitrate = c.trueVbr;
        EXPECT_EQ(OggNominalBitrate(s, c.rate), c.expected) << c.mode << " " << c.rate;
    }
}

// Skips every test when the ffmpeg tools are absent. Encode copies the settings into the fixture
// before Prepare, so the object Prepare is given lives as long as the fixture; each call reuses
// the same task, trace and output path.
class EncOggVorbisTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveOracles()) GTEST_SKIP() << "ffmpeg missing";
    }
    std::vector<uint8_t> Encode(const std::string& wav, const OggVorbisSettings& s,
                                int32_t base = 0, int32_t span = 100) {
        settings = s;
        Prepare(task, wav, dir / "out.ogg", settings, base, span);
        // RunWatched records the lowest and highest progress the task reported while it ran.
        trace = RunWatched(&EncOggVorbisThread, task);
        return ReadBytes(dir / "out.ogg");
    }

    ScratchDir dir;
    ConversionTask task;
    ProgressTrace trace;
    OggVorbisSettings settings{};
};

TEST_F(EncOggVorbisTest, EncodesCheckedByFfprobeAndFfmpeg) {
    constexpr size_t kFrames = 2 * 44100;
    const auto stereo = Sines(44100, kFrames, {440.0, 1250.0});
    WriteWavFile(dir / "stereo.wav", 2, 44100, stereo);
    const auto mono = Channel(stereo, 2, 0);
    WriteWavFile(dir / "mono.wav", 1, 44100, mono);
    // The source resampled by an independent tool, for the resampling case.
    ASSERT_EQ(RunCommand("sox -D " + ShellQuote(dir / "stereo.wav") + " -r 22050 " +
                         ShellQuote(dir / "ref22.wav")),
              0);
    // PcmSamples is given 44 as the offset where the samples start in sox's output.
    const auto ref22 = PcmSamples(ReadBytes(dir / "ref22.wav"), 44);
    struct Case {
        const char* name;
        std::string source;
        void (*edit)(OggVorbisSettings&);
        int channels, rate;
        const std::vector<int16_t>* reference;  // interleaved like the output
        double snrFloor;
    };
    const std::vector<int16_t> leftOnly = mono;
    const Case cases[] = {
        {"quality 0.5", dir / "stereo.wav", [](OggVorbisSettings&) {}, 2, 44100, &stereo, 30},
        {"abr 128", dir / "stereo.wav", [](OggVorbisSettings& s) { s.bitrateMode = 2; }, 2, 44100,
         &stereo, 30},
        {"managed off 96", dir / "stereo.wav",
         [](OggVorbisSettings& s) {
             s.bitrateMode = 3;
             s.trueVbrBitrate = 96;
         },
         2, 44100, &stereo, 25},
        // Stereo to mono keeps the left channel; mono to stereo doubles it.
        {"mono from stereo", dir / "stereo.wav", [](OggVorbisSettings& s) { s.channelCount = 1; },
         1, 44100, &leftOnly, 30},
        {"stereo from mono", dir / "mono.wav", [](OggVorbisSettings&) {}, 2, 44100, nullptr, 30},
        // The declared rate is the rate of the samples: they are resampled, not relabelled.
        {"resampled to 22050", dir / "stereo.wav",
         [](OggVorbisSettings& s) {
             s.sampleRateMode = 2;
             s.resampleRate = 22050;
         },
         2, 22050, &ref22, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OggVorbisSettings s = Defaults();
        c.edit(s);
        Encode(c.source, s, 40, 60);
        ASSERT_EQ(int32_t(task.Status()), 1);
        EXPECT_GE(trace.lowest, 40);
        EXPECT_EQ(trace.highest, 100);
        const ProbeFacts facts = Probe(dir / "out.ogg");
        EXPECT_EQ(facts.codec, "vorbis");
        EXPECT_EQ(facts.channels, c.channels);
        EXPECT_EQ(facts.sampleRate, c.rate);
        // The allowed error is 1024 samples at the output rate: about 0.023 s at 44100 Hz and
        // 0.046 s at 22050 Hz.
        EXPECT_NEAR(facts.Playing(), 2.0, 1024.0 / c.rate);
        const auto decoded = FfmpegDecode(dir / "out.ogg");
        if (c.reference) {
            EXPECT_GT(SnrDb(*c.reference, decoded), c.snrFloor);
        } else {
            EXPECT_EQ(Channel(decoded, 2, 0), Channel(decoded, 2, 1));
            EXPECT_GT(SnrDb(mono, Channel(decoded, 2, 0)), c.snrFloor);
        }
    }
}

// Bytes 14..17 of an Ogg page header hold the stream serial number, little-endian, and two encodes
// of the same input must not share one. The size checks keep that read inside the first page
// header.
TEST_F(EncOggVorbisTest, StreamsGetFreshSerialNumbers) {
    WriteWavFile(dir / "in.wav", 2, 44100, Sines(44100, 4410, {440.0, 440.0}));
    const auto first = Encode(dir / "in.wav", Defaults());
    const auto second = Encode(dir / "in.wav", Defaults());
    ASSERT_GE(first.size(), 18u);
    ASSERT_GE(second.size(), 18u);
    EXPECT_NE(LoadLe32(&first[14]), LoadLe32(&second[14]));
}

}  // namespace
}  // namespace vlk
