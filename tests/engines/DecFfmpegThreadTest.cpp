// SPDX-License-Identifier: GPL-3.0-or-later
// DecFfmpegThread: sources of every kind the FFmpeg plug-in reads, made by the usual tools,
// decoded against ffmpeg's own decode; layouts, bad sources with their reasons, and cancel.
#include <filesystem>

#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

using namespace vlk::test;

constexpr uint32_t kRate = 44100;
constexpr size_t kFrames = 3 * kRate;

class DecFfmpegTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveOracles() || !HaveTool("flac") || !HaveTool("wavpack") || !HaveTool("sox")) {
            GTEST_SKIP() << "ffmpeg/flac/wavpack/sox missing";
        }
        WriteWavFile(wav, 2, kRate, Sines(kRate, kFrames, {440.0, 1250.0}));
    }

    // Makes dir/name from the stereo WAV with a command in which $IN and $OUT stand for the paths.
    std::string Make(const std::string& name, std::string command) {
        const std::string out = dir / name;
        for (const auto& [key, value] : {std::pair{std::string("$IN"), wav}, {"$OUT", out}}) {
            const size_t at = command.find(key);
            if (at != std::string::npos) command.replace(at, key.size(), ShellQuote(value));
        }
        EXPECT_EQ(RunCommand(command + " 2>/dev/null"), 0) << command;
        return out;
    }

    std::vector<uint8_t> Decode(const std::string& source, int32_t base = 0, int32_t span = 100) {
        std::filesystem::remove(dir / "out.wav");
        Prepare(task, source, dir / "out.wav", {}, base, span);
        trace = RunWatched(&DecFfmpegThread, task);
        return std::filesystem::exists(dir / "out.wav") ? ReadBytes(dir / "out.wav")
                                                        : std::vector<uint8_t>{};
    }

    ScratchDir dir;
    const std::string wav = dir / "source.wav";
    ConversionTask task;
    ProgressTrace trace;
};

TEST_F(DecFfmpegTest, EveryKindDecodesAsFfmpegDoes) {
    struct Case {
        std::string name;
        std::string command;
        uint32_t rate;
        double snrFloor;  // against ffmpeg's stereo decode; 0 for bit-exact
    };
    const Case cases[] = {
        {"flac.flac", "flac -s -o $OUT $IN", kRate, 0},
        {"alac.m4a", "ffmpeg -v error -i $IN -c:a alac $OUT", kRate, 0},
        {"aiff.aiff", "sox $IN $OUT", kRate, 0},
        {"aifc.aifc", "ffmpeg -v error -i $IN -c:a pcm_s16le -f aiff $OUT", kRate, 0},
        {"wavpack.wv", "wavpack -q -o $OUT $IN", kRate, 0},
        {"adpcm.wav", "ffmpeg -v error -i $IN -c:a adpcm_ima_wav $OUT", kRate, 0},
        {"alaw.wav", "ffmpeg -v error -i $IN -c:a pcm_alaw $OUT", kRate, 0},
        // Lossy decoders give float samples, which we dither and ffmpeg truncates.
        {"opus.opus", "ffmpeg -v error -i $IN -c:a libopus -b:a 128k $OUT", 48000, 60},
        {"aac.m4a", "ffmpeg -v error -i $IN -c:a aac -b:a 256k $OUT", kRate, 60},
        {"adts.aac", "ffmpeg -v error -i $IN -c:a aac $OUT", kRate, 60},
        {"wma.wma", "ffmpeg -v error -i $IN -c:a wmav2 $OUT", kRate, 60},
        {"vorbis.webm", "ffmpeg -v error -i $IN -c:a libvorbis $OUT", kRate, 60},
        {"opus.mka", "ffmpeg -v error -i $IN -c:a libopus $OUT", 48000, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Make(c.name, c.command);
        const auto out = Decode(source, 10, 30);
        ASSERT_EQ(task.Status(), StepStatus::Done) << task.Outcome().Text();
        const WavHeader h = HeaderOf(out);
        EXPECT_EQ(h.channels, 2);
        EXPECT_EQ(h.bitsPerSample, 16);
        EXPECT_EQ(h.sampleRate, c.rate);
        EXPECT_EQ(h.dataSize, out.size() - 44);
        const auto reference = FfmpegDecode(source);
        const auto decoded = PcmSamples(out, 44);
        ASSERT_EQ(decoded.size(), reference.size());
        if (c.snrFloor == 0) {
            EXPECT_EQ(decoded, reference);
        } else {
            EXPECT_GT(SnrDb(reference, decoded), c.snrFloor);
        }
        EXPECT_GE(trace.lowest, 10);
        EXPECT_EQ(trace.highest, 40);
    }
}

TEST_F(DecFfmpegTest, LayoutsBecomeStereoAtTheSourceRate) {
    // Mono fills both sides at full level, more channels mix down as ffmpeg's normalised mix
    // does, and wider samples are dithered to 16 bits.
    const std::string mono = Make("mono.flac", "ffmpeg -v error -i $IN -ac 1 $OUT");
    const std::string six = Make("six.flac", "sox $IN -c 6 $OUT");
    const std::string wide = Make("wide.flac", "sox $IN -b 24 -r 96000 $OUT");
    auto out = PcmSamples(Decode(mono), 44);
    const auto monoReference = FfmpegDecode(mono);
    ASSERT_EQ(out.size(), 2 * monoReference.size());
    EXPECT_EQ(Channel(out, 2, 0), monoReference);
    EXPECT_EQ(Channel(out, 2, 1), monoReference);

    out = PcmSamples(Decode(six), 44);
    std::string mixed;
    RunCommand("ffmpeg -v error -i " + ShellQuote(six) + " -ac 2 -f s16le -", &mixed);
    const auto mixedReference = PcmSamples({mixed.begin(), mixed.end()});
    ASSERT_EQ(out.size(), mixedReference.size());
    // The same normalised mix; ours is dithered where it leaves the wider sum.
    EXPECT_LE(MaxAbsDiff(out, mixedReference), 2);

    const auto wideOut = Decode(wide);
    EXPECT_EQ(HeaderOf(wideOut).sampleRate, 96000u);
    out = PcmSamples(wideOut, 44);
    const auto wideReference = FfmpegDecode(wide);
    ASSERT_EQ(out.size(), wideReference.size());
    EXPECT_LE(MaxAbsDiff(out, wideReference), 2);
    EXPECT_NE(out, wideReference);  // dithered, not truncated
}

TEST_F(DecFfmpegTest, BadSourcesFailWithTheirReason) {
    const std::string flac = Make("good.flac", "flac -s -o $OUT $IN");
    const std::string m4a = Make("good.m4a", "ffmpeg -v error -i $IN -c:a aac $OUT");
    const std::string video = Make(
        "video.mka", "ffmpeg -v error -f lavfi -i color=s=32x32:d=0.5 -c:v ffv1 -f matroska $OUT");
    auto bytes = ReadBytes(flac);
    // A FLAC file whose metadata survives but whose frames are noise.
    for (size_t i = 8 * 1024; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 2654435761u >> 13);
    WriteBytes(dir / "noise.flac", bytes);
    // An MP4 file with its index first whose last two thirds of audio are noise.
    bytes =
        ReadBytes(Make("noise.m4a", "ffmpeg -v error -i $IN -c:a aac -movflags +faststart $OUT"));
    for (size_t i = bytes.size() / 3; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 2654435761u >> 13);
    WriteBytes(dir / "noise.m4a", bytes);
    const std::string text = dir / "text.m4a";
    WriteBytes(text, std::vector<uint8_t>(5000, 'a'));
    WriteBytes(dir / "empty.opus", {});
    bytes = ReadBytes(m4a);
    bytes.resize(bytes.size() / 3);  // the index at the end is gone
    WriteBytes(dir / "cut.m4a", bytes);

    struct Case {
        std::string source;
        FailReason reason;
    };
    const Case cases[] = {
        {dir / "empty.opus", FailReason::NotThisFormat},
        {text, FailReason::NotThisFormat},
        {dir / "cut.m4a", FailReason::NotThisFormat},
        {video, FailReason::NoAudio},
        // The frames are found by their sync codes and checksums: noise has none.
        {dir / "noise.flac", FailReason::NoAudio},
        {dir / "noise.m4a", FailReason::CodecError},
        {dir / "missing.flac", FailReason::SourceUnreadable},
        {dir.Path().string(), FailReason::SourceUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto out = Decode(c.source);
        EXPECT_EQ(task.Status(), StepStatus::Failed);
        EXPECT_EQ(task.outcome.reason, c.reason) << task.Outcome().Text();
    }
}

TEST_F(DecFfmpegTest, CancelStopsBeforeTheAudioIsWritten) {
    const std::string flac = Make("cancel.flac", "flac -s -o $OUT $IN");
    Prepare(task, flac, dir / "out.wav");
    task.cancel.store(1);
    DecFfmpegThread(&task);
    EXPECT_EQ(task.Status(), StepStatus::Cancelled);
    // The stop reaches FFmpeg while it opens the file: at most the placeholder header is there.
    EXPECT_LE(ReadBytes(dir / "out.wav").size(), 44u);
}

}  // namespace
}  // namespace vlk
