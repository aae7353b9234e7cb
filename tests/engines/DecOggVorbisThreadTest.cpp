// SPDX-License-Identifier: GPL-3.0-or-later
// DecOggVorbisThread: WAV header and samples against the source and ffmpeg, channel counts,
// chained streams, bad inputs and cancel.
#include "engines/DecOggVorbisThread.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>

#include "OggCrc.h"
#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

using namespace vlk::test;

TEST(FloatToPcm16, ScalesTruncatesAndClips) {
    const std::pair<float, int16_t> cases[] = {
        {1.0f, 32767},
        {0.99999f, 32766},
        {-1.0f, -32767},
        {-1.5f, -32768},
        {1.5f, 32767},
        {0.5f, 16383},
        {-0.5f, -16383},
        {1e-6f, 0},
        {-1e-6f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 32767},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(FloatToPcm16(in), out) << in;
}

// The block conversion must give the very samples the one-sample-at-a-time version gave before it:
// every edge of the ranges, half steps, the float values either side of full scale, NaN and
// infinities, and a sweep over the float bit patterns, in one, two and six channels reordered.
TEST(FloatToPcm16, BlockConversionMatchesScalarResults) {
    const auto scalar = [](float value) -> int16_t {
        const float scaled = value * 32767.0f;
        if (!(scaled > -32768.0f)) return std::isnan(scaled) ? 0 : -32768;
        if (scaled > 32767.0f) return 32767;
        return int16_t(scaled);
    };
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 std::nextafter(1.0f, 2.0f),
                                 std::nextafter(1.0f, 0.0f),
                                 std::nextafter(-1.0f, -2.0f),
                                 std::nextafter(-1.0f, 0.0f),
                                 -32768.0f / 32767.0f,
                                 std::nextafter(-32768.0f / 32767.0f, 0.0f),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max()};
    for (int step = -65540; step <= 65540; step += 7)
        values.push_back((float(step) / 2) / 32767.0f);
    for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += 4093)
        values.push_back(std::bit_cast<float>(uint32_t(bits)));

    const uint8_t swapped[2] = {1, 0};
    const uint8_t sixOrder[6] = {0, 2, 1, 5, 3, 4};
    for (unsigned channels : {1u, 2u, 6u}) {
        const uint8_t* order = channels == 1 ? nullptr : channels == 2 ? swapped : sixOrder;
        const size_t frames = values.size() / channels;
        std::vector<std::vector<float>> planes(channels);
        std::vector<const float*> pointers;
        for (unsigned c = 0; c < channels; ++c) {
            for (size_t i = 0; i < frames; ++i) planes[c].push_back(values[i * channels + c]);
            pointers.push_back(planes[c].data());
        }
        std::vector<int16_t> out(frames * channels);
        FloatChannelsToPcm16(pointers.data(), order, channels, frames, out.data());
        size_t wrong = 0;
        for (size_t i = 0; i < frames; ++i) {
            for (unsigned c = 0; c < channels; ++c) {
                const float in = planes[order ? order[c] : c][i];
                if (out[i * channels + c] != scalar(in) && ++wrong < 5)
                    ADD_FAILURE() << channels << " channels, sample " << in;
            }
        }
        EXPECT_EQ(wrong, 0u) << channels << " channels";
    }
}

class DecOggVorbisTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("oggenc") || !HaveOracles()) GTEST_SKIP() << "oggenc/ffmpeg missing";
    }
    // An Ogg Vorbis file made by oggenc from synthetic sines.
    std::string MakeOgg(const std::string& name, uint16_t channels, uint32_t rate, size_t frames) {
        std::vector<double> freqs;
        for (uint16_t c = 0; c < channels; ++c) freqs.push_back(300.0 + 250.0 * c);
        source = Sines(rate, frames, freqs);
        const std::string wav = dir / (name + ".wav"), ogg = dir / (name + ".ogg");
        WriteWavFile(wav, channels, rate, source);
        EXPECT_EQ(RunCommand("oggenc -Q -q 5 -o " + ShellQuote(ogg) + " " + ShellQuote(wav)), 0);
        return ogg;
    }
    std::vector<uint8_t> Decode(const std::string& ogg, int32_t base = 0, int32_t span = 100) {
        const std::string out = dir / "out.wav";
        Prepare(task, ogg, out, {}, base, span);
        trace = RunWatched(&DecOggVorbisThread, task);
        return ReadBytes(out);
    }

    ScratchDir dir;
    ConversionTask task;
    ProgressTrace trace;
    std::vector<int16_t> source;
};

TEST_F(DecOggVorbisTest, StereoKeepsLayoutLengthAndSamples) {
    const std::string ogg = MakeOgg("stereo", 2, 44100, 100000);
    const auto wav = Decode(ogg, 10, 30);
    ASSERT_EQ(int32_t(task.Status()), 1);
    const WavHeader h = HeaderOf(wav);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.sampleRate, 44100u);
    EXPECT_EQ(h.bitsPerSample, 16);
    EXPECT_EQ(h.blockAlign, 4);
    EXPECT_EQ(h.dataSize, wav.size() - 44);
    const auto pcm = PcmSamples(wav, 44);
    EXPECT_EQ(pcm.size(), source.size());
    EXPECT_GT(SnrDb(source, pcm), 30.0);
    EXPECT_LE(MaxAbsDiff(pcm, FfmpegDecode(ogg)), 2);
    EXPECT_GE(trace.lowest, 10);
    EXPECT_LE(trace.highest, 40);
}

// Old tools wrapped Ogg streams in a RIFF header and named the file .ogg: the stream behind the
// wrapper decodes as it would alone.
TEST_F(DecOggVorbisTest, BytesBeforeTheFirstPageAreSkipped) {
    const std::string ogg = MakeOgg("plain", 2, 44100, 30000);
    const auto expected = Decode(ogg);
    ASSERT_EQ(int32_t(task.Status()), 1);
    std::vector<uint8_t> wrapped = MakeWav(2, 44100, 16, std::vector<uint8_t>(22, 7));
    const auto stream = ReadBytes(ogg);
    wrapped.insert(wrapped.end(), stream.begin(), stream.end());
    WriteBytes(dir / "wrapped.ogg", wrapped);
    EXPECT_EQ(Decode(dir / "wrapped.ogg"), expected);
    EXPECT_EQ(int32_t(task.Status()), 1);
}

// A comment header of megabytes (a tag stuffed with text) decodes to the very same audio; the
// decoder never holds the comment, which is how its memory stays bounded.
TEST_F(DecOggVorbisTest, AHugeCommentHeaderIsPassedOver) {
    if (!HaveTool("vorbiscomment")) GTEST_SKIP() << "vorbiscomment missing";
    const std::string ogg = MakeOgg("plain", 2, 44100, 30000);
    const auto expected = Decode(ogg);
    ASSERT_EQ(int32_t(task.Status()), 1);
    {
        std::ofstream comments(dir / "comments.txt");
        for (int i = 0; i < 3; ++i) comments << "COMMENT=" << std::string(1200000, 'x') << "\n";
    }
    ASSERT_EQ(RunCommand("vorbiscomment -w -c " + ShellQuote(dir / "comments.txt") + " " +
                         ShellQuote(ogg) + " " + ShellQuote(dir / "huge.ogg")),
              0);
    ASSERT_GT(ReadBytes(dir / "huge.ogg").size(), 3600000u);
    EXPECT_EQ(Decode(dir / "huge.ogg"), expected);
    EXPECT_EQ(int32_t(task.Status()), 1);
}

TEST_F(DecOggVorbisTest, SixChannelsStaySix) {
    const auto wav = Decode(MakeOgg("six", 6, 48000, 20000));
    ASSERT_EQ(int32_t(task.Status()), 1);
    EXPECT_EQ(HeaderOf(wav).channels, 6);
    EXPECT_EQ(HeaderOf(wav).sampleRate, 48000u);
    EXPECT_EQ(HeaderOf(wav).blockAlign, 12);
    // Above two channels the header is WAVE_FORMAT_EXTENSIBLE, with the speaker mask.
    EXPECT_EQ(HeaderOf(wav).formatTag, 0xFFFE);
    EXPECT_EQ(wav.size() - 68, 20000u * 12);
    // Each channel comes out where the WAV it was made from had it, though Vorbis orders them
    // otherwise (centre second, LFE last).
    const auto pcm = PcmSamples(wav, 68);
    for (size_t c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        // The LFE (channel 3) is coded for low frequencies only; its tone is not.
        if (c != 3) EXPECT_GT(SnrDb(Channel(source, 6, c), Channel(pcm, 6, c)), 20.0);
    }
}

// The stream with every positive granule position moved back by shift, as a stream whose first
// page asks for its first samples to be dropped has them.
std::vector<uint8_t> MoveGranules(std::vector<uint8_t> ogg, int64_t shift) {
    for (size_t at = 0; at + 27 <= ogg.size();) {
        uint8_t* page = &ogg[at];
        size_t size = 27 + page[26];
        for (size_t i = 0; i < page[26]; ++i) size += page[27 + i];
        const int64_t granule = int64_t(LoadLe64(page + 6));
        if (granule > 0) StoreLe64(page + 6, uint64_t(granule - shift));
        StoreLe32(page + 22, 0);
        StoreLe32(page + 22, OggCrc(page, size));
        at += size;
    }
    return ogg;
}

// A first granule position below the samples decoded up to it puts the difference before the
// stream's start: it is dropped, and the rest (the end too) is what the plain stream gives.
TEST_F(DecOggVorbisTest, SamplesBeforeTheFirstGranuleAreDropped) {
    // Long enough for several pages: when the first page is also the last, its position cuts
    // the end instead.
    const std::string ogg = MakeOgg("plain", 2, 44100, 200000);
    const auto plain = PcmSamples(Decode(ogg), 44);
    ASSERT_EQ(plain.size(), 2u * 200000);
    for (const int64_t early : {128, 1728}) {
        SCOPED_TRACE(early);
        WriteBytes(dir / "early.ogg", MoveGranules(ReadBytes(ogg), early));
        const auto pcm = PcmSamples(Decode(dir / "early.ogg"), 44);
        ASSERT_EQ(int32_t(task.Status()), 1);
        EXPECT_EQ(pcm, std::vector<int16_t>(plain.begin() + 2 * early, plain.end()));
    }
}

TEST_F(DecOggVorbisTest, ChainedStreamsOfOneLayoutFollowEachOther) {
    const auto a = ReadBytes(MakeOgg("a", 2, 44100, 30000));
    auto chained = a;
    const auto b = ReadBytes(MakeOgg("b", 2, 44100, 20000));
    chained.insert(chained.end(), b.begin(), b.end());
    WriteBytes(dir / "chain.ogg", chained);
    const auto wav = Decode(dir / "chain.ogg");
    ASSERT_EQ(int32_t(task.Status()), 1);
    EXPECT_EQ(wav.size() - 44, 50000u * 4);

    // A second stream of another rate cannot share the WAV header: refused.
    const auto c = ReadBytes(MakeOgg("c", 2, 22050, 20000));
    chained = a;
    chained.insert(chained.end(), c.begin(), c.end());
    WriteBytes(dir / "mixed.ogg", chained);
    Decode(dir / "mixed.ogg");
    EXPECT_EQ(int32_t(task.Status()), 0);
    EXPECT_EQ(task.outcome.reason, FailReason::LayoutNotSupported);
    EXPECT_NE(task.Outcome().Text().find("chained"), std::string::npos) << task.Outcome().Text();
}

TEST_F(DecOggVorbisTest, BadInputs) {
    const auto full = ReadBytes(MakeOgg("good", 2, 44100, 441000));
    ASSERT_EQ(RunCommand("ffmpeg -v error -i " + ShellQuote(dir / "good.wav") + " -c:a libopus " +
                         ShellQuote(dir / "opus.ogg")),
              0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        FailReason reason;
    };
    const std::string longText(10000, 't'), shortText(100, 't');
    const Case cases[] = {
        {"empty", {}, 0, FailReason::NoAudio},
        // No audio is not success.
        {"long text", {longText.begin(), longText.end()}, 0, FailReason::NoAudio},
        {"short text", {shortText.begin(), shortText.end()}, 0, FailReason::NoAudio},
        {"opus", ReadBytes(dir / "opus.ogg"), 0, FailReason::CodecError},
        {"truncated",
         {full.begin(), full.begin() + long(full.size() * 3 / 4)},
         1,
         FailReason::None},
        {"headers cut", {full.begin(), full.begin() + 200}, 0, FailReason::CodecError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "in.ogg", c.bytes);
        const auto wav = Decode(dir / "in.ogg");
        EXPECT_EQ(int32_t(task.Status()), c.result);
        EXPECT_EQ(task.outcome.reason, c.reason) << task.Outcome().Text();
        if (c.result == 1) {
            EXPECT_EQ(HeaderOf(wav).dataSize, wav.size() - 44);
            EXPECT_LT(wav.size() - 44, source.size() * 2);
        }
    }
}

TEST_F(DecOggVorbisTest, CancelLeavesThePlaceholderHeader) {
    const std::string ogg = MakeOgg("cancel", 2, 44100, 200000);
    Prepare(task, ogg, dir / "out.wav");
    task.cancel.store(1);
    DecOggVorbisThread(&task);
    EXPECT_EQ(task.Status(), StepStatus::Cancelled);
    const auto wav = ReadBytes(dir / "out.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_TRUE(std::all_of(wav.begin(), wav.begin() + 44, [](uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace vlk
