// SPDX-License-Identifier: GPL-3.0-or-later
// Tags and cover art through vlkconvert: sources tagged by ffmpeg and mutagen, every source kind
// into every target, read back by ffprobe and mutagen; untagged sources, --no-tags and a
// damaged ID3v2 frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "cli/CliTestSupport.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

using namespace vlk::test;

// The interpreter is named by absolute path. It runs the tag helper script, the mutagen import
// check in SetUp, and the inline ID3 script for the MP1 source.
const std::string kPython = "/usr/bin/python3";

std::string TagTool() {
    return kPython + " " + ShellQuote(std::string(VLK_SOURCE_DIR) + "/tests/tags/tagtool.py");
}

// ffprobe's tags of a file's audio stream and container, keys lower-cased; a picture stream's
// own tags (its type, its description) are left out.
std::map<std::string, std::string> ProbeTags(const std::string& path) {
    std::string out;
    RunCommand("ffprobe -v error -show_format -show_streams " + ShellQuote(path), &out);
    std::map<std::string, std::string> tags;
    // Tracks whether the current ffprobe section belongs to a picture stream, so that stream's TAG
    // lines are dropped.
    bool picture = false;
    for (const auto& line : Lines(out)) {
        // Each section header clears the flag, so a cover stream does not hide the container's
        // tags that follow it in the output.
        if (line == "[STREAM]" || line == "[FORMAT]") picture = false;
        if (line == "codec_type=video" || line == "codec_type=attachment") picture = true;
        if (picture || !line.starts_with("TAG:")) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // The key sits between the four-character "TAG:" prefix and the first '='. For example,
        // "TAG:TITLE=Song" gives key "title" and value "Song".
        std::string key = line.substr(4, eq - 4);
        std::transform(key.begin(), key.end(), key.begin(), ::tolower);
        // emplace keeps the first value seen for a key. When the audio stream and the container
        // both carry a tag, the stream's copy, printed first by ffprobe, wins.
        tags.emplace(key, line.substr(eq + 1));
    }
    return tags;
}

// Each test gets a scratch folder, a plain two-second WAV made in SetUp, and the shared field
// values. Tests that need a cover and the field argument strings call MakeCoverAndFields first.
class VlkconvertTags : public ::testing::Test {
  protected:
    void SetUp() override {
        // The whole fixture is skipped, not failed, unless ffmpeg, ffprobe, sox, ImageMagick's
        // convert and the mutagen module are all present.
        if (!HaveTool("ffmpeg") || !HaveTool("ffprobe") || !HaveTool("sox") ||
            !HaveTool("convert") || RunCommand(kPython + " -c 'import mutagen'") != 0) {
            GTEST_SKIP() << "ffmpeg/sox/ImageMagick/python3-mutagen missing";
        }
        // The outputs read back later are all expected under dir/out.
        WriteOutFolderSettings(dir);
        // The untagged stereo 44.1 kHz 16-bit two-tone sine is the audio behind every tagged
        // source.
        ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(plain) +
                             " synth 2 sine 440 sine 1250 vol 0.5"),
                  0);
    }

    // Converts one file; returns vlkconvert's exit status and fills its standard error.
    int Convert(const std::string& target, const std::string& file, std::string* errors = nullptr,
                const std::string& extra = {}) {
        // Standard error goes to a file so tests can require it to be empty. Standard output, the
        // status rows, is thrown away.
        const std::string err = dir / "stderr.txt";
        // extra is placed before the file name, e.g. "--no-tags". The target is passed unquoted,
        // so it must be a plain word.
        const int code = RunCommand(
            Vlkconvert() + " --settings " + ShellQuote(dir / "Settings.dat") + " --target " +
            target + " " + extra + " " + ShellQuote(file) + " >/dev/null 2>" + ShellQuote(err));
        if (errors) *errors = ReadText(err);
        return code;
    }

    // A 300 KB JPEG cover and every field, in the forms ffmpeg and mutagen take them.
    void MakeCoverAndFields() {
        // A fractal plasma at quality 97 compresses poorly. This gives a large cover that has to
        // survive intact in every format.
        ASSERT_EQ(
            RunCommand("convert -size 560x560 plasma:fractal -quality 97 " + ShellQuote(cover)), 0);
        // Each field becomes an ffmpeg "-metadata key='value'" option and a quoted "key=value"
        // argument for the tag helper. It appends, so calling it twice would duplicate every
        // field.
        for (const auto& [k, v] : fields) {
            metadata += " -metadata " + k + "=" + ShellQuote(v);
            apeFields += " " + ShellQuote(k + "=" + v);
        }
    }

    // Converts source to every target; each output must hold every field and (when the source
    // has one) the cover, as ffprobe and mutagen read them.
    void ExpectCarriedToEveryTarget(const std::string& source, bool withCover = true) {
        // The cover is compared byte for byte, so every target must carry the JPEG without
        // re-encoding it.
        const auto coverBytes = ReadBytes(cover);
        // The map iterates in key order (aac, ape, flac, lame, ogg, opus, wav). Each pass writes a
        // different extension, so no output overwrites another.
        for (const auto& [target, ext] : std::map<std::string, std::string>{{"wav", ".wav"},
                                                                            {"lame", ".mp3"},
                                                                            {"ogg", ".ogg"},
                                                                            {"ape", ".ape"},
                                                                            {"flac", ".flac"},
                                                                            {"opus", ".opus"},
                                                                            {"aac", ".m4a"}}) {
            const std::string name = std::filesystem::path(source).stem().string();
            // The output is the source's stem plus the target's extension. For example, mp3src.mp3
            // into ogg is read back from out/mp3src.ogg.
            const std::string output = dir / ("out/" + name + ext);
            SCOPED_TRACE(name + " -> " + target);
            std::string errors;
            ASSERT_EQ(Convert(target, source, &errors), 0) << errors;
            // Any warning the conversion prints on standard error fails the case, even though the
            // exit status was 0.
            EXPECT_EQ(errors, "");

            auto tags = ProbeTags(output);
            // Some formats report the year under "year" rather than "date". That value is copied
            // over so the date field compares against "2019" either way.
            if (!tags.contains("date") && tags.contains("year")) tags["date"] = tags["year"];
            // operator[] turns a missing tag into an empty string, so an absent field fails with
            // its key in the message.
            for (const auto& [k, v] : fields) EXPECT_EQ(tags[k], v) << k;
            // Only the leading 3 is required, since formats may keep the track as "3/12" or as
            // "3".
            EXPECT_TRUE(tags["track"].starts_with("3")) << tags["track"];
            if (!withCover) continue;

            const std::string probePic = dir / "probe.jpg", mutagenPic = dir / "mutagen.jpg";
            // The previous target's extracted picture is removed first. Otherwise a failed
            // extraction would still find a matching file.
            std::filesystem::remove(probePic);
            // The first video stream, where ffmpeg exposes the cover, is copied out unchanged as
            // an image file.
            RunCommand("ffmpeg -v error -i " + ShellQuote(output) +
                       " -map 0:v:0 -c copy -f image2 " + ShellQuote(probePic));
            EXPECT_TRUE(std::filesystem::exists(probePic) && ReadBytes(probePic) == coverBytes)
                << "ffmpeg's picture";
            std::string dump;
            RunCommand(TagTool() + " dump " + ShellQuote(output) + " " + ShellQuote(mutagenPic),
                       &dump);
            // The helper's dump must print exactly one line, the title, and write the picture it
            // read to mutagenPic.
            EXPECT_EQ(dump, "title=" + fields.at("title") + "\n");
            EXPECT_TRUE(ReadBytes(mutagenPic) == coverBytes) << "mutagen's picture";
        }
    }

    ScratchDir dir;
    // The path members are declared after dir, so dir is already constructed when they are built
    // from it.
    const std::string plain = dir / "plain.wav";
    const std::string cover = dir / "cover.jpg";
    // Field values mix CJK text, emoji and ASCII, so each tag format's text encoding is exercised,
    // not only plain ASCII.
    const std::map<std::string, std::string> fields{
        {"title", "春の歌 🎵 Song"}, {"artist", "艺术家 Artist"}, {"album", "Album 专辑"},
        {"date", "2019"},           {"genre", "Ambient"},        {"comment", "评论 😀 note"}};
    // The track number starts the ffmpeg options because fields lacks it. The tag helper's
    // arguments get it as tracknumber=3/12 from the callers.
    std::string metadata = " -metadata track=3/12";
    std::string apeFields;
};

TEST_F(VlkconvertTags, EverySourceKindIntoEveryTarget) {
    MakeCoverAndFields();
    auto run = [](const std::string& command) { ASSERT_EQ(RunCommand(command), 0) << command; };

    const std::string mp3 = dir / "mp3src.mp3", ogg = dir / "oggsrc.ogg", wav = dir / "wavsrc.wav",
                      ape = dir / "apesrc.ape";
    // The cover is a second input mapped as an attached picture. ffmpeg then stores it as the
    // MP3's ID3v2 picture next to the -metadata fields.
    run("ffmpeg -v error -i " + ShellQuote(plain) + " -i " + ShellQuote(cover) +
        " -map 0 -map 1 -c:a libmp3lame -c:v copy -disposition:v attached_pic"
        " -metadata:s:v comment='Cover (front)'" +
        metadata + " " + ShellQuote(mp3));
    run("ffmpeg -v error -i " + ShellQuote(plain) + " -c:a libvorbis" + metadata + " " +
        ShellQuote(ogg));
    // ffmpeg wrote only the Vorbis comments; the helper adds the cover to the Ogg file.
    run(TagTool() + " tag ogg " + ShellQuote(ogg) + " " + ShellQuote(cover));
    // The WAV gets its fields from ffmpeg and then its cover from the helper.
    run("ffmpeg -v error -i " + ShellQuote(plain) + metadata + " " + ShellQuote(wav));
    run(TagTool() + " tag wav " + ShellQuote(wav) + " " + ShellQuote(cover));
    // Nothing but this program writes Monkey's Audio here: untagged, then tagged by mutagen.
    ASSERT_EQ(Convert("ape", plain, nullptr, "--no-tags"), 0);
    // The untagged output is moved into dir under its own stem. Converting it later then writes
    // out/apesrc.*, not out/plain.*.
    std::filesystem::rename(dir / "out/plain.ape", ape);
    // APE tags come entirely from the helper: the cover, every field and the track number.
    run(TagTool() + " tag ape " + ShellQuote(ape) + " " + ShellQuote(cover) + apeFields +
        " tracknumber=3/12");

    // Each source is carried into all seven targets. Later sources overwrite nothing earlier,
    // because every stem differs.
    for (const std::string& source : {mp3, ogg, wav, ape}) ExpectCarriedToEveryTarget(source);
}

TEST_F(VlkconvertTags, EveryFfmpegSourceKindIntoEveryTarget) {
    // metaflac adds the FLAC picture block and wavpack makes the WavPack source; without them the
    // test is skipped.
    if (!HaveTool("metaflac") || !HaveTool("wavpack")) GTEST_SKIP() << "flac/wavpack missing";
    MakeCoverAndFields();
    auto run = [](const std::string& command) { ASSERT_EQ(RunCommand(command), 0) << command; };
    const std::string flac = dir / "flacsrc.flac", opus = dir / "opussrc.opus",
                      m4a = dir / "m4asrc.m4a", aiff = dir / "aiffsrc.aiff", wv = dir / "wvsrc.wv";
    // One shared input option for every ffmpeg command below.
    const std::string in = " -i " + ShellQuote(plain);
    // FLAC: comments by ffmpeg, the cover as a PICTURE block by metaflac.
    run("ffmpeg -v error" + in + metadata + " " + ShellQuote(flac));
    run("metaflac --import-picture-from=" + ShellQuote(cover) + " " + ShellQuote(flac));
    // Opus comments come from ffmpeg; the helper then adds the cover.
    run("ffmpeg -v error" + in + " -c:a libopus" + metadata + " " + ShellQuote(opus));
    run(TagTool() + " tag opus " + ShellQuote(opus) + " " + ShellQuote(cover));
    // MP4 atoms and the covr atom, both by ffmpeg.
    run("ffmpeg -v error" + in + " -i " + ShellQuote(cover) +
        " -map 0 -map 1 -c:a aac -c:v copy -disposition:v attached_pic" + metadata + " " +
        ShellQuote(m4a));
    // -write_id3v2 1 makes ffmpeg write the fields as an ID3v2 chunk in the AIFF. The helper then
    // adds the cover.
    run("ffmpeg -v error" + in + " -write_id3v2 1" + metadata + " " + ShellQuote(aiff));
    run(TagTool() + " tag aiff " + ShellQuote(aiff) + " " + ShellQuote(cover));
    // wavpack encodes the plain audio untagged. The helper writes APE tags, cover included, onto
    // the .wv file.
    run("wavpack -q -o " + ShellQuote(wv) + " " + ShellQuote(plain));
    run(TagTool() + " tag ape " + ShellQuote(wv) + " " + ShellQuote(cover) + apeFields +
        " tracknumber=3/12");
    for (const std::string& source : {flac, opus, m4a, aiff, wv})
        ExpectCarriedToEveryTarget(source);
}

// Matroska and WebM tags as ffmpeg writes them, read through the FFmpeg plug-in. Covers travel in
// Matroska as attachments, which are not carried.
TEST_F(VlkconvertTags, MatroskaAndWebmTagsIntoEveryTarget) {
    MakeCoverAndFields();
    const std::string mka = dir / "mkasrc.mka", webm = dir / "webmsrc.webm";
    // The same plain audio goes into a Matroska file as FLAC and into WebM as Opus, each tagged by
    // ffmpeg alone.
    for (const auto& [file, codec] : {std::pair{mka, "flac"}, std::pair{webm, "libopus"}}) {
        const std::string command = "ffmpeg -v error -i " + ShellQuote(plain) + " -c:a " + codec +
                                    metadata + " " + ShellQuote(file);
        ASSERT_EQ(RunCommand(command), 0) << command;
        // Cover checks are skipped because these sources hold no picture the converter carries.
        ExpectCarriedToEveryTarget(file, false);
    }
}

// The tag format comes from the source's kind, so every name the kind lists carries tags.
TEST_F(VlkconvertTags, OgaAndMp1SourcesKeepTheirTags) {
    const std::string oga = dir / "sound.oga", mp1 = dir / "layer.mp1";
    // -f ogg names the container explicitly for the .oga file.
    ASSERT_EQ(RunCommand("ffmpeg -v error -i " + ShellQuote(plain) +
                         " -c:a libvorbis -f ogg -metadata title=FromOga " + ShellQuote(oga)),
              0);
    // FFmpeg writes no ID3v2 tag in front of MPEG audio other than layer III: mutagen does.
    ASSERT_EQ(RunCommand("ffmpeg -v error -i " + ShellQuote(plain) + " -c:a mp2 -f mp2 " +
                         ShellQuote(mp1) + " && " + kPython +
                         " -c 'import sys; from mutagen.id3 import ID3, TIT2; t = ID3(); "
                         "t.add(TIT2(encoding=3, text=\"FromMp1\")); t.save(sys.argv[1])' " +
                         ShellQuote(mp1)),
              0);
    // Both sources go to the lame target. The title must come through from the Vorbis comment and
    // from the ID3v2 frame.
    for (const auto& [source, title] : {std::pair{oga, "FromOga"}, {mp1, "FromMp1"}}) {
        const std::string name = std::filesystem::path(source).stem().string();
        std::string errors;
        ASSERT_EQ(Convert("lame", source, &errors), 0) << errors;
        EXPECT_EQ(errors, "");
        EXPECT_EQ(ProbeTags(dir / ("out/" + name + ".mp3"))["title"], title) << source;
    }
}

TEST_F(VlkconvertTags, UntaggedSourcesAndNoTagsGiveNoTags) {
    const std::string tagged = dir / "tagged.mp3";
    ASSERT_EQ(RunCommand("ffmpeg -v error -i " + ShellQuote(plain) +
                         " -c:a libmp3lame -metadata title=Named " + ShellQuote(tagged)),
              0);
    // For each target, an untagged source and a tagged source converted with --no-tags must both
    // give outputs without title or artist.
    for (const std::string target : {"wav", "lame", "ogg", "ape"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(Convert(target, plain), 0);
        ASSERT_EQ(Convert(target, tagged, nullptr, "--no-tags"), 0);
        // Every file in out is checked and then removed, so the next target starts from an empty
        // folder.
        for (const auto& f : std::filesystem::directory_iterator(dir / "out")) {
            const auto tags = ProbeTags(f.path().string());
            EXPECT_FALSE(tags.contains("title") || tags.contains("artist")) << f.path();
            std::filesystem::remove(f.path());
        }
    }
}

TEST_F(VlkconvertTags, DamagedId3v2FrameLeavesTheConversionDone) {
    const std::string clean = dir / "clean.mp3", damaged = dir / "damaged.mp3";
    ASSERT_EQ(RunCommand("ffmpeg -v error -i " + ShellQuote(plain) + " -c:a libmp3lame " +
                         ShellQuote(clean)),
              0);
    // A whole TIT2 frame, then a TALB frame whose size runs far past the end of the tag.
    std::vector<uint8_t> body{'T', 'I', 'T', '2', 0, 0, 0, 4, 0, 0, 3, 'O', 'k', '!'};
    // The second frame keeps its text header but claims a size no tag of this length could hold;
    // 64 zero bytes follow as padding.
    body.insert(body.end(), {'T', 'A', 'L', 'B', 0x7F, 0x7F, 0x7F, 0x7F, 0, 0, 3, 'x'});
    body.resize(body.size() + 64, 0);
    // The damaged tag is written first and the clean MP3 audio is appended, so the audio starts
    // right after the tag.
    WriteBytes(damaged, Id3v2Tag(body));
    AppendBytes(damaged, ReadBytes(clean));
    std::string errors;
    // Both an MP3 and an Ogg target must succeed despite the bad frame. errors holds only the last
    // run's output.
    for (const std::string target : {"lame", "ogg"}) {
        EXPECT_EQ(Convert(target, damaged, &errors), 0) << errors;
    }
    // The whole frame read before the damaged one still reaches the output.
    EXPECT_EQ(ProbeTags(dir / "out/damaged.mp3")["title"], "Ok!");
    EXPECT_TRUE(std::filesystem::exists(dir / "out/damaged.ogg"));
}

}  // namespace
}  // namespace vlk
