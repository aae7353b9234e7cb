// Reading WAV headers by walking chunks and the PCM length rule.
#include "engines/WavHeader.h"

#include <gtest/gtest.h>

#include "ByteOrder.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, const char* id, const Bytes& body) {
    out.insert(out.end(), id, id + 4);
    uint8_t size[4];
    StoreLe32(size, uint32_t(body.size()));
    out.insert(out.end(), size, size + 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);  // chunks are padded to an even size
}

Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t extra = 0) {
    Bytes fmt(16 + extra, 0);
    StoreLe16(&fmt[0], tag);
    StoreLe16(&fmt[2], channels);
    StoreLe32(&fmt[4], rate);
    StoreLe32(&fmt[8], rate * channels * bits / 8);
    StoreLe16(&fmt[12], uint16_t(channels * bits / 8));
    StoreLe16(&fmt[14], bits);
    return fmt;
}

Bytes Riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const auto& [id, data] : chunks) Append(body, id, data);
    Bytes out;
    Append(out, "RIFF", body);
    return out;
}

TEST(ReadWavHeader, FindsTheAudioOrRestoresThePosition) {
    const Bytes pcm(10, 0x11);
    struct Case {
        const char* name;
        Bytes file;
        uint32_t offset;  // 0: rejected
    };
    const Case cases[] = {
        {"canonical", Riff({{"fmt ", Format(1, 2, 44100, 16)}, {"data", pcm}}), 44},
        {"format chunk of 18 bytes", Riff({{"fmt ", Format(1, 1, 8000, 8, 2)}, {"data", pcm}}), 46},
        {"LIST chunk before the data",
         Riff({{"fmt ", Format(1, 2, 48000, 16)}, {"LIST", Bytes(26, 'x')}, {"data", pcm}}),
         44 + 34},
        {"odd chunk padded",
         Riff({{"fmt ", Format(1, 1, 8000, 8)}, {"fact", Bytes(3, 1)}, {"data", pcm}}), 44 + 12},
        {"floating point", Riff({{"fmt ", Format(3, 2, 44100, 32)}, {"data", pcm}}), 0},
        {"no data chunk", Riff({{"fmt ", Format(1, 2, 44100, 16)}}), 0},
        {"data before format", Riff({{"data", pcm}, {"fmt ", Format(1, 2, 44100, 16)}}), 0},
        {"short format chunk", Riff({{"fmt ", Bytes(14, 1)}, {"data", pcm}}), 0},
        {"not RIFF", Bytes(64, 'a'), 0},
        {"empty", {}, 0},
        {"truncated", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm'}, 0},
    };
    test::ScratchDir dir;
    for (const Case& c : cases) {
        const std::string path = dir / "x.wav";
        test::WriteBytes(path, c.file);
        File file = File::OpenRead(path);
        ASSERT_TRUE(file.Seek(5 % (c.file.size() + 1)));
        const uint64_t entry = *file.Tell();
        WavHeader header{};
        header.channels = 77;
        const uint32_t offset = ReadWavHeader(file, header);
        EXPECT_EQ(offset, c.offset) << c.name;
        if (offset) {
            EXPECT_EQ(*file.Tell(), offset) << c.name;
            EXPECT_EQ(header.dataSize, 10u) << c.name;
            EXPECT_EQ(header.formatTag, 1) << c.name;
        } else {
            EXPECT_EQ(*file.Tell(), entry) << c.name;
            EXPECT_EQ(header.channels, 77) << c.name;  // untouched
        }
    }
}

TEST(ReadWavHeader, KeepsTheFormatChunkSizeAsRead) {
    test::ScratchDir dir;
    test::WriteBytes(dir / "x.wav", Riff({{"fmt ", Format(1, 1, 8000, 16, 2)}, {"data", {}}}));
    File file = File::OpenRead(dir / "x.wav");
    WavHeader header{};
    ASSERT_EQ(ReadWavHeader(file, header), 46u);
    EXPECT_EQ(header.fmtSize, 18u);
    EXPECT_EQ(header.sampleRate, 8000u);
    EXPECT_EQ(header.bitsPerSample, 16);
}

TEST(WavPcmLength, UsesTheDataChunkWhenItFitsElseTheRestOfTheFile) {
    WavHeader h{};
    struct Case {
        uint32_t dataSize;
        uint64_t fileSize;
        uint64_t expected;
    };
    for (const Case& c : {Case{1000, 44 + 1200, 1000}, Case{0, 44 + 1200, 1200},
                          Case{5000, 44 + 1200, 1200}, Case{0, 10, 0}}) {
        h.dataSize = c.dataSize;
        EXPECT_EQ(WavPcmLength(h, 44, c.fileSize), c.expected) << c.dataSize;
    }
}

}  // namespace
}  // namespace vlk
