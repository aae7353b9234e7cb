// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the audio of WAV files by walking chunks, the PCM length rule past 4 GiB (on fake and
// sparse files), and the RF64 header as other tools read it.
#include "engines/WavHeader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "ByteOrder.h"
#include "engines/CodecTestSupport.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes one RIFF chunk: the four-byte id, the body size as little-endian 32 bits, the body, then
// a zero byte when the size is odd. The stated size leaves out that pad, so a 3-byte body takes 8
// + 3 + 1 = 12 bytes.
void Append(Bytes& out, const char* id, const Bytes& body) {
    out.insert(out.end(), id, id + 4);
    uint8_t size[4];
    StoreLe32(size, uint32_t(body.size()));
    out.insert(out.end(), size, size + 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);  // chunks are padded to an even size
}

// Builds a format chunk body of 16 bytes plus `extra` zeros, deriving byte rate and block align
// from channels * bits / 8. For example, 2 channels of 16 bits at 44100 Hz give block align 4 and
// byte rate 176400.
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

// Wraps the chunks in a "WAVE" form inside a RIFF chunk. With a 16-byte format chunk first, the
// data body starts at 12 + 24 + 8 = 44.
Bytes Riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const auto& [id, data] : chunks) Append(body, id, data);
    Bytes out;
    Append(out, "RIFF", body);
    return out;
}

TEST(ReadWavAudio, FindsTheAudioOrRestoresThePosition) {
    const Bytes pcm(10, 0x11);
    struct Case {
        const char* name;
        Bytes file;
        uint64_t offset;  // 0: rejected
        uint64_t length = 10;
    };
    Bytes unknownSize = Riff({{"fmt ", Format(1, 2, 44100, 16)}, {"data", pcm}});
    // Offset 40 is the data chunk's size field in that 44-byte layout (12 RIFF bytes, a 24-byte
    // format chunk, then "data" at 36).
    StoreLe32(&unknownSize[40], riff::kSizeUnknown);
    // At 10 bytes of data this header comes out canonical, so its audio also starts at 44.
    Bytes rf64 = EncodeSizedWavHeader(2, 44100, 16, 10);  // small: the canonical form
    rf64.insert(rf64.end(), pcm.begin(), pcm.end());
    // Offsets follow from the chunk sizes: an 18-byte format chunk moves the data to 46, a 26-byte
    // LIST adds 8 + 26 = 34, and a padded 3-byte fact adds 12. Offset 0 marks a file that must be
    // rejected.
    const Case cases[] = {
        {"canonical", Riff({{"fmt ", Format(1, 2, 44100, 16)}, {"data", pcm}}), 44},
        {"written by us", rf64, 44},
        {"format chunk of 18 bytes", Riff({{"fmt ", Format(1, 1, 8000, 8, 2)}, {"data", pcm}}), 46},
        {"LIST chunk before the data",
         Riff({{"fmt ", Format(1, 2, 48000, 16)}, {"LIST", Bytes(26, 'x')}, {"data", pcm}}),
         44 + 34},
        {"odd chunk padded",
         Riff({{"fmt ", Format(1, 1, 8000, 8)}, {"fact", Bytes(3, 1)}, {"data", pcm}}), 44 + 12},
        {"chunk after the data is not audio",
         Riff({{"fmt ", Format(1, 2, 44100, 16)}, {"data", pcm}, {"LIST", Bytes(40, 'y')}}), 44},
        {"size not known: the rest of the file", unknownSize, 44},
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
        SCOPED_TRACE(c.name);
        const std::string path = dir / "x.wav";
        test::WriteBytes(path, c.file);
        File file = File::OpenRead(path);
        // The read starts at byte 5, or at 0 for the empty file (5 % 1). This checks both that the
        // reader seeks where it needs to and that a rejection puts the position back where it was.
        ASSERT_TRUE(file.Seek(5 % (c.file.size() + 1)));
        const uint64_t entry = *file.Tell();
        const std::optional<WavAudio> wav = ReadWavAudio(file);
        EXPECT_EQ(wav ? wav->dataOffset : 0, c.offset);
        if (wav) {
            EXPECT_EQ(*file.Tell(), c.offset);
            EXPECT_EQ(wav->dataLength, c.length);
            // Every accepted case is integer PCM, tag 1.
            EXPECT_EQ(wav->formatTag, 1);
        } else {
            EXPECT_EQ(*file.Tell(), entry);
        }
    }
}

// The 18-byte format chunk is reported at its read size rather than as 16, and the data still
// starts at 46.
TEST(ReadWavAudio, KeepsTheFormatChunkSizeAsRead) {
    test::ScratchDir dir;
    test::WriteBytes(dir / "x.wav", Riff({{"fmt ", Format(1, 1, 8000, 16, 2)}, {"data", {}}}));
    File file = File::OpenRead(dir / "x.wav");
    const std::optional<WavAudio> wav = ReadWavAudio(file);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->dataOffset, 46u);
    EXPECT_EQ(wav->fmtSize, 18u);
    EXPECT_EQ(wav->sampleRate, 8000u);
    EXPECT_EQ(wav->bitsPerSample, 16);
}

constexpr uint64_t kGiB = uint64_t(1) << 30;

// A file of fakeSize bytes that holds `head` at its start, `tail` at its end and zeros between,
// as the chunk walk sees it: the length rule past 4 GiB without the disk space.
uint64_t FakeLength(const Bytes& head, const Bytes& tail, uint64_t fakeSize) {
    // Serves n bytes at offset from head, tail or zeros, and fails past fakeSize as a real short
    // read would. Where head and tail overlap, head wins.
    auto read = [&](uint64_t offset, uint8_t* out, size_t n) {
        if (offset + n > fakeSize) return false;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t at = offset + i;
            const uint64_t tailStart = fakeSize - tail.size();
            out[i] = at < head.size() ? head[at] : at >= tailStart ? tail[at - tailStart] : 0;
        }
        return true;
    };
    // The walk only sees the read callback and the size. UINT64_MAX stands for a rejected file, so
    // it cannot equal any expected length.
    const auto wav = riff::FindWaveAudio(read, fakeSize);
    return wav ? wav->dataLength : UINT64_MAX;
}

Bytes Encoded(const WavHeader& h) {
    const auto bytes = EncodeWavHeader(h);
    return {bytes.begin(), bytes.end()};
}

// The 44-byte header with the given sizes as some writer left them.
Bytes CanonicalWith(uint32_t riffSize, uint32_t dataSize) {
    // Starts from the canonical 44-byte header with an empty data chunk, then overwrites the RIFF
    // size at 4 and the data size at 40.
    Bytes h = Riff({{"fmt ", Format(1, 2, 44100, 16)}, {"data", {}}});
    StoreLe32(&h[4], riffSize);
    StoreLe32(&h[40], dataSize);
    return h;
}

TEST(WavPcmLength, StatedSizeUnlessItIsCappedOrTheFileIsShorter) {
    const Bytes list = [] {
        Bytes b;
        Append(b, "LIST", Bytes(22, 'i'));
        return b;
    }();
    // A 44-byte header's RIFF size is 36 plus the data size in 32 bits, so UINT32_MAX - 36 is the
    // largest data size it can state.
    const uint64_t capped = UINT32_MAX - 36;            // what a 44-byte header could say at most
    // 5 GiB + 100 modulo 4 GiB leaves 1 GiB + 100 as the stated size, while the expected length is
    // the true 5 GiB + 100.
    const uint32_t wrapped = uint32_t(5 * kGiB + 100);  // the low 32 bits of the true size
    struct Case {
        const char* name;
        Bytes head, tail;
        uint64_t fileSize, expected;
    };
    // In the small cases the file's own length bounds the result: 1200 bytes follow the header, so
    // a stated 0 or 5000 both yield 1200, and a stated 1000 stays 1000 even with a LIST after it.
    const Case cases[] = {
        {"fits", CanonicalWith(1036, 1000), {}, 44 + 1200, 1000},
        {"zero: the rest of the file", CanonicalWith(36, 0), {}, 44 + 1200, 1200},
        {"longer than the file", CanonicalWith(5036, 5000), {}, 44 + 1200, 1200},
        {"header only", CanonicalWith(36, 0), {}, 44, 0},
        {"trailing chunk after small data", CanonicalWith(1036 + 30, 1000), list,
         44 + 1000 + list.size(), 1000},
        {"size unknown past 4 GiB",
         CanonicalWith(UINT32_MAX, UINT32_MAX),
         {},
         44 + 5 * kGiB,
         5 * kGiB},
        {"capped past 4 GiB",
         CanonicalWith(UINT32_MAX, uint32_t(capped)),
         {},
         44 + 6 * kGiB,
         6 * kGiB},
        {"capped, the file ending in chunk-like bytes", CanonicalWith(UINT32_MAX, uint32_t(capped)),
         Bytes{'a', 'b', 'c', 'd', 1, 0, 0, 0}, 44 + 5 * kGiB, 5 * kGiB},
        {"capped size that is true: a chunk follows it",
         CanonicalWith(UINT32_MAX, uint32_t(capped)), list, 44 + capped + 1 + list.size(), capped},
        {"wrapped past 4 GiB, as sox writes it",
         CanonicalWith(wrapped + 36, wrapped),
         {},
         44 + 5 * kGiB + 100,
         5 * kGiB + 100},
        {"wrapped, then a chunk", CanonicalWith(wrapped + 36 + 30, wrapped), list,
         44 + 5 * kGiB + 100 + list.size(), 5 * kGiB + 100},
        {"our decoders past 4 GiB",
         Encoded(MakeWavHeader(2, 44100, 16, 5 * kGiB)),
         {},
         44 + 5 * kGiB,
         5 * kGiB},
        {"RF64 by its ds64 size", EncodeSizedWavHeader(2, 44100, 16, 5 * kGiB), list,
         kRf64HeaderSize + 5 * kGiB + list.size(), 5 * kGiB},
        {"RF64 cut short",
         EncodeSizedWavHeader(2, 44100, 16, 5 * kGiB),
         {},
         kRf64HeaderSize + 4 * kGiB,
         4 * kGiB},
    };
    for (const Case& c : cases) {
        // The case name is streamed so that a failing row can be told apart.
        EXPECT_EQ(FakeLength(c.head, c.tail, c.fileSize), c.expected) << c.name;
    }
}

TEST(EncodeSizedWavHeader, CanonicalUpTo4GiBThenRf64) {
    // A size of UINT32_MAX - 36 still fits the canonical header; 5 GiB does not and gets RF64.
    EXPECT_EQ(EncodeSizedWavHeader(2, 44100, 16, UINT32_MAX - 36).size(), kWavHeaderSize);
    const Bytes rf64 = EncodeSizedWavHeader(2, 44100, 16, 5 * kGiB);
    ASSERT_EQ(rf64.size(), kRf64HeaderSize);
    EXPECT_EQ(std::string(rf64.begin(), rf64.begin() + 4), "RF64");
    EXPECT_EQ(std::string(rf64.begin() + 12, rf64.begin() + 16), "ds64");
    // The ds64 fields sit at 20 (RIFF size, header minus 8 plus data), 28 (data size) and 36
    // (frames, bytes / 4 for 2 channels of 16 bits). The 32-bit data size at 76 then holds
    // kSizeUnknown.
    EXPECT_EQ(LoadLe64(&rf64[20]), kRf64HeaderSize - 8 + 5 * kGiB);
    EXPECT_EQ(LoadLe64(&rf64[28]), 5 * kGiB);
    EXPECT_EQ(LoadLe64(&rf64[36]), 5 * kGiB / 4);  // sample frames
    EXPECT_EQ(std::string(rf64.begin() + 72, rf64.begin() + 76), "data");
    EXPECT_EQ(LoadLe32(&rf64[76]), riff::kSizeUnknown);
}

// Headers over sparse files past 4 GiB, read by our engines' reader and, where other tools should
// read them, by ffprobe (sox reads them too, but only by going through the whole file).
TEST(ReadWavAudio, ReadsPast4GiBOnSparseFiles) {
    struct Case {
        const char* name;
        Bytes header;
        uint64_t dataSize;
        bool otherTools;
    };
    // 4 * 44100 bytes is one second of 2-channel 16-bit audio at 44100 Hz.
    const uint64_t size = 4 * kGiB + 4 * 44100;  // one second past 4 GiB
    const Case cases[] = {
        {"RF64", EncodeSizedWavHeader(2, 44100, 16, size), size, true},
        {"size unknown", CanonicalWith(UINT32_MAX, UINT32_MAX), size, false},
        {"capped", CanonicalWith(UINT32_MAX, UINT32_MAX - 36), size, false},
    };
    test::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "big.wav";
        test::WriteBytes(path, c.header);
        // truncate extends the file with zero bytes up to header plus data without writing them.
        ASSERT_EQ(::truncate(path.c_str(), off_t(c.header.size() + c.dataSize)), 0);
        File file = File::OpenRead(path);
        const std::optional<WavAudio> wav = ReadWavAudio(file);
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->dataLength, c.dataSize);
        // An accepted read leaves the file positioned at the first audio byte, right after the
        // header.
        EXPECT_EQ(*file.Tell(), c.header.size());
        // Only the RF64 case is compared with ffprobe, and only when the external tools are
        // present.
        if (c.otherTools && test::HaveOracles()) {
            // dataSize / 4 gives frames, and dividing by 44100 gives seconds.
            const double seconds = double(c.dataSize / 4) / 44100;
            EXPECT_NEAR(test::Probe(path).duration, seconds, 0.01);
        }
        // Each large file is removed before the next case writes the same path.
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace vlk
