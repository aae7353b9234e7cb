// SPDX-License-Identifier: GPL-3.0-or-later
// File-list rows: size text, reader chosen by content then extension, state text, hidden flag.
#include "pipeline/FileRow.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "inspection/InfoReaders.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using test::ScratchDir;
using test::WriteBytes;

constexpr const char* kScheduled = "预定的   ";
constexpr const char* kNotScheduled = "未预定的   ";
constexpr const char* kUnknown = "未知音频文件格式         ";

TEST(FileRow, SizeInMegabytesWithTwoDecimals) {
    ScratchDir dir;
    struct Case {
        uint64_t bytes;
        const char* text;
    } const cases[] = {
        // 5242 and 5243 bytes: rounded to the nearest hundredth, not truncated. 5 GiB: a file of
        // 4 GiB and more shows its true size.
        {0, "0.00 MB"},    {1572864, "1.50 MB"}, {5242, "0.00 MB"},
        {5243, "0.01 MB"}, {1048575, "1.00 MB"}, {5ull << 30, "5120.00 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = dir / "a.bin";
        WriteBytes(path, {});
        std::filesystem::resize_file(path, c.bytes);  // sparse: costs no disk space
        EXPECT_EQ(MakeFileRow(path).size, c.text);
    }
}

TEST(FileRow, ContentThenExtensionChoosesReaderAndState) {
    ScratchDir dir;
    const std::vector<uint8_t> wav = test::MakeWav(2, 44100, 16, std::vector<uint8_t>(400));
    const std::string wavText = "PCM Wave Stereo 16Bit 44100Hz";
    struct Case {
        std::string name;
        std::string description;
        const char* state;
    } const cases[] = {
        {"a.wav", wavText, kScheduled},
        {"SONG.WAV", wavText, kScheduled},
        // The content picks the reader; the row says when the name claims another kind.
        {"song.Mp3", wavText + " (named .mp3)", kScheduled},
        {"song.mp2", wavText + " (named .mp2)", kScheduled},
        {"a.ogg", wavText + " (named .ogg)", kScheduled},
        {"a.APE", wavText + " (named .ape)", kScheduled},
        {"a.vqf", wavText + " (named .vqf)", kScheduled},
        {"a.flac", wavText + " (named .flac)", kScheduled},
        // A name no kind claims says nothing about the content.
        {"a.mid", wavText, kScheduled},
        {"a.wav.bak", wavText, kScheduled},
        {"readme", wavText, kScheduled},
        {"wav", wavText, kScheduled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        WriteBytes(path, wav);
        const FileRow row = MakeFileRow(path);
        EXPECT_EQ(row.path, path);
        EXPECT_EQ(row.size, "0.00 MB");
        EXPECT_EQ(row.description, c.description);
        EXPECT_EQ(FileStateText(row.state), c.state);
        EXPECT_FALSE(row.hidden);
    }
}

TEST(FileRow, ContentNoKindHoldsLeavesItToTheNameOrSaysWhy) {
    ScratchDir dir;
    const std::vector<uint8_t> junk{0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<uint8_t> text{'h', 'i', '\n'};
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string description;
        const char* state;
        std::string reason;
    } const cases[] = {
        // The MPEG decoder reports what it finds in bytes named .mp3.
        {"junk.mp3", junk, "Not a Valid MPEG File", kScheduled, ""},
        // Plainly no audio: the name alone would send it to a decoder that can only fail.
        {"text.mp3", text, "Not a Valid MPEG File", kNotScheduled,
         "not this format: text, not audio"},
        {"empty.wav", {}, "", kNotScheduled, "not this format: empty file"},
        {"notes.txt", text, kUnknown, kNotScheduled, "not this format: text, not audio"},
        {"junk.bin", junk, kUnknown, kNotScheduled, "not this format: no audio this program reads"},
        // Raw GSM has no signature: a text would decode as noise.
        {"text.gsm", text, "", kNotScheduled, "not this format: text, not audio"},
        {"a.vqf", {'T', 'W', 'I', 'N', '9', '7'}, "", kNotScheduled, "there is no TwinVQ decoder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        WriteBytes(path, c.bytes);
        const FileRow row = MakeFileRow(path);
        if (!c.description.empty()) EXPECT_EQ(row.description, c.description);
        EXPECT_EQ(FileStateText(row.state), c.state);
        EXPECT_EQ(row.reason, c.reason);
    }
}

TEST(FileRow, MissingFileStillGetsARow) {
    ScratchDir dir;
    const FileRow known = MakeFileRow(dir / "gone.mp3");
    EXPECT_EQ(known.size, "---");
    EXPECT_EQ(known.description, "File Doesnot Exist Or In Use");
    EXPECT_EQ(FileStateText(known.state), kScheduled);
    const FileRow unknown = MakeFileRow(dir / "gone.txt");
    EXPECT_EQ(unknown.size, "---");
    EXPECT_EQ(unknown.description, kUnknown);
    EXPECT_EQ(FileStateText(unknown.state), kNotScheduled);
}

TEST(FileRow, ExtensionIsTakenAfterTheLastDotOfTheWholePath) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / "album.wav");
    const std::string path = dir / "album.wav/readme";
    WriteBytes(path, {});
    const FileRow row = MakeFileRow(path);
    EXPECT_EQ(row.description, kUnknown);
    EXPECT_EQ(FileStateText(row.state), kNotScheduled);
}

TEST(FileRow, DotFilesAreHidden) {
    ScratchDir dir;
    std::filesystem::create_directory(dir / ".config");
    struct Case {
        std::string path;
        bool hidden;
    } const cases[] = {
        {dir / ".hidden.wav", true},
        {dir / ".config/song.wav", false},  // only the file's own name counts
        {dir / "a.wav", false},
        {".relative.wav", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(MakeFileRow(c.path).hidden, c.hidden);
    }
}

}  // namespace
}  // namespace vlk
