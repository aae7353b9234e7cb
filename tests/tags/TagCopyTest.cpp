// SPDX-License-Identifier: GPL-3.0-or-later
// The tag record through each written format and back, what crosses from lossy to lossless,
// and files the tag code must refuse without throwing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "cli/CliTestSupport.h"
#include "engines/CodecTestSupport.h"
#include "inspection/InfoReaders.h"
#include "tags/TagCopy.h"

namespace vlk::tags {
namespace {

using namespace vlk::test;

TagRecord FullRecord() {
    TagRecord r;
    r.title = "春の歌 🎵";
    r.artist = "Ärtist";
    r.album = "专辑";
    r.albumArtist = "Various";
    r.date = "2019-04-01";
    r.genre = "Ambient";
    r.comment = std::string(1000, 'c');
    r.composer = "Composer";
    r.lyrics = "la la\nla";
    r.track = 3;
    r.trackTotal = 12;
    r.disc = 1;
    r.discTotal = 2;
    r.replayGain = {{"REPLAYGAIN_TRACK_GAIN", "-6.50 dB"}, {"REPLAYGAIN_TRACK_PEAK", "0.988"}};
    r.musicBrainz = {{"MUSICBRAINZ_TRACKID", "b1a9c0e9-d987-4042-ae91-78d6a3267d69"},
                     {"MUSICBRAINZ_ALBUMID", "f1a9c0e9-d987-4042-ae91-78d6a3267d60"}};
    TagPicture front{3, "image/png", "front.png", {0x89, 'P', 'N', 'G', 0, 1, 2, 3, 0xFF}};
    TagPicture back{4, "image/jpeg", "back.jpg", std::vector<uint8_t>(70000, 0x5A)};
    back.data[0] = 0xFF, back.data[1] = 0xD8, back.data[2] = 0xFF;
    r.pictures = {front, back};
    return r;
}

void ExpectSame(const TagRecord& want, const TagRecord& got) {
    EXPECT_EQ(want.title, got.title);
    EXPECT_EQ(want.artist, got.artist);
    EXPECT_EQ(want.album, got.album);
    EXPECT_EQ(want.albumArtist, got.albumArtist);
    EXPECT_EQ(want.date, got.date);
    EXPECT_EQ(want.genre, got.genre);
    EXPECT_EQ(want.comment, got.comment);
    EXPECT_EQ(want.composer, got.composer);
    EXPECT_EQ(want.lyrics, got.lyrics);
    EXPECT_EQ(want.track, got.track);
    EXPECT_EQ(want.trackTotal, got.trackTotal);
    EXPECT_EQ(want.disc, got.disc);
    EXPECT_EQ(want.discTotal, got.discTotal);
    EXPECT_EQ(want.replayGain, got.replayGain);
    EXPECT_EQ(want.musicBrainz, got.musicBrainz);
    ASSERT_EQ(want.pictures.size(), got.pictures.size());
    for (size_t i = 0; i < want.pictures.size(); ++i) {
        EXPECT_EQ(want.pictures[i].type, got.pictures[i].type);
        EXPECT_EQ(want.pictures[i].mime, got.pictures[i].mime);
        EXPECT_EQ(want.pictures[i].description, got.pictures[i].description);
        EXPECT_TRUE(want.pictures[i].data == got.pictures[i].data) << "picture " << i;
    }
}

class TagCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("lame") || !HaveTool("oggenc")) GTEST_SKIP() << "lame/oggenc missing";
        WriteBytes(wav, MakeWav(2, 44100, 16, PcmBytes(Sines(44100, 44100, {440, 880}))));
        ASSERT_EQ(RunCommand("lame --quiet " + ShellQuote(wav) + " " + ShellQuote(mp3)), 0);
        ASSERT_EQ(RunCommand("oggenc -Q -o " + ShellQuote(ogg) + " " + ShellQuote(wav)), 0);
        std::filesystem::create_directory(dir / "ape");
        ConverterSettings s = DefaultSettings();
        s.general.outputLocation = OutputLocation::OutputFolder;
        SetOutputFolder(s.general, dir / "ape/");
        WriteSettingsFile(dir / "Settings.dat", s);
        ASSERT_EQ(RunCommand(Vlkconvert() + " --settings " + ShellQuote(dir / "Settings.dat") +
                             " --target ape " + ShellQuote(wav) + " >/dev/null 2>&1"),
                  0);
    }

    ScratchDir dir;
    const std::string wav = dir / "a.wav", mp3 = dir / "a.mp3", ogg = dir / "a.ogg",
                      ape = dir / "ape/a.ape";
};

TEST_F(TagCopy, EveryFormatKeepsTheWholeRecord) {
    const TagRecord want = FullRecord();
    for (const auto& [path, format] : {std::pair{wav, TagFormat::Wav},
                                       {mp3, TagFormat::Mpeg},
                                       {ogg, TagFormat::OggVorbis},
                                       {ape, TagFormat::Ape}}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(WriteTags(path, format, want), "");
        TagRecord got;
        ASSERT_EQ(ReadTags(path, format, got), "");
        ExpectSame(want, got);
    }
}

TEST_F(TagCopy, ReplayGainOnlyBetweenLosslessFiles) {
    ASSERT_EQ(WriteTags(wav, TagFormat::Wav, FullRecord()), "");
    const std::string copy = dir / "copy.wav";
    std::filesystem::copy_file(wav, copy);
    ASSERT_EQ(WriteTags(copy, TagFormat::Wav, TagRecord{}), "");
    // A temporary output has no extension: its format comes from the job.
    const std::string temp = dir / "pending";
    std::filesystem::copy_file(mp3, temp);
    ASSERT_EQ(CopyTags({wav, TagFormat::Wav, temp, TagFormat::Mpeg}).warning, "");
    ASSERT_EQ(CopyTags({wav, TagFormat::Wav, ape, TagFormat::Ape}).warning, "");
    TagRecord lossy, lossless;
    ReadTags(temp, TagFormat::Mpeg, lossy);
    ReadTags(ape, TagFormat::Ape, lossless);
    EXPECT_EQ(lossy.title, FullRecord().title);
    EXPECT_TRUE(lossy.replayGain.empty());
    EXPECT_EQ(lossless.replayGain, FullRecord().replayGain);
}

TEST_F(TagCopy, DamagedOrForeignFilesGiveWarnings) {
    const std::string junk = dir / "junk.mp3";
    WriteBytes(junk, std::vector<uint8_t>(100, 0x42));
    TagRecord r;
    EXPECT_NE(ReadTags(junk, TagFormat::OggVorbis, r), "");
    EXPECT_NE(WriteTags(junk, TagFormat::OggVorbis, FullRecord()), "");
    EXPECT_NE(WriteTags(dir / "missing.wav", TagFormat::Wav, FullRecord()), "");
    EXPECT_NE(CopyTags({dir / "missing.mp3", TagFormat::Mpeg, wav, TagFormat::Wav}).warning, "");
    // No tags in the source: the output is left byte for byte as it was.
    const auto before = ReadBytes(mp3);
    EXPECT_EQ(CopyTags({ogg, TagFormat::OggVorbis, mp3, TagFormat::Mpeg}).warning, "");
    EXPECT_TRUE(before == ReadBytes(mp3));
}

// A FIFO put in a source's place: refused at once, never waited on.
TEST_F(TagCopy, SourceSwappedForAFifoIsRefusedWithoutBlocking) {
    const std::string fifo = dir / "swapped.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TagRecord r;
    EXPECT_NE(ReadTags(fifo, TagFormat::Mpeg, r), "");
    const TagCopyResult copied = CopyTags({fifo, TagFormat::Mpeg, wav, TagFormat::Wav});
    EXPECT_NE(copied.warning, "");
    EXPECT_FALSE(copied.outputBroken);
}

// A tag is never written larger than its size field can say: pictures past that are dropped
// with a warning, and what is written reads back.
TEST_F(TagCopy, PicturesBeyondWhatTheTagCanHoldAreDropped) {
    TagLimits small;
    small.id3v2 = 200 * 1024;
    TagRecord want = FullRecord();
    want.pictures.assign(4, want.pictures[1]);  // 70 KB each
    for (const auto& [path, format] : {std::pair{mp3, TagFormat::Mpeg}, {wav, TagFormat::Wav}}) {
        SCOPED_TRACE(path);
        EXPECT_NE(WriteTags(path, format, want, small), "");
        TagRecord got;
        EXPECT_EQ(ReadTags(path, format, got), "");
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.pictures.size(), 2u);
    }
    // An independent reader finds the audio after the tag (the test's pictures are not images).
    std::string codec;
    RunCommand("ffprobe -v quiet -select_streams a -show_entries stream=codec_name -of csv=p=0 " +
                   ShellQuote(mp3),
               &codec);
    EXPECT_TRUE(codec.starts_with("mp3")) << codec;
}

// An output that reads differently after its tags were written is not kept; the check uses the
// reader the file list has for the output's format.
TEST_F(TagCopy, OutputMustReadTheSameAfterItsTags) {
    ASSERT_EQ(WriteTags(mp3, TagFormat::Mpeg, FullRecord()), "");
    std::filesystem::copy_file(wav, dir / "same.wav");
    TagCopyJob job{mp3, TagFormat::Mpeg, dir / "same.wav", TagFormat::Wav};
    job.describe = GetWavFileInfo;
    EXPECT_FALSE(CopyTags(job).outputBroken);
    // A reader whose answer the tags change: the size of the file.
    std::filesystem::copy_file(wav, dir / "grows.wav");
    job.output = dir / "grows.wav";
    job.describe = [](const std::string& path) {
        return std::to_string(std::filesystem::file_size(path));
    };
    const TagCopyResult copied = CopyTags(job);
    EXPECT_TRUE(copied.outputBroken);
    EXPECT_NE(copied.warning, "");
}

}  // namespace
}  // namespace vlk::tags
