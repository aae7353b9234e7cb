// SPDX-License-Identifier: GPL-3.0-or-later
// EncMp3LameThread: the configuration record, encodes checked by ffprobe and ffmpeg (channels,
// rates, modes, the completed Xing/LAME header), header bytes kept out of the audio, failures.
#include "engines/EncMp3LameThread.h"

#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

using namespace vlk::test;

Mp3LameSettings Defaults() {
    return DefaultSettings().mp3Lame;
}

// Each row edits the defaults, builds the record for a source rate and lists the expected bitrate,
// maximum, ABR rate, VBR flag and mode. 320 kbit/s is expected to drop to 160 at 22050 Hz but stay
// at 32000 Hz. The VBR range 192..320 at 24000 Hz should give 160 for both bitrate and maximum.
// ABR 128 should appear only as 128000 bits per second, with the plain bitrates 0. Bitrate mode 7
// should leave all three rates 0.
TEST(MakeLameConfig, MapsTheSettings) {
    struct Case {
        const char* name;
        void (*edit)(Mp3LameSettings&);
        uint32_t rate;
        uint32_t bitrate, maxBitrate, abrBps;
        int32_t enableVbr, mode;
    };
    const Case cases[] = {
        {"cbr 320 at 22050 is capped", [](Mp3LameSettings& s) { s.cbrBitrate = 320; }, 22050, 160,
         0, 0, 0, BE_MP3_MODE_STEREO},
        {"cbr 320 at 32000 stays", [](Mp3LameSettings& s) { s.cbrBitrate = 320; }, 32000, 320, 0, 0,
         0, BE_MP3_MODE_STEREO},
        {"vbr 192..320 at 24000",
         [](Mp3LameSettings& s) {
             s.bitrateMode = 3;
             s.vbrMinBitrate = 192;
             s.vbrMaxBitrate = 320;
         },
         24000, 160, 160, 0, 1, BE_MP3_MODE_STEREO},
        {"abr 128, mono",
         [](Mp3LameSettings& s) {
             s.bitrateMode = 2;
             s.channelMode = 1;
         },
         44100, 0, 0, 128000, 0, BE_MP3_MODE_MONO},
        {"joint stereo", [](Mp3LameSettings& s) { s.channelMode = 3; }, 44100, 128, 0, 0, 0,
         BE_MP3_MODE_JSTEREO},
        {"unknown bitrate mode leaves the rates 0", [](Mp3LameSettings& s) { s.bitrateMode = 7; },
         44100, 0, 0, 0, 0, BE_MP3_MODE_STEREO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp3LameSettings s = Defaults();
        c.edit(s);
        const BE_CONFIG config = MakeLameConfig(s, c.rate);
        const BE_CONFIG_LHV1_RECORD& l = config.format.LHV1;
        // The config tag, struct version and struct size are expected to be the same for every
        // row, whatever the settings.
        EXPECT_EQ(config.dwConfig, BE_CONFIG_LAME);
        EXPECT_EQ(l.dwStructVersion, 1u);
        EXPECT_EQ(l.dwStructSize, 331u);
        EXPECT_EQ(l.dwSampleRate, c.rate);
        EXPECT_EQ(l.dwBitrate, c.bitrate);
        EXPECT_EQ(l.dwMaxBitrate, c.maxBitrate);
        EXPECT_EQ(l.dwVbrAbr_bps, c.abrBps);
        EXPECT_EQ(l.bEnableVBR, c.enableVbr);
        EXPECT_EQ(l.nMode, c.mode);
    }
    // Second part: with sampleRateMode 2 the record carries resampleRate, and bitReservoir 1 is
    // expected as bNoRes 0, the flag being the inverse of the setting.
    Mp3LameSettings s = Defaults();
    s.sampleRateMode = 2;
    s.resampleRate = 32000;
    s.mpegVersion = 1;
    s.bitReservoir = 1;
    s.privateBit = 0;
    BE_CONFIG config = MakeLameConfig(s, 44100);
    EXPECT_EQ(config.format.LHV1.dwReSampleRate, 32000u);
    EXPECT_EQ(config.format.LHV1.dwMpegVersion, MPEG1);
    EXPECT_EQ(config.format.LHV1.bNoRes, 0);
    EXPECT_EQ(config.format.LHV1.bPrivate, 0);
    EXPECT_EQ(config.format.LHV1.bCRC, 1);
    EXPECT_EQ(config.format.LHV1.bWriteVBRHeader, 1);
    // Switching the reservoir off turns bNoRes to 1, and sampleRateMode 1 puts the source rate
    // itself into dwReSampleRate.
    s.bitReservoir = 0;
    s.sampleRateMode = 1;
    config = MakeLameConfig(s, 44100);
    EXPECT_EQ(config.format.LHV1.bNoRes, 1);
    EXPECT_EQ(config.format.LHV1.dwReSampleRate, 44100u);  // kept, not left to LAME
    // Everything not named stays zero.
    EXPECT_TRUE(std::all_of(std::begin(config.format.LHV1.btReserved),
                            std::end(config.format.LHV1.btReserved),
                            [](uint8_t b) { return b == 0; }));
}

// The Xing/Info tag of the first frame: its name and frame and byte counts (0 when absent).
struct XingFacts {
    std::string name;
    uint32_t frames = 0, bytes = 0;
};

// Scans the first 64 bytes, from offset 4, for the tag name. After it come a big-endian flag word,
// then a frame count when flag bit 1 is set, then a byte count when bit 2 is set; only the first
// match is read. Example: with "Info" at 36 and flags 3, frames are read at 44 and bytes at 48;
// with flags 2 alone, bytes are read at 44.
XingFacts ReadXing(const std::vector<uint8_t>& mp3) {
    XingFacts facts;
    // The 16-byte window from at covers the name, the flags and both counts, so no read passes the
    // vector's end; a file under 20 bytes skips the loop and yields an empty name and zero counts.
    for (size_t at = 4; at + 16 <= std::min<size_t>(mp3.size(), 64); ++at) {
        const std::string id(mp3.begin() + long(at), mp3.begin() + long(at) + 4);
        if (id != "Xing" && id != "Info") continue;
        facts.name = id;
        const uint32_t flags = LoadBe32(&mp3[at + 4]);
        size_t p = at + 8;
        // The comma expression reads the frame count and moves p past it only when the flag is
        // set, so where the byte count is read depends on this flag.
        if (flags & 1) facts.frames = LoadBe32(&mp3[p]), p += 4;
        if (flags & 2) facts.bytes = LoadBe32(&mp3[p]);
        break;
    }
    return facts;
}

using EncMp3LameTest = Mp3EncoderFixture<Mp3LameSettings, &EncMp3LameThread>;

// Three seconds of two different tones, and of one tone on both channels, are encoded in each
// listed mode. Each result is checked against ffprobe's facts and the finished tag, and against
// ffmpeg's decoding where the rate is kept.
TEST_F(EncMp3LameTest, EncodesCheckedByFfprobeAndFfmpeg) {
    constexpr size_t kFrames = 3 * 44100;
    const auto stereo = Sines(44100, kFrames, {440.0, 1250.0});
    WriteWavFile(dir / "in.wav", 2, 44100, stereo);
    // Both channels alike: joint stereo codes them as mid and side, and the finished header
    // frame's mode extension then differs from the placeholder's.
    const auto alike = Sines(44100, kFrames, {440.0, 440.0});
    WriteWavFile(dir / "alike.wav", 2, 44100, alike);
    struct Case {
        const char* name;
        void (*edit)(Mp3LameSettings&);
        int channels, rate;
        const char* tag;  // what the first frame carries
        double snrFloor;  // dB against the source's left channel; lame -b 128 itself gets 26
        bool alikeChannels = false;
    };
    const Case cases[] = {
        {"cbr 128 stereo", [](Mp3LameSettings&) {}, 2, 44100, "Info", 22.0},
        {"cbr 128 joint", [](Mp3LameSettings& s) { s.channelMode = 3; }, 2, 44100, "Info", 22.0},
        // Mono from the stereo intermediate is its left channel, at the source's length.
        {"mono", [](Mp3LameSettings& s) { s.channelMode = 1; }, 1, 44100, "Info", 22.0},
        {"vbr",
         [](Mp3LameSettings& s) {
             s.bitrateMode = 3;
             s.vbrQuality = 2;
         },
         2, 44100, "Xing", 22.0},
        {"abr 160",
         [](Mp3LameSettings& s) {
             s.bitrateMode = 2;
             s.abrBitrate = 160;
         },
         2, 44100, "Xing", 22.0},
        {"resampled to 32000",
         [](Mp3LameSettings& s) {
             s.sampleRateMode = 2;
             s.resampleRate = 32000;
         },
         2, 32000, "Info", 0.0},
        {"joint cbr, channels alike", [](Mp3LameSettings& s) { s.channelMode = 3; }, 2, 44100,
         "Info", 22.0, true},
        {"joint abr, channels alike",
         [](Mp3LameSettings& s) {
             s.channelMode = 3;
             s.bitrateMode = 2;
             s.abrBitrate = 160;
         },
         2, 44100, "Xing", 22.0, true},
        {"joint vbr, channels alike",
         [](Mp3LameSettings& s) {
             s.channelMode = 3;
             s.bitrateMode = 3;
             s.vbrQuality = 2;
         },
         2, 44100, "Xing", 22.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mp3LameSettings s = Defaults();
        c.edit(s);
        // Progress runs with base 40 and span 60, so it is expected to stay between 40 and 100 and
        // end at 100.
        const auto mp3 = Encode(dir / (c.alikeChannels ? "alike.wav" : "in.wav"), s, 40, 60);
        // A wrong status stops the whole test here, not just this row, since ASSERT returns from
        // the test body.
        ASSERT_EQ(int32_t(task.Status()), 1);
        EXPECT_GE(trace.lowest, 40);
        EXPECT_EQ(trace.highest, 100);
        const ProbeFacts facts = Probe(dir / "out.mp3");
        EXPECT_EQ(facts.codec, "mp3");
        EXPECT_EQ(facts.channels, c.channels);
        EXPECT_EQ(facts.sampleRate, c.rate);
        // The allowed error is one 1152-sample frame at the output rate: about 0.026 s at 44100 Hz
        // and 0.036 s at 32000 Hz.
        EXPECT_NEAR(facts.Playing(), 3.0, 1152.0 / c.rate);
        // The header frame is complete: it counts the frames and bytes that follow.
        const XingFacts xing = ReadXing(mp3);
        EXPECT_EQ(xing.name, c.tag);
        // Three seconds are about 115 frames of 1152 samples at 44100 Hz and about 83 at 32000 Hz,
        // so a filled-in count clears 50 while a count left at zero does not.
        EXPECT_GT(xing.frames, 50u);
        // The byte count must equal the whole file, header frame included, which holds only if the
        // tag was rewritten after the last frame.
        EXPECT_EQ(xing.bytes, mp3.size());
        // The resampled row has floor 0, so its decoding is not compared: its samples no longer
        // line up with the 44100 Hz source.
        if (c.snrFloor > 0) {
            const auto decoded = FfmpegDecode(dir / "out.mp3");
            // The decoded length must match the source exactly, frames times channels, so any
            // padding left in the decoded stream fails here.
            ASSERT_EQ(decoded.size(), kFrames * size_t(c.channels));
            const auto left = Channel(decoded, size_t(c.channels), 0);
            // Only the left channel is compared, which also covers the mono row, whose one channel
            // is the source's left.
            EXPECT_GT(SnrDb(Channel(c.alikeChannels ? alike : stereo, 2, 0), left), c.snrFloor);
        }
    }
}

// The LIST chunk is placed at byte 36 of the plain file, ahead of the data chunk header, so a
// reader that takes audio from a fixed offset would decode its bytes.
TEST_F(EncMp3LameTest, HeaderAndOtherChunksAreNotAudio) {
    // A silent source whose header has a LIST chunk: only silence may come out.
    const std::vector<uint8_t> silence(44100 * 4, 0);
    const auto plain = MakeWav(2, 44100, 16, silence);
    std::vector<uint8_t> wav(plain.begin(), plain.begin() + 36);
    // The chunk size 26 is INFO (4), the ISFT id (4), its size field (4) and its 14 bytes of text
    // with terminator; sizeof minus 1 drops the literal's own trailing zero.
    const char listChunk[] = "LIST\x1A\0\0\0INFOISFT\x0E\0\0\0noise-noise!!\0";
    const std::string list(listChunk, sizeof listChunk - 1);
    wav.insert(wav.end(), list.begin(), list.end());
    wav.insert(wav.end(), plain.begin() + 36, plain.end());
    // The RIFF size at byte 4 is recomputed to include the 34 added bytes.
    StoreLe32(&wav[4], uint32_t(wav.size() - 8));
    WriteBytes(dir / "list.wav", wav);
    Encode(dir / "list.wav", Defaults());
    ASSERT_EQ(int32_t(task.Status()), 1);
    const auto decoded = FfmpegDecode(dir / "out.mp3");
    // The source holds 44100 * 4 bytes of 16-bit stereo, which is 88200 samples; exactly that many
    // must come back, none of them taken from the LIST chunk.
    EXPECT_EQ(decoded.size(), 44100u * 2);
    EXPECT_LE(MaxAbsDiff(decoded, std::vector<int16_t>(decoded.size(), 0)), 1);
}

}  // namespace
}  // namespace vlk
