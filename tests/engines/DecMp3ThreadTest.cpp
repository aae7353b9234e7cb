// SPDX-License-Identifier: GPL-3.0-or-later
// DecMp3Thread and DitherToPcm16: exact dither values, WAV header, gapless length, agreement
// with ffmpeg's decoder, bad inputs (PCM named .mp3 among them), ID3v2 tags and cancel.
#include "engines/DecMp3Thread.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

using namespace vlk::test;

TEST(DitherToPcm16, FollowsTheGeneratorFromTheSeed) {
    struct Step {
        int32_t sample;
        int16_t value;
        uint32_t state;
    };
    // Worked out by hand from the rounding, generator and truncation rules.
    const Step steps[] = {{0, -1, 0xdcfb20c5},
                          {0x1000, 1, 0xb77b1b60},
                          {-0x1000, -1, 0x46f7973f},
                          {0x800000, 1024, 0x426bbb92},
                          {-0x800000, -1025, 0xd9e5a5c9},
                          {0x0FFFF000, 32767, 0xfdc77494}};
    uint32_t state = kMp3DitherSeed;
    for (const Step& step : steps) {
        EXPECT_EQ(DitherToPcm16(step.sample, state), step.value) << std::hex << step.sample;
        EXPECT_EQ(state, step.state);
    }
}

TEST(DitherToPcm16, ClipsAtFullScaleWhateverTheNoise) {
    uint32_t state = kMp3DitherSeed;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(DitherToPcm16(0x10000000, state), 32767);
        EXPECT_EQ(DitherToPcm16(INT32_MAX, state), 32767);
        // Negative full scale plus the rounding half step may stay one step above the clip.
        const int16_t negative = DitherToPcm16(-0x10000000, state);
        EXPECT_TRUE(negative == -32768 || negative == -32767) << negative;
        EXPECT_EQ(DitherToPcm16(-0x10000000 - 0x4000, state), -32768);
        EXPECT_EQ(DitherToPcm16(INT32_MIN, state), -32768);
    }
}

class DecMp3Test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("lame") || !HaveOracles()) GTEST_SKIP() << "lame/ffmpeg missing";
    }
    // An MP3 made by the lame tool (with its LAME tag) from a synthetic WAV.
    std::string MakeMp3(const std::string& name, uint16_t channels, size_t frames,
                        const std::string& options) {
        std::vector<double> freqs = {440.0, 1000.0};
        freqs.resize(channels);
        source = Sines(44100, frames, freqs);
        const std::string wav = dir / (name + ".wav"), mp3 = dir / (name + ".mp3");
        WriteWavFile(wav, channels, 44100, source);
        EXPECT_EQ(
            RunCommand("lame --quiet " + options + " " + ShellQuote(wav) + " " + ShellQuote(mp3)),
            0);
        return mp3;
    }
    std::vector<uint8_t> Decode(const std::string& mp3, const std::string& out, int32_t base = 0,
                                int32_t span = 100) {
        Prepare(task, mp3, out, {}, base, span);
        trace = RunWatched(&DecMp3Thread, task);
        return ReadBytes(out);
    }

    ScratchDir dir;
    ConversionTask task;
    ProgressTrace trace;
    std::vector<int16_t> source;
};

TEST_F(DecMp3Test, MonoGivesStereoWavOfTheSourceLengthWithEqualChannels) {
    const std::string mp3 = MakeMp3("mono", 1, 30000, "-m m -b 64");
    const auto wav = Decode(mp3, dir / "out.wav", 40, 60);
    ASSERT_EQ(int32_t(task.Status()), 1);
    const WavHeader h = HeaderOf(wav);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.bitsPerSample, 16);
    EXPECT_EQ(h.sampleRate, 44100u);
    EXPECT_EQ(h.blockAlign, 4);
    EXPECT_EQ(h.byteRate, 4u * 44100);
    EXPECT_EQ(h.dataSize, wav.size() - 44);
    EXPECT_EQ(h.riffSize, h.dataSize + 36);
    const auto pcm = PcmSamples(wav, 44);
    EXPECT_EQ(Channel(pcm, 2, 0), Channel(pcm, 2, 1));
    // The LAME tag frame, the encoder delay and the padding are not audio.
    EXPECT_EQ(pcm.size() / 2, source.size());
    EXPECT_GE(trace.lowest, 40);
    EXPECT_LE(trace.highest, 100);
}

// libmpg123 decodes where it is present and libmad where it is not. Both start from the same
// confirmed frame and trim by the same tag, so both give ffmpeg's decode of the stream: libmpg123
// rounded like ffmpeg, libmad within its dither. Each run repeats the one before exactly.
TEST_F(DecMp3Test, EitherLibraryMatchesFfmpegAndRepeatsExactly) {
    namespace fs = std::filesystem;
    const fs::path madOnly = dir.Path() / "mad-only";
    fs::create_directories(madOnly);
    fs::create_symlink(fs::canonical(BinaryDir() + "/Plugins/libMAD.so"), madOnly / "libMAD.so");
    ASSERT_TRUE(PathExists(BinaryDir() + "/Plugins/libMPG123.so"));
    const char* chosen = std::getenv("VLK_PLUGIN_DIR");
    const std::string usual = chosen ? chosen : "";

    struct Stream {
        const char* name;
        uint16_t channels;
        const char* options;
        bool sourceAligned;  // the output is the source, sample for sample
    };
    const Stream streams[] = {
        {"joint stereo VBR", 2, "-V 2", true},
        {"stereo CBR", 2, "-m s -b 192", true},
        {"mono MPEG-2 at 22050 Hz", 1, "-m m -b 32 --resample 22.05", false},
        {"no LAME tag", 2, "-b 128 -t", false},
    };
    const struct {
        const char* name;
        std::string folder;
        int maxDiff;
    } libraries[] = {{"libmpg123", usual, 1}, {"libmad", madOnly.string(), 3}};
    for (const Stream& stream : streams) {
        const std::string mp3 = MakeMp3("s", stream.channels, 100000, stream.options);
        const auto theirs = FfmpegDecode(mp3);
        for (const auto& library : libraries) {
            SCOPED_TRACE(std::string(stream.name) + " through " + library.name);
            ::setenv("VLK_PLUGIN_DIR", library.folder.c_str(), 1);
            const auto first = Decode(mp3, dir / "a.wav");
            ASSERT_EQ(int32_t(task.Status()), 1) << task.Outcome().Text();
            EXPECT_EQ(Decode(mp3, dir / "b.wav"), first);
            const auto stereo = PcmSamples(first, 44);
            // ffmpeg keeps a mono stream mono; ours carries it in both channels.
            const auto ours = stream.channels == 1 ? Channel(stereo, 2, 0) : stereo;
            ASSERT_EQ(ours.size(), theirs.size());
            EXPECT_LE(MaxAbsDiff(ours, theirs), library.maxDiff);
            if (stream.sourceAligned) {
                EXPECT_GT(SnrDb(source, ours), 30.0);
            }
        }
    }
    if (chosen) {
        ::setenv("VLK_PLUGIN_DIR", usual.c_str(), 1);
    } else {
        ::unsetenv("VLK_PLUGIN_DIR");
    }
}

TEST_F(DecMp3Test, BadInputs) {
    const std::string good = MakeMp3("good", 2, 44100, "-b 128");
    const auto full = ReadBytes(good);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int result;
        FailReason reason;
    };
    const std::string text(5000, 'x');
    std::vector<Case> cases = {
        {"empty", {}, 0, FailReason::NoAudio},
        {"text", {text.begin(), text.end()}, 0, FailReason::NoAudio},
        {"truncated", {full.begin(), full.begin() + long(full.size() / 2)}, 1, FailReason::None},
        {"header only", {full.begin(), full.begin() + 300}, 0, FailReason::NoAudio},
        // libmad finds sync words in PCM; none of them starts a run of confirmed frames.
        {"PCM WAV", ReadBytes(dir / "good.wav"), 0, FailReason::NoAudio},
    };
    if (HaveTool("sox")) {
        for (const char* ext : {"aiff", "caf"}) {
            const std::string pcm = dir / (std::string("good.") + ext);
            ASSERT_EQ(RunCommand("sox " + ShellQuote(dir / "good.wav") + " " + ShellQuote(pcm)), 0);
            cases.push_back({ext, ReadBytes(pcm), 0, FailReason::NoAudio});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir / "in.mp3";
        WriteBytes(in, c.bytes);
        const auto wav = Decode(in, dir / "out.wav");
        EXPECT_EQ(int32_t(task.Status()), c.result);
        EXPECT_EQ(task.outcome.reason, c.reason) << task.Outcome().Text();
        if (c.result == 1) {
            EXPECT_EQ(HeaderOf(wav).dataSize, wav.size() - 44);
            EXPECT_LT(wav.size(), 44 + source.size() * 2);
        }
    }
    Decode(dir / "missing.mp3", dir / "never.wav");
    EXPECT_EQ(int32_t(task.Status()), 0);
    EXPECT_EQ(task.outcome.reason, FailReason::SourceUnreadable);
}

// Streams that players accept: free format (no bit rate in the headers), a file cut inside its
// last frame, and an Info tag that states an encoder delay of 0. Each gives the length its
// reference does: the source's, or ffmpeg's decode (which cannot read free format).
TEST_F(DecMp3Test, FreeFormatCutLastFrameAndZeroDelayKeepTheirLength) {
    const std::string free = MakeMp3("free", 2, 60000, "--freeformat -b 400");
    const auto freeSource = source;
    const auto whole = ReadBytes(MakeMp3("cut", 2, 60000, "-b 128"));
    WriteBytes(dir / "cut.mp3", {whole.begin(), whole.end() - 300});
    const bool shine = RunCommand("ffmpeg -v error -i " + ShellQuote(dir / "cut.wav") +
                                  " -c:a libshine " + ShellQuote(dir / "shine.mp3")) == 0;
    struct Case {
        std::string mp3;
        std::vector<int16_t> reference;
        double snrFloor;
    };
    std::vector<Case> cases = {
        {free, freeSource, 30},
        {dir / "cut.mp3", FfmpegDecode(dir / "cut.mp3"), 60},
    };
    if (shine) cases.push_back({dir / "shine.mp3", FfmpegDecode(dir / "shine.mp3"), 60});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mp3);
        const auto pcm = PcmSamples(Decode(c.mp3, dir / "out.wav"), 44);
        ASSERT_EQ(int32_t(task.Status()), 1) << task.Outcome().Text();
        EXPECT_EQ(pcm.size(), c.reference.size());
        EXPECT_GT(SnrDb(c.reference, pcm), c.snrFloor);
    }
}

// A tag is skipped by its size: frames inside it, even a confirmed run of them, are not audio.
TEST_F(DecMp3Test, FramesInsideAnId3v2TagAreNotDecoded) {
    const std::string plain = MakeMp3("plain", 2, 30000, "-b 128");
    const auto mp3 = ReadBytes(plain);
    const auto expected = Decode(plain, dir / "plain.wav");
    ASSERT_EQ(int32_t(task.Status()), 1);
    // Tag body: a text frame, then the stream's first 3000 bytes, then padding.
    std::vector<uint8_t> body = {'T', 'I', 'T', '2', 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 'c'};
    body.insert(body.end(), mp3.begin(), mp3.begin() + 3000);
    body.resize(body.size() + 100, 0);
    std::vector<uint8_t> tagged = Id3v2Tag(body);
    tagged.insert(tagged.end(), mp3.begin(), mp3.end());
    WriteBytes(dir / "tagged.mp3", tagged);
    EXPECT_EQ(Decode(dir / "tagged.mp3", dir / "tagged.wav"), expected);
    EXPECT_EQ(int32_t(task.Status()), 1);
}

// Gigabytes without a frame, at the start or after one, are searched with cancel in view.
TEST_F(DecMp3Test, CancelStopsTheSearchThroughZerosWithinASecond) {
    const auto mp3 = ReadBytes(MakeMp3("short", 2, 4000, "-b 128"));
    const struct {
        const char* name;
        std::vector<uint8_t> start;
    } cases[] = {{"zeros", {}}, {"frames then zeros", mp3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "zeros.mp3";
        WriteBytes(path, c.start);
        ASSERT_EQ(::truncate(path.c_str(), off_t(8) << 30), 0);  // sparse: no disk used
        Prepare(task, path, dir / "out.wav");
        std::atomic<int32_t> ended{0};
        std::thread worker([&] {
            DecMp3Thread(&task);
            ended.store(1);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(ended.load(), 0) << "ended before the cancel";
        const auto cancelled = std::chrono::steady_clock::now();
        task.cancel.store(1);
        while (ended.load() == 0 &&
               std::chrono::steady_clock::now() - cancelled < std::chrono::seconds(5)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto took = std::chrono::steady_clock::now() - cancelled;
        worker.join();
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_EQ(task.Status(), StepStatus::Cancelled);
        std::filesystem::remove(path);
    }
}

TEST_F(DecMp3Test, CancelLeavesThePlaceholderHeader) {
    const std::string mp3 = MakeMp3("cancel", 2, 200000, "-b 128");
    Prepare(task, mp3, dir / "out.wav");
    task.cancel.store(1);
    DecMp3Thread(&task);
    EXPECT_EQ(task.Status(), StepStatus::Cancelled);
    const auto wav = ReadBytes(dir / "out.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_TRUE(std::all_of(wav.begin(), wav.begin() + 44, [](uint8_t b) { return b == 0; }));
    EXPECT_LT(wav.size(), 44 + 200000u * 4);
}

}  // namespace
}  // namespace vlk
