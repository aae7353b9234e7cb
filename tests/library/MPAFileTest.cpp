// SPDX-License-Identifier: GPL-3.0-or-later
// The MPEG frame library on hand-built streams: frame search, successor check, VBR headers.
#include "library/MPAFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "ByteOrder.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using test::ScratchDir;
using test::WriteBytes;

// MPEG 1 Layer III, 128 kbit/s, 44100 Hz, stereo, no padding: 417 bytes a frame.
constexpr uint32_t kMpeg1Stereo = 0xFFFB9000;
// Differs from kMpeg1Stereo only in the channel-mode bits, which the Xing cases use to put the tag
// at the stereo position.
constexpr uint32_t kMpeg1Joint = 0xFFFB9040;
// MPEG 2.5 Layer III, 8 kbit/s, 8000 Hz, single channel: 72 bytes a frame.
constexpr uint32_t kMpeg25Mono = 0xFFE318C0;

// Grows the vector when the word would run past its end, so a frame header can be written past the
// current size.
void PutFrame(std::vector<uint8_t>& bytes, size_t at, uint32_t word) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    StoreBe32(bytes.data() + at, word);
}

// count frames of the given length, back to back from first.
std::vector<uint8_t> Stream(uint32_t word, uint32_t length, int count, size_t first = 0) {
    // The product is taken in size_t, and the bytes between headers stay zero.
    std::vector<uint8_t> bytes(first + length * size_t(count));
    for (int i = 0; i < count; ++i) PutFrame(bytes, first + length * size_t(i), word);
    return bytes;
}

// error is empty on success; offset and frameDistance then come from the first frame CMPAFile
// settled on.
struct Found {
    std::optional<MpaErrorCode> error;
    uint32_t offset = 0;
    uint32_t frameDistance = 0;
};

// CMPAFile opens a path, so the bytes go through a scratch file; the file is read from dataBegin
// 0, and any CMPAException is turned into its error code instead of failing the test.
Found Locate(const std::vector<uint8_t>& bytes) {
    ScratchDir dir;
    WriteBytes(dir / "a.mp3", bytes);
    try {
        CMPAFile file(dir / "a.mp3", 0);
        return {std::nullopt, file.firstFrame().offset, file.firstFrame().frameDistance};
    } catch (const CMPAException& e) {
        return {e.code(), 0, 0};
    }
}

// DecodeWord returns 0 for a usable header, 2 for free format, 3 for a reserved field and 1 for a
// broken sync; frame lengths are truncated, e.g. Layer II 144 × 32000 / 44100 = 104.5 gives 104,
// and Layer I 48 × 32000 / 44100 = 34.8 gives 34, which is not a multiple of its four-byte slot.
TEST(CMPAFrameHeader, DecodesLengthsAndRejectsReservedFields) {
    struct Case {
        uint32_t word;
        int result;
        uint32_t frameLength;
    } const cases[] = {
        {0xFFFB9000, 0, 417},  // MPEG 1 Layer III 128 kbit/s 44100 Hz
        {0xFFFB9200, 0, 418},  // the same, padded
        {0xFFF38000, 0, 208},  // MPEG 2 Layer III 64 kbit/s 22050 Hz
        {0xFFFF1000, 0, 34},   // Layer I 32 kbit/s 44100 Hz: not a whole number of slots
        {0xFFFD1000, 0, 104},  // MPEG 1 Layer II 32 kbit/s 44100 Hz
        {0xFFE318C0, 0, 72},   // MPEG 2.5 Layer III 8 kbit/s 8000 Hz
        {0xFFFB0000, 2, 0},    // free format
        {0xFFEB9000, 3, 0},    // version bits 01
        {0xFFF99000, 3, 0},    // layer bits 00
        {0xFFFBF000, 3, 0},    // bit-rate index 15
        {0xFFFB9C00, 3, 0},    // sample-rate index 3
        {0xFFFB9002, 3, 0},    // emphasis 2
        {0xFFDB9000, 1, 0},    // sync incomplete
    };
    ScratchDir dir;
    WriteBytes(dir / "a.mp3", Stream(kMpeg1Stereo, 417, 2));
    // The file is opened only to obtain a header object; DecodeWord then overwrites that same
    // object for every word in turn.
    CMPAFile file(dir / "a.mp3", 0);
    CMPAFrameHeader frame = file.firstFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        EXPECT_EQ(frame.DecodeWord(c.word), c.result);
        if (c.result == 0) {
            // frameLength is compared only for accepted words, since the rejected rows give no
            // length to check.
            EXPECT_EQ(frame.frameLength, c.frameLength);
        }
    }
}

// Thirty 417-byte frames make a 12510-byte file, far more than the buffer holds at first.
TEST(CMPAFile, BufferDoublesFromOneKilobyteOrJumpsToWhatIsNeeded) {
    ScratchDir dir;
    WriteBytes(dir / "a.mp3", Stream(kMpeg1Stereo, 417, 30));
    CMPAFile file(dir / "a.mp3", 0);
    EXPECT_EQ(file.bufferSize(), 1024u);  // the search and the VBR probe stayed in the first KB
    uint32_t at = 1500;
    // Byte 1504 lies past the first 1024, so the buffer doubles to 2048.
    file.FetchBigEndian(at, 4, false);
    EXPECT_EQ(file.bufferSize(), 2048u);
    at = 5000;
    // Doubling 2048 to 4096 would not reach byte 5004, so the buffer grows straight to the size
    // the read needs; passing true also moves at past the four bytes read.
    EXPECT_EQ(file.FetchBigEndian(at, 4, true),
              LoadBe32(Stream(kMpeg1Stereo, 417, 30).data() + 5000));
    EXPECT_EQ(at, 5004u);
    EXPECT_EQ(file.bufferSize(), 5004u);
    // Past the end of the file: zeros, never stale bytes.
    at = 417 * 30 - 2;
    EXPECT_EQ(file.FetchBigEndian(at, 4, false), 0u);
    at = 1u << 30;
    EXPECT_EQ(file.FetchBigEndian(at, 4, false), 0u);
}

TEST(CMPAFrameHeader, FindsTheFirstFrameThatHasASuccessor) {
    // Places the second frame 417 + shift bytes after the first; the cases show offsets from −3 to
    // +3 accepted as its successor.
    auto shifted = [](int shift) {
        auto bytes = Stream(kMpeg1Stereo, 417, 1);
        bytes.resize(size_t(417 + shift + 417));
        PutFrame(bytes, size_t(417 + shift), kMpeg1Stereo);
        return bytes;
    };
    // Writes "ID3" over the first zero bytes, so the first frame sits behind what looks like a tag
    // of first bytes.
    auto behindTag = [](size_t first) {
        auto bytes = Stream(kMpeg1Stereo, 417, 3, first);
        std::memcpy(bytes.data(), "ID3", 3);
        return bytes;
    };
    auto strayInTag = [] {
        auto bytes = Stream(kMpeg1Stereo, 417, 3, 600);
        PutFrame(bytes, 10, kMpeg1Stereo);  // its successor would be at 427: nothing there
        return bytes;
    };
    // One frame followed by 40 bytes that are no frame header, unlike a file that simply ends
    // after the frame.
    auto singleThenGarbage = [] {
        auto bytes = Stream(kMpeg1Stereo, 417, 1);
        bytes.insert(bytes.end(), 40, 0x55);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<MpaErrorCode> error;
        uint32_t offset;
        uint32_t frameDistance;
    } const cases[] = {
        {"back to back", Stream(kMpeg1Stereo, 417, 3), std::nullopt, 0, 417},
        {"successor 3 late", shifted(3), std::nullopt, 0, 420},
        {"successor 1 early", shifted(-1), std::nullopt, 0, 416},
        {"successor 3 early", shifted(-3), std::nullopt, 0, 414},
        {"successor 4 late: the second frame is found", shifted(4), std::nullopt, 421, 0},
        {"sync-like word in a tag is skipped", strayInTag(), std::nullopt, 600, 417},
        {"first frame at 16384", behindTag(16384), std::nullopt, 16384, 417},
        {"first frame at 16385", behindTag(16385), MpaErrorCode::NoFrameFound, 0, 0},
        {"one frame only", Stream(kMpeg1Stereo, 417, 1), std::nullopt, 0, 417},
        {"one frame and a short tail",
         [] {
             auto b = Stream(kMpeg1Stereo, 417, 1);
             // Two zero bytes after the frame are too few to hold another four-byte header.
             b.resize(419);
             return b;
         }(),
         std::nullopt, 0, 417},
        {"one frame and garbage", singleThenGarbage(), MpaErrorCode::NoFrameFound, 0, 0},
        {"free format, measured to the next header", Stream(0xFFFB0000, 417, 5), std::nullopt, 0,
         417},
        {"emphasis 2", Stream(0xFFFB9002, 417, 5), MpaErrorCode::NoFrameFound, 0, 0},
        {"empty", {}, MpaErrorCode::NoFrameFound, 0, 0},
        {"three bytes", {0xFF, 0xFB, 0x90}, MpaErrorCode::NoFrameFound, 0, 0},
    };
    // A row with a nonzero error expects no offset, and a frameDistance of 0 in a row means it is
    // not checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Found found = Locate(c.bytes);
        EXPECT_EQ(found.error, c.error);
        if (c.error) continue;
        EXPECT_EQ(found.offset, c.offset);
        // A frame found after a rejected one keeps frameDistance of its own check only.
        if (c.frameDistance) {
            EXPECT_EQ(found.frameDistance, c.frameDistance);
        }
    }
}

// A Xing/Info header with the given flags and fields at the tag position of the first frame.
std::vector<uint8_t> WithXing(uint32_t word, uint32_t length, uint32_t tagAt, const char* tag,
                              uint32_t flags, uint32_t frames, uint32_t bytes) {
    auto stream = Stream(word, length, 4);
    uint8_t* p = stream.data() + tagAt;
    std::memcpy(p, tag, 4);
    StoreBe32(p + 4, flags);
    p += 8;
    if (flags & 1) StoreBe32(p, frames), p += 4;
    if (flags & 2) StoreBe32(p, bytes), p += 4;
    return stream;
}

// Places a VBRI block 36 bytes into the first of four stereo frames, with the byte count at +10,
// the frame count at +14, the entry-count field at +18 and the bytes per entry at +22.
std::vector<uint8_t> WithVbri(uint16_t entriesField, uint16_t bytesPerEntry) {
    auto stream = Stream(kMpeg1Stereo, 417, 4);
    uint8_t* p = stream.data() + 36;
    std::memcpy(p, "VBRI", 4);
    StoreBe32(p + 10, 400000);  // bytes
    StoreBe32(p + 14, 500);     // frames: 13 s at 1152 samples / 44100 Hz
    p[18] = uint8_t(entriesField >> 8), p[19] = uint8_t(entriesField);
    p[22] = uint8_t(bytesPerEntry >> 8), p[23] = uint8_t(bytesPerEntry);
    return stream;
}

// Average rates divide bytes by whole seconds: 1000 frames × 1152 / 44100 = 26.1 s gives 2000000 /
// 26 = 76923; 500 frames give 13 s and 400000 / 13 = 30769; 100 MPEG 2.5 frames of 576 samples at
// 8000 Hz give 7 s and 7200 / 7 = 1028.
TEST(CVBRHeader, IsFoundWhereVersionAndChannelsPutItAndGivesTheAverageRate) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool isVbr;
        VbrHeaderType type;
        uint32_t tagOffset;
        uint32_t bytesPerSecond;
        uint64_t dataEnd;
        uint32_t tocEntries;
    } const cases[] = {
        {"Xing, MPEG 1 joint stereo at 36",
         WithXing(kMpeg1Joint, 417, 36, "Xing", 3, 1000, 2000000), true, kVbrXing, 36, 76923,
         2000000, 0},
        {"Info like Xing", WithXing(kMpeg1Joint, 417, 36, "Info", 3, 1000, 2000000), true, kVbrXing,
         36, 76923, 2000000, 0},
        {"Xing, MPEG 2.5 single channel at 13", WithXing(kMpeg25Mono, 72, 13, "Xing", 3, 100, 7200),
         true, kVbrXing, 13, 1028, 7200, 0},
        {"Xing at the stereo position of a mono frame is not seen",
         WithXing(kMpeg25Mono, 72, 21, "Xing", 3, 100, 7200), false, kVbrNone, 0, 1000, 288, 0},
        {"frame count only: incomplete, absorbed",
         WithXing(kMpeg1Joint, 417, 36, "Xing", 1, 1000, 0), false, kVbrNone, 0, 16000, 417 * 4, 0},
        {"under one second: absorbed", WithXing(kMpeg1Joint, 417, 36, "Xing", 3, 20, 8340), false,
         kVbrNone, 0, 16000, 417 * 4, 0},
        {"VBRI at 36 with 99 + 1 entries", WithVbri(99, 2), true, kVbrVbri, 36, 30769, 400000, 100},
        {"VBRI with zero-byte entries: table skipped", WithVbri(99, 0), true, kVbrVbri, 36, 30769,
         400000, 0},
        {"VBRI with five-byte entries: table skipped", WithVbri(0xFFFF, 5), true, kVbrVbri, 36,
         30769, 400000, 0},
        {"VBRI table reaching past the end", WithVbri(0xFFFF, 4), true, kVbrVbri, 36, 30769, 400000,
         65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        WriteBytes(dir / "a.mp3", c.bytes);
        CMPAFile file(dir / "a.mp3", 0);
        EXPECT_EQ(file.isVbr(), c.isVbr);
        EXPECT_EQ(file.bytesPerSecond(), c.bytesPerSecond);
        EXPECT_EQ(file.dataEnd(), c.dataEnd);
        // ASSERT rather than EXPECT because the following lines dereference vbrHeader().
        ASSERT_EQ(file.vbrHeader() != nullptr, c.isVbr);
        if (!c.isVbr) continue;
        EXPECT_EQ(file.vbrHeader()->type, c.type);
        EXPECT_EQ(file.vbrHeader()->offset, c.tagOffset);
        EXPECT_EQ(file.vbrHeader()->tocEntries, c.tocEntries);
        EXPECT_EQ(file.vbrHeader()->toc.size(), c.tocEntries);
    }
}

TEST(CVBRHeader, AbsorbedHeaderLeavesItsDiagnostic) {
    ScratchDir dir;
    WriteBytes(dir / "a.mp3", WithXing(kMpeg1Joint, 417, 36, "Xing", 3, 20, 8340));
    CMPAFile file(dir / "a.mp3", 0);
    EXPECT_EQ(file.vbrHeaderDiagnostic(), "'" + (dir / "a.mp3") + "'\n不完全 VBR 标题.      ");
    // 20 frames × 1152 / 44100 is 0.52 s, truncated to 0, which is why that header was absorbed as
    // under one second.
    EXPECT_EQ(file.firstFrame().DurationSeconds(20), 0u);
    EXPECT_EQ(file.firstFrame().DurationSeconds(1000), 26u);
    EXPECT_EQ(file.firstFrame().AverageByteRate(1000, 2000000), 76923u);
}

// The exception is copied before Describe is called, so the description must survive copying:
// operation, quoted path, message, then the system error text for ENOENT.
TEST(CMPAFile, OpenFailureNamesTheOperationFileAndCause) {
    ScratchDir dir;
    const std::string missing = dir / "missing.mp3";
    try {
        CMPAFile file(missing, 0);
        FAIL() << "opened a missing file";
    } catch (const CMPAException& e) {
        EXPECT_EQ(e.code(), MpaErrorCode::OpenFailed);
        const CMPAException copy = e;
        EXPECT_EQ(copy.Describe(),
                  "CreateFile: '" + missing + "'\n无法打开文件.       \n" + std::strerror(ENOENT));
    }
}

// A sync word at byte 0 would be taken as a frame if the search began at the start of the file
// instead of at dataBegin 100.
TEST(CMPAFile, LeavesACallersHandleOpenAndReadsFromDataBegin) {
    ScratchDir dir;
    auto bytes = Stream(kMpeg1Stereo, 417, 3, 100);
    bytes[0] = 0xFF, bytes[1] = 0xFB;  // a sync word before dataBegin is never looked at
    WriteBytes(dir / "a.mp3", bytes);
    const int fd = ::open((dir / "a.mp3").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        CMPAFile file(dir / "a.mp3", 100, fd);
        EXPECT_FALSE(file.ownsHandle());
        // The offset is counted from dataBegin: the frame at file position 100 reports 0, while
        // dataEnd is a file position, 100 + 1251.
        EXPECT_EQ(file.firstFrame().offset, 0u);
        EXPECT_EQ(file.dataEnd(), 100u + 417 * 3);
    }
    // F_GETFD succeeds only on an open descriptor, so this shows the destructor left the caller's
    // handle open.
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    ::close(fd);
}

}  // namespace
}  // namespace vlk
