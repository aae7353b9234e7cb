// SPDX-License-Identifier: GPL-3.0-or-later
// EncMp3BladeThread: encodes checked by ffprobe, ffmpeg and the first frame's header bits; the
// settings' rate reached by resampling; only the audio of a WAV encoded; failures, also of a
// missing plug-in (for both MP3 plug-ins); and whole conversions through vlkconvert.
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "engines/Engines.h"
#include "engines/Mp3FrameTestSupport.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

using namespace vlk::test;

Mp3BladeSettings Defaults() {
    return DefaultSettings().mp3Blade;
}

using EncMp3BladeTest = Mp3EncoderFixture<Mp3BladeSettings, &EncMp3BladeThread>;

TEST_F(EncMp3BladeTest, EncodesCheckedByFfprobeFfmpegAndTheFrameHeader) {
    constexpr double kSeconds = 3.0;
    struct Case {
        const char* name;
        uint32_t sourceRate;
        int sourceChannels;
        void (*edit)(Mp3BladeSettings&);
        int channels, mode;
        double snrFloor;  // of the left channel against the source's at the output rate
    };
    const Case cases[] = {
        {"defaults: stereo 320, all four bits", 44100, 2, [](Mp3BladeSettings&) {}, 2, 0, 25.0},
        {"dual channel 128, no bits", 44100, 2,
         [](Mp3BladeSettings& s) {
             s.channelMode = 3;
             s.bitrate = 128;
             s.privateBit = s.crcBit = s.copyrightBit = s.originalBit = 0;
         },
         2, 2, 20.0},
        // Mono from the stereo intermediate is its left channel.
        {"mono 96, private and CRC only", 44100, 2,
         [](Mp3BladeSettings& s) {
             s.channelMode = 1;
             s.bitrate = 96;
             s.copyrightBit = s.originalBit = 0;
         },
         1, 3, 20.0},
        {"mono source in stereo", 44100, 1, [](Mp3BladeSettings&) {}, 2, 0, 25.0},
        // The declared rate is reached by resampling, so the length stays.
        {"22050 source declared 44100", 22050, 2, [](Mp3BladeSettings&) {}, 2, 0, 20.0},
        {"44100 source declared 32000", 44100, 2,
         [](Mp3BladeSettings& s) {
             s.sampleRate = 32000;
             s.bitrate = 192;
         },
         2, 0, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tones =
            c.sourceChannels == 2 ? std::vector{kLeftTones, kRightTones} : std::vector{kLeftTones};
        const auto frames = size_t(kSeconds * c.sourceRate);
        WriteWavFile(dir / "in.wav", uint16_t(c.sourceChannels), c.sourceRate,
                     TwoTones(c.sourceRate, frames, tones));
        Mp3BladeSettings s = Defaults();
        c.edit(s);
        const auto mp3 = Encode(dir / "in.wav", s, 40, 60);
        ASSERT_EQ(int32_t(task.Status()), 1);
        EXPECT_GE(trace.lowest, 40);
        EXPECT_EQ(trace.highest, 100);

        // The Info frame leads; the settings show in the audio frames after it.
        const Mp3Tag tag = TagFrame(mp3);
        EXPECT_EQ(tag.name, "Info");
        EXPECT_TRUE(tag.lameExtension);
        Mp3Frame f = FirstFrame(mp3);
        ASSERT_TRUE(f.found);
        f = FirstFrame({mp3.begin() + long(f.length), mp3.end()});
        ASSERT_TRUE(f.found);
        EXPECT_EQ(f.rate, s.sampleRate);
        EXPECT_EQ(f.bitrate, s.bitrate);
        EXPECT_EQ(f.mode, c.mode);
        EXPECT_EQ(f.privateBit, s.privateBit != 0);
        EXPECT_EQ(f.crc, s.crcBit != 0);
        EXPECT_EQ(f.copyright, s.copyrightBit != 0);
        EXPECT_EQ(f.original, s.originalBit != 0);
        EXPECT_EQ(f.emphasis, 0);

        const ProbeFacts facts = Probe(dir / "out.mp3");
        EXPECT_EQ(facts.codec, "mp3");
        EXPECT_EQ(facts.channels, c.channels);
        EXPECT_EQ(facts.sampleRate, s.sampleRate);
        // The Info tag's delay and padding leave exactly the source's samples, in place.
        const auto decoded = Channel(FfmpegDecode(dir / "out.mp3"), size_t(c.channels), 0);
        const auto outFrames = size_t(kSeconds * s.sampleRate);
        const auto reference = TwoTones(uint32_t(s.sampleRate), outFrames, {kLeftTones});
        const Alignment a = AlignedSnr(reference, decoded);
        EXPECT_GT(a.snr, c.snrFloor);
        EXPECT_EQ(a.lag, 0u);
        EXPECT_EQ(decoded.size(), outFrames);
        if (c.channels == 2) {
            const auto right = Channel(FfmpegDecode(dir / "out.mp3"), 2, 1);
            const auto expected = TwoTones(uint32_t(s.sampleRate), outFrames,
                                           {c.sourceChannels == 2 ? kRightTones : kLeftTones});
            EXPECT_GT(AlignedSnr(expected, right).snr, c.snrFloor);
        }
    }
}

TEST_F(EncMp3BladeTest, OnlyTheAudioOfTheWavIsEncoded) {
    // A silent source with a LIST chunk in its header: nothing but silence may come out.
    const auto plain = MakeWav(2, 44100, 16, std::vector<uint8_t>(44100 * 4, 0));
    std::vector<uint8_t> wav(plain.begin(), plain.begin() + 36);
    const char listChunk[] = "LIST\x1A\0\0\0INFOISFT\x0E\0\0\0noise-noise!!\0";
    wav.insert(wav.end(), listChunk, listChunk + sizeof listChunk - 1);
    wav.insert(wav.end(), plain.begin() + 36, plain.end());
    StoreLe32(&wav[4], uint32_t(wav.size() - 8));
    WriteBytes(dir / "list.wav", wav);
    Encode(dir / "list.wav", Defaults());
    ASSERT_EQ(int32_t(task.Status()), 1);
    const auto decoded = FfmpegDecode(dir / "out.mp3");
    EXPECT_LE(MaxAbsDiff(decoded, std::vector<int16_t>(decoded.size(), 0)), 1);
}

// Whole conversions through the planner and scheduler: decode, re-format, encode.
TEST_F(EncMp3BladeTest, ConvertsWavMp3AndOggSources) {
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
    s.mp3Blade.bitrate = 192;
    s.mp3Blade.bitrateIndex = 10;
    s.general.existingFilePolicy = ExistingFilePolicy::Rename;
    s.checkValue = ComputeSettingsCheckValue(s);
    const auto image = EncodeSettings(s);
    WriteBytes(dir / "Settings.dat", {image.begin(), image.end()});
    std::string out;
    ASSERT_EQ(
        RunCommand(BinaryDir() + "/vlkconvert --settings " + ShellQuote(dir / "Settings.dat") +
                       " --target blade " + ShellQuote(dir / "w.wav") + " " +
                       ShellQuote(dir / "m.mp3") + " " + ShellQuote(dir / "o.ogg"),
                   &out),
        0)
        << out;
    struct Case {
        const char* source;
        const char* output;
    };
    for (const Case& c :
         {Case{"w.wav", "w.mp3"}, Case{"m.mp3", "m(1).mp3"}, Case{"o.ogg", "o.mp3"}}) {
        SCOPED_TRACE(c.source);
        const ProbeFacts facts = Probe(dir / c.output);
        EXPECT_EQ(facts.codec, "mp3");
        EXPECT_EQ(facts.sampleRate, 44100);
        EXPECT_EQ(facts.channels, 2);
        // Against ffmpeg's decode of the source, brought to 44100 Hz by ffmpeg as well.
        std::string raw;
        RunCommand("ffmpeg -v error -i " + ShellQuote(dir / c.source) +
                       " -ar 44100 -f s16le -c:a pcm_s16le -",
                   &raw);
        const auto reference = PcmSamples({raw.begin(), raw.end()});
        // Every step keeps the length: the output holds the source's samples, in place.
        const auto decoded = FfmpegDecode(dir / c.output);
        const Alignment a = AlignedSnr(Channel(reference, 2, 0), Channel(decoded, 2, 0));
        EXPECT_GT(a.snr, 15.0);
        EXPECT_EQ(a.lag, 0u);
        EXPECT_GT(SnrDb(Channel(reference, 2, 1), Channel(decoded, 2, 1)), 15.0);
        EXPECT_EQ(decoded.size(), reference.size());
    }
}

// In a child run: runs the engine named by VLK_MP3_CHILD_ENGINE with default settings and prints
// its outcome.
TEST(Mp3PluginChild, RunsOneEngine) {
    const char* engine = std::getenv("VLK_MP3_CHILD_ENGINE");
    if (!engine) GTEST_SKIP() << "runs only as a child of the missing plug-in test";
    static ConverterSettings settings = DefaultSettings();
    const bool blade = std::string(engine) == "ENCMP3BLADE";
    ConversionTask task;
    Prepare(task, std::getenv("VLK_MP3_CHILD_SOURCE"), std::getenv("VLK_MP3_CHILD_DEST"),
            blade ? EngineSettings(settings.mp3Blade) : EngineSettings(settings.mp3GoGo));
    const EngineRoutine routine = FindEngineRoutine(engine);
    ASSERT_NE(routine, nullptr);
    routine(&task);
    std::cout << "OUTCOME result=" << int32_t(task.Status()) << std::endl;
}

// Either engine fails silently, without output, when its plug-in or one of its entry points is
// missing. The plug-ins are looked up beside the executable, so each case runs a hard link of
// this test binary in a folder with its own Plugins/ set.
TEST_F(EncMp3BladeTest, MissingPluginOrEntryPointFailsTheStep) {
    namespace fs = std::filesystem;
    WriteWavFile(dir / "in.wav", 2, 44100, Sines(44100, 20000, {440.0, 550.0}));
    const std::string plugins = BinaryDir() + "/Plugins/";
    const std::string ogg = fs::canonical(plugins + "Ogg.so").string();
    struct Case {
        const char* engine;
        const char* plugin;
        std::string target;  // empty: the plug-in is absent
        int result;
    };
    // Libraries that lack the entry points stand in for broken plug-ins; one that depends on
    // libmp3lame would not do, as the symbol search covers the dependencies.
    const Case cases[] = {
        {"ENCMP3BLADE", "BladeEnc", plugins + "BladeEnc.so", 1},
        {"ENCMP3BLADE", "BladeEnc", "", 0},
        {"ENCMP3BLADE", "BladeEnc", ogg, 0},
        {"ENCMP3GOGO", "GoGo", plugins + "GoGo.so", 1},
        {"ENCMP3GOGO", "GoGo", "", 0},
        {"ENCMP3GOGO", "GoGo", ogg, 0},
        {"ENCMP3GOGO", "GoGo", plugins + "BladeEnc.so", 0},
    };
    const fs::path root = fs::path(BinaryDir()) / ("mp3-plugin-case-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " with " + (c.target.empty() ? "none" : c.target));
        fs::remove_all(root);
        fs::create_directories(root / "Plugins");
        std::error_code ec;
        fs::create_hard_link("/proc/self/exe", root / "vlk_core_tests", ec);
        if (ec) fs::copy_file(fs::read_symlink("/proc/self/exe"), root / "vlk_core_tests");
        if (!c.target.empty()) {
            fs::create_symlink(fs::canonical(c.target),
                               root / "Plugins" / (std::string(c.plugin) + ".so"));
        }
        fs::remove(dir / "out.mp3");
        std::string out;
        RunCommand(std::string("VLK_MP3_CHILD_ENGINE=") + c.engine +
                       " VLK_MP3_CHILD_SOURCE=" + ShellQuote(dir / "in.wav") +
                       " VLK_MP3_CHILD_DEST=" + ShellQuote(dir / "out.mp3") + " " +
                       ShellQuote((root / "vlk_core_tests").string()) +
                       " --gtest_filter=Mp3PluginChild.RunsOneEngine 2>&1",
                   &out);
        const auto at = out.find("OUTCOME ");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.substr(at, out.find('\n', at) - at),
                  "OUTCOME result=" + std::to_string(c.result));
        if (c.result == 0) {
            EXPECT_TRUE(!PathExists(dir / "out.mp3") || ReadBytes(dir / "out.mp3").empty());
        }
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace vlk
