// SPDX-License-Identifier: GPL-3.0-or-later
// ReplayGain through vlkconvert: the gain fields of every target read back by ffprobe and checked
// against loudgain, albums by folder, an album with a file that failed, and --normalize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>

#include "cli/CliTestSupport.h"

namespace vlk {
namespace {

using namespace vlk::test;

// ffprobe's tags of the container and the audio stream, keys lower-cased.
std::map<std::string, std::string> ProbeTags(const std::string& path) {
    std::string out;
    RunCommand("ffprobe -v error -show_entries format_tags:stream_tags " + ShellQuote(path), &out);
    std::map<std::string, std::string> tags;
    for (const auto& line : Lines(out)) {
        const auto eq = line.find('=');
        if (!line.starts_with("TAG:") || eq == std::string::npos) continue;
        std::string key = line.substr(4, eq - 4);
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        tags.emplace(key, line.substr(eq + 1));
    }
    return tags;
}

struct Measured {
    double lufs = 0, peak = 0, gain = 0;
};

// loudgain's figures for the files, in order, and for them as an album (last).
std::vector<Measured> Loudgain(const std::vector<std::string>& files) {
    std::string command = "loudgain -q -a -O";
    for (const auto& f : files) command += " " + ShellQuote(f);
    std::string out;
    RunCommand(command + " 2>/dev/null", &out);
    std::vector<Measured> rows;
    for (const auto& line : Lines(out)) {
        const auto cols = Columns(line);
        if (cols.size() < 9 || cols[0] == "File") continue;
        rows.push_back({std::stod(cols[1]), std::stod(cols[3]), std::stod(cols[8])});
    }
    return rows;
}

// The integrated loudness and the highest sample of a file as ffmpeg decodes it.
Measured Decoded(const std::string& path) {
    std::string out;
    RunCommand(
        "ffmpeg -nostats -i " + ShellQuote(path) + " -af ebur128 -f null - 2>&1 | grep -E '^ +I:'",
        &out);
    Measured m;
    m.lufs = std::stod(out.substr(out.find(':') + 1));
    const auto raw = FfmpegRaw(path, "s16le");
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const int v = int16_t(uint16_t(raw[i] | raw[i + 1] << 8));
        m.peak = std::max(m.peak, std::abs(v) / 32768.0);
    }
    return m;
}

double GainOf(const std::string& text) {
    return std::stod(text);
}

class VlkconvertLoudness : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe") || !HaveTool("sox") || !HaveTool("flac"))
            GTEST_SKIP() << "ffmpeg/sox/flac missing";
        loudgain = HaveTool("loudgain");
        WriteOutFolderSettings(dir);
    }

    // A tone and a noise of different loudness, as FLAC files with stale gain fields that a
    // lossless target would otherwise carry over; the WAVs they came from are kept beside
    // them for loudgain.
    std::vector<std::string> MakeAlbum(const std::string& folder) {
        std::filesystem::create_directories(dir / folder);
        std::vector<std::string> flacs;
        const char* synth[] = {"synth 3 sine 440 vol 0.5", "synth 4 pinknoise vol 0.3"};
        for (int i = 0; i < 2; ++i) {
            const std::string wav = dir / (folder + "/t" + std::to_string(i) + ".wav");
            EXPECT_EQ(
                RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + ShellQuote(wav) + " " + synth[i]), 0);
            const std::string flac = dir / (folder + "/s" + std::to_string(i) + ".flac");
            EXPECT_EQ(RunCommand("flac -s -f --tag=REPLAYGAIN_TRACK_GAIN='+9.99 dB' "
                                 "--tag=REPLAYGAIN_ALBUM_GAIN='+9.99 dB' -o " +
                                 ShellQuote(flac) + " " + ShellQuote(wav)),
                      0);
            flacs.push_back(flac);
        }
        return flacs;
    }

    int Convert(const std::string& target, const std::vector<std::string>& files,
                const std::string& extra, std::string* errors = nullptr) {
        std::string command = Vlkconvert() + " -q --settings " + ShellQuote(dir / "Settings.dat") +
                              " --target " + target + " " + extra;
        for (const auto& f : files) command += " " + ShellQuote(f);
        const std::string err = dir / "stderr.txt";
        const int code = RunCommand(command + " >/dev/null 2>" + ShellQuote(err));
        if (errors) *errors = ReadText(err);
        return code;
    }

    std::string Out(const std::string& name) const { return dir / ("out/" + name); }

    ScratchDir dir;
    bool loudgain = false;
};

// Every target writes its own form at its reference level: ReplayGain 2.0 fields (upper-case
// Vorbis comments, APEv2 items, ID3v2 TXXX frames in MP3 and in WAV's id3 chunk, lower-case
// iTunes atoms in MP4) or Opus's R128 gains in Q7.8 against -23 LUFS. The values are those
// loudgain finds in the same audio, and the stale values of the source are gone.
TEST_F(VlkconvertLoudness, EveryTargetWritesTrackAndAlbumGainInItsOwnForm) {
    const auto sources = MakeAlbum("album");
    std::vector<Measured> expected;
    if (loudgain) {
        expected = Loudgain({dir / "album/t0.wav", dir / "album/t1.wav"});
        ASSERT_EQ(expected.size(), 3u);
    }
    const std::regex gainForm(R"(-?\d+\.\d\d dB)"), peakForm(R"(\d\.\d{6})"), q78(R"(-?\d+)");
    struct Case {
        const char* target;
        const char* ext;
    };
    for (const Case c : {Case{"wav", ".wav"},
                         {"lame", ".mp3"},
                         {"blade", ".mp3"},
                         {"gogo", ".mp3"},
                         {"ogg", ".ogg"},
                         {"ape", ".ape"},
                         {"flac", ".flac"},
                         {"opus", ".opus"},
                         {"aac", ".m4a"}}) {
        SCOPED_TRACE(c.target);
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        std::string errors;
        ASSERT_EQ(Convert(c.target, sources, "--replaygain album", &errors), 0) << errors;
        for (int i = 0; i < 2; ++i) {
            const auto tags = ProbeTags(Out("s" + std::to_string(i) + c.ext));
            if (std::string(c.ext) == ".opus") {
                ASSERT_TRUE(tags.count("r128_track_gain") && tags.count("r128_album_gain"));
                EXPECT_TRUE(std::regex_match(tags.at("r128_track_gain"), q78));
                EXPECT_EQ(tags.count("replaygain_track_gain"), 0u);
                if (loudgain) {
                    EXPECT_NEAR(std::stoi(tags.at("r128_track_gain")) / 256.0,
                                -23 - expected[size_t(i)].lufs, 0.1);
                    EXPECT_NEAR(std::stoi(tags.at("r128_album_gain")) / 256.0,
                                -23 - expected[2].lufs, 0.1);
                }
                continue;
            }
            for (const char* key : {"replaygain_track_gain", "replaygain_album_gain"}) {
                ASSERT_TRUE(tags.count(key)) << key;
                EXPECT_TRUE(std::regex_match(tags.at(key), gainForm)) << tags.at(key);
            }
            for (const char* key : {"replaygain_track_peak", "replaygain_album_peak"}) {
                ASSERT_TRUE(tags.count(key)) << key;
                EXPECT_TRUE(std::regex_match(tags.at(key), peakForm)) << tags.at(key);
            }
            if (!loudgain) continue;
            EXPECT_NEAR(GainOf(tags.at("replaygain_track_gain")), expected[size_t(i)].gain, 0.1);
            EXPECT_NEAR(GainOf(tags.at("replaygain_album_gain")), expected[2].gain, 0.1);
            EXPECT_NEAR(std::stod(tags.at("replaygain_track_peak")), expected[size_t(i)].peak,
                        0.001);
            EXPECT_NEAR(std::stod(tags.at("replaygain_album_peak")), expected[2].peak, 0.001);
        }
    }
}

// An album is the files of one source folder; track gain alone leaves album fields out.
TEST_F(VlkconvertLoudness, AlbumsAreSourceFolders) {
    const auto first = MakeAlbum("one");
    const std::string lone = dir / "two/lone.flac";
    std::filesystem::create_directories(dir / "two");
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(lone) +
                         " synth 3 brownnoise vol 0.8"),
              0);
    ASSERT_EQ(Convert("flac", {first[0], lone, first[1]}, "--replaygain album"), 0);
    const auto a = ProbeTags(Out("s0.flac")), b = ProbeTags(Out("s1.flac")),
               c = ProbeTags(Out("lone.flac"));
    EXPECT_EQ(a.at("replaygain_album_gain"), b.at("replaygain_album_gain"));
    // The quieter noise lies more than 10 LU under the tone: the album gates it out.
    EXPECT_EQ(a.at("replaygain_album_gain"), a.at("replaygain_track_gain"));
    EXPECT_NE(b.at("replaygain_album_gain"), b.at("replaygain_track_gain"));
    EXPECT_EQ(c.at("replaygain_album_gain"), c.at("replaygain_track_gain"));
    EXPECT_EQ(c.at("replaygain_album_peak"), c.at("replaygain_track_peak"));

    ASSERT_EQ(Convert("flac", {first[0]}, "--replaygain track"), 0);
    const auto track = ProbeTags(Out("s0.flac"));
    EXPECT_EQ(track.at("replaygain_track_gain"), a.at("replaygain_track_gain"));
    EXPECT_EQ(track.count("replaygain_album_gain"), 0u) << "the source's stale value";
}

// A file of the album that fails leaves the others with their track gain and a warning.
TEST_F(VlkconvertLoudness, FailedFileLeavesTrackGainAndWarns) {
    const auto sources = MakeAlbum("album");
    const std::string broken = dir / "album/broken.flac";
    WriteBytes(broken, std::vector<uint8_t>(65536, 0x5A));
    std::string errors;
    EXPECT_EQ(Convert("lame", {sources[0], broken, sources[1]}, "--replaygain album", &errors), 1);
    for (const char* name : {"s0.mp3", "s1.mp3"}) {
        SCOPED_TRACE(name);
        const auto tags = ProbeTags(Out(name));
        EXPECT_TRUE(tags.count("replaygain_track_gain"));
        EXPECT_EQ(tags.count("replaygain_album_gain"), 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(Out("broken.mp3")));
    EXPECT_NE(errors.find("s0.flac: warning: track gain only: 1 of the album's 3 files were not "
                          "converted in this run"),
              std::string::npos)
        << errors;
}

// A loud source brought down to -16 LUFS in lossy targets: the goal within 0.5 LU, no sample
// at full scale; a lossless target keeps its samples, and the gain fields describe the audio
// as it was written.
TEST_F(VlkconvertLoudness, NormalizeBringsLossyOutputsToTheGoalWithoutClipping) {
    const std::string loud = dir / "loud.wav";
    ASSERT_EQ(RunCommand("sox -R -n -r 44100 -c 2 -b 16 " + ShellQuote(loud) +
                         " synth 5 pinknoise vol 0.9 compand 0.01,0.1 -60,-60,-30,-10,0,-1 0 -1"
                         " 2>/dev/null"),
              0);
    ASSERT_GT(Decoded(loud).lufs, -7.0);
    for (const auto& [target, ext] : std::map<std::string, std::string>{
             {"lame", ".mp3"}, {"ogg", ".ogg"}, {"opus", ".opus"}, {"aac", ".m4a"}}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(Convert(target, {loud}, "--normalize -16 --replaygain track"), 0);
        const Measured out = Decoded(Out("loud" + ext));
        EXPECT_NEAR(out.lufs, -16.0, 0.5);
        EXPECT_LT(out.peak, 0.99);
        if (ext != ".opus") {
            EXPECT_NEAR(GainOf(ProbeTags(Out("loud" + ext)).at("replaygain_track_gain")), -2.0,
                        0.1);
        }
    }
    ASSERT_EQ(Convert("flac", {loud}, "--normalize -16"), 0);
    EXPECT_EQ(FfmpegRaw(Out("loud.flac"), "s16le"), FfmpegRaw(loud, "s16le"));
}

}  // namespace
}  // namespace vlk
