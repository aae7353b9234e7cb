// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert end to end on the sources the FFmpeg plug-in decodes: FLAC, Opus, AAC, ALAC, AIFF and
// WavPack files made by their usual tools, through every target, against ffmpeg's own decode;
// damaged and empty files of each kind.
#include <filesystem>

#include "cli/CliTestSupport.h"
#include "engines/CodecTestSupport.h"

namespace vlk {
namespace {

using namespace vlk::test;

struct Source {
    std::string name;
    std::string command;  // $IN and $OUT stand for the quoted paths
    bool lossless;
};

const Source kSources[] = {
    {"flac.flac", "flac -s -o $OUT $IN", true},
    {"opus.opus", "ffmpeg -v error -i $IN -c:a libopus -b:a 160k $OUT", false},
    {"aac.m4a", "ffmpeg -v error -i $IN -c:a aac -b:a 256k $OUT", false},
    {"alac.m4a", "ffmpeg -v error -i $IN -c:a alac $OUT", true},
    {"aiff.aiff", "sox $IN $OUT", true},
    {"wavpack.wv", "wavpack -q -o $OUT $IN", true},
};

// The stereo frames by which test lags reference, up to maxLag: the one where a window of both
// channels matches best (the source sweeps, so only one lag fits).
size_t LagOf(const std::vector<int16_t>& reference, const std::vector<int16_t>& test,
             size_t maxLag) {
    constexpr size_t kStart = 4096, kWindow = 8192;
    size_t best = 0;
    double bestScore = -1e300;
    for (size_t lag = 0; lag <= maxLag; ++lag) {
        if (2 * (kStart + kWindow + lag) > test.size()) break;
        double score = 0;
        for (size_t i = 2 * kStart; i < 2 * (kStart + kWindow); ++i)
            score += double(reference[i]) * test[i + 2 * lag];
        if (score > bestScore) bestScore = score, best = lag;
    }
    return best;
}

class VlkconvertFfmpegSources : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveOracles() || !HaveTool("sox") || !HaveTool("flac") || !HaveTool("wavpack")) {
            GTEST_SKIP() << "ffmpeg/sox/flac/wavpack missing";
        }
        WriteOutFolderSettings(dir);
        const std::string wav = dir / "source.wav";
        ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(wav) +
                             " synth 4 sine 300-3000 sine 2500-200 vol 0.5"),
                  0);
        for (const Source& s : kSources) {
            std::string command = s.command;
            command.replace(command.find("$OUT"), 4, ShellQuote(dir / s.name));
            command.replace(command.find("$IN"), 3, ShellQuote(wav));
            ASSERT_EQ(RunCommand(command + " 2>/dev/null"), 0) << command;
        }
    }

    // Runs vlkconvert on the files; returns its rows (path, size, description, state).
    std::vector<std::vector<std::string>> Convert(const std::string& target,
                                                  const std::vector<std::string>& files,
                                                  std::string* errors = nullptr) {
        std::string command = Vlkconvert() + " --settings " + ShellQuote(dir / "Settings.dat") +
                              " --target " + target;
        for (const auto& f : files) command += " " + ShellQuote(f);
        std::string out;
        RunCommand(command + " 2>" + ShellQuote(dir / "errors.txt"), &out);
        if (errors) *errors = ReadText(dir / "errors.txt");
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : Lines(out)) rows.push_back(Columns(line));
        return rows;
    }

    ScratchDir dir;
};

TEST_F(VlkconvertFfmpegSources, EveryKindThroughEveryTarget) {
    struct Target {
        std::string name, extension;
        bool lossless;
        double snrFloor;  // dB against ffmpeg's decode of the source
        // Blade and GoGo outputs keep the encoder's delay: the comparison finds it first.
        bool delayed = false;
    };
    const Target targets[] = {
        {"wav", ".wav", true, 60},         {"ape", ".ape", true, 60},
        {"lame", ".mp3", false, 22},       {"blade", ".mp3", false, 22, true},
        {"gogo", ".mp3", false, 22, true}, {"ogg", ".ogg", false, 30},
    };
    std::vector<std::string> files;
    for (const Source& s : kSources) files.push_back(dir / s.name);
    for (const Target& t : targets) {
        const auto rows = Convert(t.name, files);
        ASSERT_EQ(rows.size(), files.size()) << t.name;
        for (size_t i = 0; i < files.size(); ++i) {
            const Source& s = kSources[i];
            SCOPED_TRACE(s.name + " -> " + t.name);
            ASSERT_EQ(rows[i].size(), 4u);
            EXPECT_EQ(rows[i][3], "完成");
            const std::string stem = s.name.substr(0, s.name.find('.'));
            const std::string out = dir / ("out/" + stem + t.extension);
            // Encoders that keep only some rates resample: compare at the rate they chose.
            const int rate = Probe(out).sampleRate;
            std::string raw;
            RunCommand("ffmpeg -v error -i " + ShellQuote(files[i]) + " -ar " +
                           std::to_string(rate) + " -f s16le -",
                       &raw);
            const auto reference = PcmSamples({raw.begin(), raw.end()});
            auto decoded = FfmpegDecode(out);
            if (t.delayed)
                decoded.erase(decoded.begin(),
                              decoded.begin() + 2 * ptrdiff_t(LagOf(reference, decoded, 4000)));
            if (t.lossless && s.lossless) {
                EXPECT_EQ(decoded, reference);  // bit-exact
            } else {
                EXPECT_GT(SnrDb(reference, decoded), t.snrFloor);
            }
            if (t.lossless) {
                EXPECT_EQ(decoded.size(), reference.size());
            }
            std::filesystem::remove(out);
        }
    }
}

TEST_F(VlkconvertFfmpegSources, DamagedAndEmptyFilesFailWithAReason) {
    std::vector<std::string> files;
    for (const Source& s : kSources) {
        auto bytes = ReadBytes(dir / s.name);
        for (size_t i = 0; i < 64 && i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
        files.push_back(dir / ("damaged-" + s.name));
        WriteBytes(files.back(), bytes);
        files.push_back(dir / ("empty-" + s.name));
        WriteBytes(files.back(), {});
    }
    std::string errors;
    const auto rows = Convert("wav", files, &errors);
    ASSERT_EQ(rows.size(), files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        // FLAC frames carry their own headers and checksums: FFmpeg rebuilds a stream whose
        // leading header is damaged, and the audio comes out whole.
        if (files[i] == dir / "damaged-flac.flac") {
            EXPECT_EQ(rows[i][3], "完成");
            EXPECT_EQ(FfmpegDecode(dir / "out/damaged-flac.wav"), FfmpegDecode(dir / "flac.flac"));
            continue;
        }
        EXPECT_EQ(rows[i][2], "Not A Valid Audio File");
        EXPECT_NE(rows[i][3], "完成");
        EXPECT_NE(errors.find(files[i] + ": not this format"), std::string::npos) << errors;
        const std::string stem = std::filesystem::path(files[i]).stem().string();
        EXPECT_FALSE(std::filesystem::exists(dir / ("out/" + stem + ".wav")));
    }
}

// FLAC and Opus files whose tags FFmpeg chokes on: 50,000 repeated comments (merged in
// quadratic time) and 1,200 pictures (past FFmpeg's stream limit). Their tags are the tag code's
// business: the probe and the decoder skip them, so they list and convert like any other file.
TEST_F(VlkconvertFfmpegSources, FlacWithManyCommentsOrPicturesConverts) {
    if (RunCommand("/usr/bin/python3 -c 'import mutagen'") != 0) GTEST_SKIP() << "no mutagen";
    const std::string comments = dir / "comments.flac", pictures = dir / "pictures.flac";
    const std::string opus = dir / "titles.opus";
    std::filesystem::copy_file(dir / "flac.flac", comments);
    std::filesystem::copy_file(dir / "flac.flac", pictures);
    std::filesystem::copy_file(dir / "opus.opus", opus);
    ASSERT_EQ(RunCommand("/usr/bin/python3 - " + ShellQuote(comments) + " " + ShellQuote(pictures) +
                         " " + ShellQuote(opus) +
                         " <<'EOF'\n"
                         "import sys\n"
                         "from mutagen.flac import FLAC, Picture\n"
                         "from mutagen.oggopus import OggOpus\n"
                         "for f in (FLAC(sys.argv[1]), OggOpus(sys.argv[3])):\n"
                         "    f['title'] = ['t%d' % i for i in range(50000)]\n"
                         "    f.save()\n"
                         "f = FLAC(sys.argv[2])\n"
                         "f['title'] = ['Pictures']\n"
                         "for i in range(1200):\n"
                         "    p = Picture()\n"
                         "    p.type, p.mime, p.data = 3, 'image/png', b'\\x89PNG' + bytes(16)\n"
                         "    f.add_picture(p)\n"
                         "f.save()\n"
                         "EOF"),
              0);
    std::string errors;
    const auto rows = Convert("wav", {comments, pictures, opus}, &errors);
    ASSERT_EQ(rows.size(), 3u) << errors;
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        EXPECT_TRUE(row[2].starts_with(row[0].ends_with(".opus") ? "Opus Stereo"
                                                                 : "FLAC Stereo 16Bit 44100Hz"))
            << row[2];
        EXPECT_EQ(row[3], "完成");
    }
    EXPECT_EQ(FfmpegDecode(dir / "out/comments.wav"), FfmpegDecode(dir / "flac.flac"));
    EXPECT_EQ(FfmpegDecode(dir / "out/pictures.wav"), FfmpegDecode(dir / "flac.flac"));
    // The output keeps the first title; 50,000 titles joined would be past the text limit.
    std::string title;
    RunCommand("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " +
                   ShellQuote(dir / "out/pictures.wav"),
               &title);
    EXPECT_EQ(title, "Pictures\n");
}

}  // namespace
}  // namespace vlk
