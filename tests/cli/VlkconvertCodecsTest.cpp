// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert end to end through the codec plug-ins: every chain between WAV, MP3, Ogg and APE
// sources and the WAV, LAME, Ogg and APE targets, checked with ffprobe and ffmpeg; bad codec input.
#include <filesystem>

#include "cli/CliTestSupport.h"
#include "engines/CodecTestSupport.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

using namespace vlk::test;

// The state column of each row vlkconvert prints.
std::vector<std::string> States(const std::string& out) {
    std::vector<std::string> states;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.rfind('\t');
        states.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return states;
}

class VlkconvertCodecs : public ::testing::Test {
  protected:
    static constexpr double kSeconds = 4.0;

    void SetUp() override {
        if (!HaveOracles() || !HaveTool("lame") || !HaveTool("oggenc") || !HaveTool("sox")) {
            GTEST_SKIP() << "ffmpeg/lame/oggenc/sox missing";
        }
        WriteOutFolderSettings(dir);
    }

    // Runs one conversion; returns the rows' states.
    std::vector<std::string> Convert(const std::string& target,
                                     const std::vector<std::string>& files, int* status = nullptr) {
        std::string command = Vlkconvert() + " --settings " + ShellQuote(dir / "Settings.dat") +
                              " --target " + target;
        for (const auto& f : files) command += " " + ShellQuote(f);
        std::string out;
        const int code = RunCommand(command + " 2>/dev/null", &out);
        if (status) *status = code;
        return States(out);
    }

    ScratchDir dir;
};

TEST_F(VlkconvertCodecs, EveryChainBetweenTheFormats) {
    // Sources: a sox WAV, an ffmpeg WAV (LIST chunk before the data), an MP3 and an Ogg of it.
    const std::string wav = dir / "sox.wav", ffwav = dir / "ff.wav", mp3 = dir / "lame.mp3",
                      ogg = dir / "vorbis.ogg", ape = dir / "out/sox.ape";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(wav) +
                         " synth 4 sine 440 sine 1250 vol 0.5"),
              0);
    ASSERT_EQ(RunCommand("ffmpeg -v error -i " + ShellQuote(wav) + " " + ShellQuote(ffwav)), 0);
    ASSERT_EQ(RunCommand("lame --quiet -b 192 " + ShellQuote(wav) + " " + ShellQuote(mp3)), 0);
    ASSERT_EQ(RunCommand("oggenc -Q -q 6 -o " + ShellQuote(ogg) + " " + ShellQuote(wav)), 0);

    struct Case {
        std::string source, target, output, codec;
        double frame;     // the output codec's frame, in seconds
        double snrFloor;  // dB against ffmpeg's decode of the source
        int maxDiff;      // largest sample difference allowed, -1 for no bound
    };
    const Case cases[] = {
        {wav, "wav", "sox.wav", "pcm_s16le", 0.0, 0, 0},
        {ffwav, "wav", "ff.wav", "pcm_s16le", 0.0, 0, 0},
        {mp3, "wav", "lame.wav", "pcm_s16le", 1152 / 44100.0, 60, 3},  // libmad vs ffmpeg
        {ogg, "wav", "vorbis.wav", "pcm_s16le", 1024 / 44100.0, 60, 3},
        {wav, "lame", "sox.mp3", "mp3", 1152 / 44100.0, 22, -1},
        {ffwav, "lame", "ff.mp3", "mp3", 1152 / 44100.0, 22, -1},
        {mp3, "lame", "lame.mp3", "mp3", 1152 / 44100.0, 22, -1},
        {ogg, "lame", "vorbis.mp3", "mp3", 1152 / 44100.0, 22, -1},
        {wav, "ogg", "sox.ogg", "vorbis", 1024 / 44100.0, 30, -1},
        {ffwav, "ogg", "ff.ogg", "vorbis", 1024 / 44100.0, 30, -1},
        {mp3, "ogg", "lame.ogg", "vorbis", 1024 / 44100.0, 30, -1},
        {ogg, "ogg", "vorbis.ogg", "vorbis", 1024 / 44100.0, 30, -1},
        // Monkey's Audio is lossless: exact from WAV, within the decoders' dither otherwise.
        {wav, "ape", "sox.ape", "ape", 0.0, 0, 0},
        {mp3, "ape", "lame.ape", "ape", 1152 / 44100.0, 60, 3},
        {ogg, "ape", "vorbis.ape", "ape", 1024 / 44100.0, 60, 3},
        // The APE file made above as a source.
        {ape, "wav", "sox.wav", "pcm_s16le", 0.0, 0, 0},
        {ape, "lame", "sox.mp3", "mp3", 1152 / 44100.0, 22, -1},
        {ape, "ogg", "sox.ogg", "vorbis", 1024 / 44100.0, 30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        int status = -1;
        EXPECT_EQ(Convert(c.target, {c.source}, &status), std::vector<std::string>{"完成"});
        EXPECT_EQ(status, 0);
        const std::string out = dir / ("out/" + c.output);
        const ProbeFacts facts = Probe(out);
        EXPECT_EQ(facts.codec, c.codec);
        EXPECT_EQ(facts.sampleRate, 44100);
        EXPECT_EQ(facts.channels, 2);
        EXPECT_NEAR(facts.Playing(), kSeconds, c.frame + 1e-3);
        const auto reference = FfmpegDecode(c.source);
        const auto decoded = FfmpegDecode(out);
        EXPECT_NEAR(double(decoded.size()), double(reference.size()), c.frame * 44100 * 2 + 2);
        EXPECT_GT(SnrDb(reference, decoded), c.snrFloor);
        if (c.maxDiff >= 0) {
            EXPECT_EQ(decoded.size(), reference.size());
            EXPECT_LE(MaxAbsDiff(reference, decoded), c.maxDiff);
        }
    }
}

TEST_F(VlkconvertCodecs, BadCodecInputFailsOnlyWhereNothingDecodes) {
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(dir / "s.wav") +
                         " synth 6 whitenoise vol 0.3"),
              0);
    ASSERT_EQ(
        RunCommand("lame --quiet " + ShellQuote(dir / "s.wav") + " " + ShellQuote(dir / "s.mp3")),
        0);
    ASSERT_EQ(
        RunCommand("oggenc -Q -o " + ShellQuote(dir / "s.ogg") + " " + ShellQuote(dir / "s.wav")),
        0);
    ASSERT_EQ(RunCommand("ffmpeg -v error -i " + ShellQuote(dir / "s.wav") + " -c:a libopus " +
                         ShellQuote(dir / "opus.ogg")),
              0);
    const auto mp3 = ReadBytes(dir / "s.mp3"), ogg = ReadBytes(dir / "s.ogg");
    WriteBytes(dir / "cutmp3.mp3", {mp3.begin(), mp3.begin() + long(mp3.size() / 2)});
    WriteBytes(dir / "cutogg.ogg", {ogg.begin(), ogg.begin() + long(ogg.size() / 2)});
    WriteBytes(dir / "headers.ogg", {ogg.begin(), ogg.begin() + 300});
    const std::string text = "This is a text file, not MPEG audio.\n";
    std::vector<uint8_t> textBytes;
    for (int i = 0; i < 100; ++i) textBytes.insert(textBytes.end(), text.begin(), text.end());
    WriteBytes(dir / "text.mp3", textBytes);

    const std::vector<std::string> files = {dir / "cutmp3.mp3", dir / "cutogg.ogg",
                                            dir / "text.mp3", dir / "opus.ogg",
                                            dir / "headers.ogg"};
    // Opus named .ogg is decoded as the Opus it holds.
    const std::vector<std::string> expected = {"完成", "完成", "发生错误     ", "完成",
                                               "发生错误     "};
    for (const char* target : {"wav", "lame", "ogg"}) {
        SCOPED_TRACE(target);
        int status = -1;
        EXPECT_EQ(Convert(target, files, &status), expected);
        EXPECT_EQ(status, 1);
    }
    // The cut files gave what they hold: about half of the six seconds.
    EXPECT_NEAR(Probe(dir / "out/cutmp3.ogg").Playing(), 3.0, 0.2);
    EXPECT_NEAR(Probe(dir / "out/cutogg.ogg").Playing(), 3.0, 0.5);
}

}  // namespace
}  // namespace vlk
