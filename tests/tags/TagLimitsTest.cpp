// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile tags read with the limits in force: a compressed-frame bomb, an oversized comment, too
// many or too large pictures. Each source keeps its title; what is past the limits is left out
// with a warning.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/CliTestSupport.h"
#include "engines/CodecTestSupport.h"
#include "tags/TagCopy.h"

namespace vlk::tags {
namespace {

using namespace vlk::test;

struct HostileCase {
    const char* craft;  // tagtool.py craft CASE
    const char* make;   // the untagged file, from plain.wav ($in) into $out
    const char* ext;
    TagFormat format;
    size_t pictures;  // kept with the case's limits
    const char* title;
    uint64_t pictureLimit = 512 * 1024;  // each crafted picture is 400 KB
    uint64_t tagLimit = 1024 * 1024;     // two of them fit
};

TEST(TagLimits, HostileTagsAreCutToTheLimits) {
    if (!HaveTool("ffmpeg") || !HaveTool("sox") ||
        RunCommand("/usr/bin/python3 -c 'import mutagen'") != 0) {
        GTEST_SKIP() << "ffmpeg/sox/python3-mutagen missing";
    }
    const HostileCase cases[] = {
        {"id3v23-bomb", "ffmpeg -v error -i $in -c:a libmp3lame $out", ".mp3", TagFormat::Mpeg, 0,
         "Kept"},
        {"id3v24-bomb", "ffmpeg -v error -i $in -c:a libmp3lame $out", ".mp3", TagFormat::Mpeg, 0,
         "Kept"},
        // The 3 MB comment is past the default 1 MB for one text value.
        {"ogg-comment", "ffmpeg -v error -i $in -c:a libvorbis $out", ".ogg", TagFormat::OggVorbis,
         0, "Kept"},
        {"ogg-pictures", "ffmpeg -v error -i $in -c:a libvorbis $out", ".oga", TagFormat::OggVorbis,
         2, "Kept"},
        {"flac-pictures", "ffmpeg -v error -i $in $out", ".flac", TagFormat::Flac, 2, "Kept"},
        // TagLib reads an ID3v2 or APE tag whole, so these tags must be within the tag limit:
        // their oversized items are hidden one by one.
        {"wav-pictures", "cp $in $out", ".wav", TagFormat::Wav, 0, "Kept", 300 * 1024,
         4 << 20},
        {"ape-text", "wavpack -q -o $out $in", ".wv", TagFormat::WavPack, 0, "Kept", 512 * 1024,
         4 << 20},
        // TagLib reads every MP4 item: the whole list goes when one is too large.
        {"mp4-cover", "ffmpeg -v error -i $in -c:a aac $out", ".m4a", TagFormat::Mp4, 0, ""},
    };
    ScratchDir dir;
    const std::string plain = dir / "plain.wav";
    ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(plain) + " synth 1 sine 440"),
              0);
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.craft);
        TagLimits limits;
        limits.picture = c.pictureLimit;
        limits.tag = c.tagLimit;
        const std::string file = dir / (std::string(c.craft) + c.ext);
        std::string make = c.make;
        make.replace(make.find("$in"), 3, ShellQuote(plain));
        make.replace(make.find("$out"), 4, ShellQuote(file));
        if (make.starts_with("wavpack") && !HaveTool("wavpack")) continue;
        ASSERT_EQ(RunCommand(make), 0) << make;
        ASSERT_EQ(RunCommand("/usr/bin/python3 " +
                             ShellQuote(std::string(VLK_SOURCE_DIR) + "/tests/tags/tagtool.py") +
                             " craft " + c.craft + " " + ShellQuote(file)),
                  0);
        TagRecord got;
        EXPECT_NE(ReadTags(file, c.format, got, limits), "");
        EXPECT_EQ(got.title, c.title);
        EXPECT_EQ(got.pictures.size(), c.pictures);
        for (const auto& p : got.pictures) EXPECT_EQ(p.data.size(), 400u * 1024 + 3);

        // Carried into an output, the same: what fits arrives, with the warning.
        const std::string output = dir / "out.wav";
        std::filesystem::copy_file(plain, output,
                                   std::filesystem::copy_options::overwrite_existing);
        const TagCopyResult copied =
            CopyTags({file, c.format, output, TagFormat::Wav, {}, nullptr, &limits});
        EXPECT_NE(copied.warning, "");
        EXPECT_FALSE(copied.outputBroken);
    }
}

}  // namespace
}  // namespace vlk::tags
