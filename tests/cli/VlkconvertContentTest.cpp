// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert end to end on files whose names do not say what they hold: each is decoded by its
// content, checked against ffmpeg's decode of the same file; text, empty files and images under
// every audio name never convert.
#include <filesystem>

#include "base/Paths.h"
#include "cli/CliTestSupport.h"
#include "engines/CodecTestSupport.h"
#include "pipeline/SourceKinds.h"

namespace vlk {
namespace {

using namespace vlk::test;

struct Case {
    std::string name;
    std::string command;  // $IN (the stereo source) and $OUT stand for quoted paths
    bool lossless;
    std::string description;  // how the row starts
    bool misnamed;            // the row ends with "(named .ext)"
};

const Case kCases[] = {
    {"opus.ogg", "opusenc --quiet $IN $OUT", false, "Opus Stereo", false},
    {"flac-native.ogg", "flac -s -o $OUT $IN", true, "FLAC Stereo 16Bit", true},
    {"flac-in-ogg.oga", "flac -s --ogg -o $OUT $IN", true, "FLAC Stereo 16Bit", false},
    {"aac-mp4.mp3", "ffmpeg -v error -i $IN -c:a aac -b:a 192k -f mp4 $OUT", false, "AAC LC Stereo",
     true},
    {"adts.mp3", "ffmpeg -v error -i $IN -c:a aac -b:a 192k -f adts $OUT", false, "AAC LC Stereo",
     true},
    {"mp3.ogg", "lame --quiet -b 192 $IN $OUT", false, "MPEG 1 ", true},
    {"vorbis.mp3", "oggenc -Q -q 6 -o $OUT $IN", false, "OggVorbis ", true},
    {"pcm.flac", "cp $IN $OUT", true, "PCM Wave Stereo 16Bit", true},
    {"aiff.wav", "sox $IN -t aiff $OUT", true, "AIFF Stereo 16Bit", true},
    {"rifx.wav", "sox $IN -B -t wav $OUT", true, "PCM Wave Stereo 16Bit", false},
    {"wavpack.m4a", "wavpack -q -o $OUT $IN", true, "WavPack Stereo", true},
    {"matroska.wav", "ffmpeg -v error -i $IN -c:a flac -f matroska $OUT", true, "FLAC Stereo",
     true},
    {"sun-audio.dat", "sox $IN -t au $OUT", true, "PCM Stereo 16Bit", false},
    {"speex.spx", "ffmpeg -v error -i $IN -ac 1 -ar 16000 -c:a libspeex $OUT", false, "SPEEX Mono",
     false},
};

class VlkconvertContent : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool :
             {"ffmpeg", "ffprobe", "sox", "flac", "lame", "oggenc", "opusenc", "wavpack"}) {
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " missing";
        }
        WriteOutFolderSettings(dir);
    }

    std::vector<std::vector<std::string>> Convert(const std::vector<std::string>& files,
                                                  std::string* errors) {
        std::string command =
            Vlkconvert() + " --settings " + ShellQuote(dir / "Settings.dat") + " --target wav";
        for (const auto& f : files) command += " " + ShellQuote(f);
        std::string out;
        RunCommand(command + " 2>" + ShellQuote(dir / "errors.txt"), &out);
        *errors = ReadText(dir / "errors.txt");
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : Lines(out)) rows.push_back(Columns(line));
        return rows;
    }

    ScratchDir dir;
};

TEST_F(VlkconvertContent, EachFileIsDecodedByWhatItHolds) {
    const std::string wav = dir / "source.wav";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(wav) +
                         " synth 3 sine 300-3000 sine 2500-200 vol 0.5"),
              0);
    std::vector<std::string> files;
    for (const Case& c : kCases) {
        std::string command = c.command;
        command.replace(command.find("$OUT"), 4, ShellQuote(dir / c.name));
        command.replace(command.find("$IN"), 3, ShellQuote(wav));
        ASSERT_EQ(RunCommand(command + " 2>/dev/null"), 0) << command;
        files.push_back(dir / c.name);
    }
    std::string errors;
    const auto rows = Convert(files, &errors);
    ASSERT_EQ(rows.size(), files.size()) << errors;
    for (size_t i = 0; i < files.size(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(rows[i].size(), 4u);
        EXPECT_EQ(rows[i][3], "完成") << errors;
        const std::string& description = rows[i][2];
        EXPECT_TRUE(description.starts_with(c.description)) << description;
        const std::string note = " (named " + SplitPath(c.name).extension + ")";
        EXPECT_EQ(description.ends_with(note), c.misnamed) << description;

        const std::string out = dir / ("out/" + SplitPath(c.name).baseName + ".wav");
        const ProbeFacts facts = Probe(files[i]);
        // The output is stereo: a mono source is doubled, compared on its left side.
        auto decoded = FfmpegDecode(out);
        if (facts.channels == 1) decoded = Channel(decoded, 2, 0);
        const auto reference = FfmpegDecode(files[i]);
        if (c.lossless) {
            EXPECT_EQ(decoded, reference);
        } else {
            EXPECT_GT(SnrDb(reference, decoded), 40) << description;
            EXPECT_NEAR(double(decoded.size()), double(reference.size()), 0.001 * reference.size());
        }
    }
}

TEST_F(VlkconvertContent, TextEmptyFilesAndImagesUnderEveryAudioNameDoNotConvert) {
    std::vector<std::string> files;
    const std::vector<uint8_t> text{'h', 'e', 'l', 'l', 'o', '\n'};
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.resize(200, 0x5A);
    for (const SourceKind& kind : kSourceKinds) {
        for (const std::string_view extension : kind.extensions) {
            if (extension.empty()) continue;
            const std::string ext(extension);
            for (const auto& [stem, bytes] :
                 {std::pair{"text", text}, std::pair{"empty", std::vector<uint8_t>{}},
                  std::pair{"png", png}}) {
                const std::string path = dir / (stem + ext);
                if (std::filesystem::exists(path)) continue;  // .wav is named by two kinds
                WriteBytes(path, bytes);
                files.push_back(path);
            }
        }
    }
    std::string errors;
    const auto rows = Convert(files, &errors);
    ASSERT_EQ(rows.size(), files.size()) << errors;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_NE(rows[i][3], "完成");
        // Every such row says why, whether it failed or was never scheduled.
        EXPECT_NE(errors.find(files[i] + ": "), std::string::npos) << errors;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

// Tags are read as the content keeps them, whatever the name: Opus comments, FLAC's comment
// block inside Ogg, MP4 atoms under .mp3.
TEST_F(VlkconvertContent, TagsAreReadAsTheContentKeepsThem) {
    const std::string wav = dir / "tagged.wav";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(wav) + " synth 1 sine 440"), 0);
    const std::string tags = " -metadata title=Title -metadata artist=Artist ";
    const std::pair<std::string, std::string> made[] = {
        {"opus.ogg", "ffmpeg -v error -i $IN -c:a libopus" + tags + "$OUT"},
        {"flac.ogg", "flac -s --ogg -T TITLE=Title -T ARTIST=Artist -o $OUT $IN"},
        {"aac.mp3", "ffmpeg -v error -i $IN -c:a aac -f mp4" + tags + "$OUT"},
    };
    std::vector<std::string> files;
    for (const auto& [name, make] : made) {
        std::string command = make;
        command.replace(command.find("$OUT"), 4, ShellQuote(dir / name));
        command.replace(command.find("$IN"), 3, ShellQuote(wav));
        ASSERT_EQ(RunCommand(command + " 2>/dev/null"), 0) << command;
        files.push_back(dir / name);
    }
    std::string errors;
    const auto rows = Convert(files, &errors);
    ASSERT_EQ(rows.size(), files.size()) << errors;
    EXPECT_EQ(errors.find("warning"), std::string::npos) << errors;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string out;
        RunCommand("ffprobe -v error -show_entries format_tags=title,artist -of csv=p=0 " +
                       ShellQuote(dir / ("out/" + SplitPath(file).baseName + ".wav")),
                   &out);
        EXPECT_NE(out.find("Title"), std::string::npos) << out;
        EXPECT_NE(out.find("Artist"), std::string::npos) << out;
    }
}

// A date stated twice is one date; a YEAR comment stands for a missing DATE, and so does a
// broadcast WAV's origination date, which gives way to a tag's date.
TEST_F(VlkconvertContent, DatesAreOneValue) {
    const std::string wav = dir / "dated.wav";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(wav) + " synth 1 sine 440"), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"twice.flac", "flac -s -T DATE=2014 -T DATE=2014 -o $OUT $IN"},
        {"year.flac", "flac -s -T YEAR=2015 -o $OUT $IN"},
        // Mono, so that the WAV target converts it instead of copying it.
        {"bext.wav",
         "ffmpeg -v error -i $IN -ac 1 -write_bext 1 "
         "-metadata origination_date=2016-05-04 $OUT"},
        {"bextzero.wav",
         "ffmpeg -v error -i $IN -ac 1 -write_bext 1 "
         "-metadata origination_date=0000-00-00 $OUT"},
        {"bextandinfo.wav",
         "ffmpeg -v error -i $IN -ac 1 -write_bext 1 "
         "-metadata origination_date=2016-05-04 -metadata date=2017 $OUT"},
    };
    std::vector<std::string> files;
    for (const auto& [name, command] : cases) {
        std::string c = command;
        c.replace(c.find("$OUT"), 4, ShellQuote(dir / name));
        c.replace(c.find("$IN"), 3, ShellQuote(wav));
        ASSERT_EQ(RunCommand(c), 0) << c;
        files.push_back(dir / name);
    }
    std::string errors;
    ASSERT_EQ(Convert(files, &errors).size(), files.size()) << errors;
    const char* dates[] = {"2014\n", "2015\n", "2016-05-04\n", "\n", "2017\n"};
    for (size_t i = 0; i < files.size(); ++i) {
        std::string out;
        RunCommand("ffprobe -v error -show_entries format_tags=date -of csv=p=0 " +
                       ShellQuote(dir / ("out/" + SplitPath(files[i]).baseName + ".wav")),
                   &out);
        EXPECT_EQ(out, dates[i]) << files[i];
    }
}

// The amplitude of the frequency's sine in samples (full scale 1), over whole seconds at rate.
double ToneLevel(const std::vector<int16_t>& samples, double frequency, uint32_t rate) {
    const size_t n = samples.size() / rate * rate;
    const double w = 2 * M_PI * frequency / rate;
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < n; ++i) {
        const double s0 = samples[i] / 32768.0 + 2 * std::cos(w) * s1 - s2;
        s2 = s1, s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(n);
}

// One tone per channel of a 5.1 source (FL FR FC LFE BL BR), through each codec's own encoder:
// after the down-mix every source gives the same stereo, each tone on the side and at the level
// the one mix puts it, none clipping.
TEST_F(VlkconvertContent, SurroundMixesDownTheSameFromEveryCodec) {
    constexpr uint32_t kRate = 48000;
    const double tones[6] = {400, 600, 900, 60, 1300, 1700};
    constexpr double kLevel = 0.3;
    const std::string wav = dir / "six.wav";
    ASSERT_EQ(RunCommand("sox -n -r 48000 -c 6 -b 16 " + ShellQuote(wav) +
                         " synth 3 sine 400 sine 600 sine 900 sine 60 sine 1300 sine 1700 vol 0.3"),
              0);
    const std::string sources[] = {
        wav, dir / "vorbis.ogg", dir / "flac.flac", dir / "opus.opus", dir / "aac.m4a",
    };
    const std::string commands[] = {
        "oggenc -Q -q 8 -o $OUT $IN",
        "flac -s -o $OUT $IN",
        "opusenc --quiet --bitrate 384 $IN $OUT",
        "ffmpeg -v error -i $IN -c:a aac -b:a 384k $OUT",
    };
    for (size_t i = 0; i < 4; ++i) {
        std::string command = commands[i];
        command.replace(command.find("$OUT"), 4, ShellQuote(sources[i + 1]));
        command.replace(command.find("$IN"), 3, ShellQuote(wav));
        ASSERT_EQ(RunCommand(command + " 2>/dev/null"), 0) << command;
    }
    std::string errors;
    const std::vector<std::string> files(std::begin(sources), std::end(sources));
    const auto rows = Convert(files, &errors);
    ASSERT_EQ(rows.size(), files.size()) << errors;

    // The mix: centre and surrounds 3 dB down, the LFE left out, scaled so that no side passes
    // full scale.
    constexpr double k = 0.7071067811865476;
    const double g = 1 / (1 + 2 * k);
    const double left[6] = {g, 0, g * k, 0, g * k, 0};
    const double right[6] = {0, g, g * k, 0, 0, g * k};
    for (size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f]);
        ASSERT_EQ(rows[f][3], "完成") << errors;
        const std::string out = dir / ("out/" + SplitPath(files[f]).baseName + ".wav");
        const auto stereo = FfmpegDecode(out);
        const auto l = Channel(stereo, 2, 0), r = Channel(stereo, 2, 1);
        const bool lossless = f == 0 || f == 2;
        const double tolerance = lossless ? 0.002 : 0.01;
        for (size_t c = 0; c < 6; ++c) {
            SCOPED_TRACE("tone " + std::to_string(int(tones[c])));
            EXPECT_NEAR(ToneLevel(l, tones[c], kRate), kLevel * left[c], tolerance);
            EXPECT_NEAR(ToneLevel(r, tones[c], kRate), kLevel * right[c], tolerance);
        }
    }
}

}  // namespace
}  // namespace vlk
