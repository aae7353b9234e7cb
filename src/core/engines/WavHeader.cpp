// WAV header reading (chunk walk), writing and PCM length.
#include "engines/WavHeader.h"

#include <cstring>

#include "ByteOrder.h"

namespace vlk {
namespace {

bool IdIs(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

}  // namespace

uint32_t ReadWavHeader(File& file, WavHeader& header) {
    const auto entry = file.Tell();
    if (!entry) return 0;
    auto fail = [&]() -> uint32_t {
        file.Seek(*entry);
        return 0;
    };
    const uint64_t fileSize = file.Size().value_or(0);
    uint8_t riff[12];
    if (!file.Seek(0) || file.Read(riff, sizeof riff) != sizeof riff) return fail();
    if (!IdIs(riff, "RIFF") || !IdIs(riff + 8, "WAVE")) return fail();

    WavHeader h{};
    std::memcpy(h.riffId, riff, 4);
    h.riffSize = LoadLe32(riff + 4);
    std::memcpy(h.waveId, riff + 8, 4);
    bool haveFormat = false;
    uint64_t pos = 12;
    // Each chunk costs at least 8 bytes, so the walk ends within the file's size; the chunk
    // count is bounded as well, because a huge file of empty chunks would otherwise take hours of
    // tiny reads that no cancel could interrupt. Real files carry a handful of chunks.
    constexpr int kMaxChunks = 4096;
    for (int chunks = 0; pos + 8 <= fileSize && chunks < kMaxChunks; ++chunks) {
        uint8_t chunk[8];
        if (!file.Seek(pos) || file.Read(chunk, 8) != 8) break;
        const uint32_t size = LoadLe32(chunk + 4);
        const uint64_t body = pos + 8;
        if (IdIs(chunk, "fmt ")) {
            uint8_t fmt[16];
            if (size < 16 || file.Read(fmt, 16) != 16) return fail();
            ByteCursor in(fmt);
            std::memcpy(h.fmtId, chunk, 4);
            h.fmtSize = size;
            h.formatTag = in.Le16();
            h.channels = in.Le16();
            h.sampleRate = in.Le32();
            h.byteRate = in.Le32();
            h.blockAlign = in.Le16();
            h.bitsPerSample = in.Le16();
            haveFormat = true;
        } else if (IdIs(chunk, "data")) {
            if (!haveFormat || h.formatTag != 1 || body > UINT32_MAX) return fail();
            std::memcpy(h.dataId, chunk, 4);
            h.dataSize = size;
            if (!file.Seek(body)) return fail();
            header = h;
            return uint32_t(body);
        }
        pos = body + size + (size & 1u);
    }
    return fail();
}

uint64_t WavPcmLength(const WavHeader& header, uint32_t dataOffset, uint64_t fileSize) {
    const uint64_t available = fileSize > dataOffset ? fileSize - dataOffset : 0;
    if (header.dataSize > 0 && header.dataSize <= available) return header.dataSize;
    return available;
}

WavHeader MakeWavHeader(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample,
                        uint64_t dataSize) {
    WavHeader h{};
    std::memcpy(h.riffId, "RIFF", 4);
    std::memcpy(h.waveId, "WAVE", 4);
    std::memcpy(h.fmtId, "fmt ", 4);
    std::memcpy(h.dataId, "data", 4);
    h.fmtSize = 16;
    h.formatTag = 1;
    h.channels = channels;
    h.sampleRate = sampleRate;
    h.bitsPerSample = bitsPerSample;
    h.blockAlign = uint16_t(channels * bitsPerSample / 8);
    h.byteRate = uint32_t(h.blockAlign) * sampleRate;
    constexpr uint64_t kMaxData = UINT32_MAX - 36;
    h.dataSize = uint32_t(dataSize < kMaxData ? dataSize : kMaxData);
    h.riffSize = h.dataSize + 36;
    return h;
}

std::array<uint8_t, kWavHeaderSize> EncodeWavHeader(const WavHeader& h) {
    std::array<uint8_t, kWavHeaderSize> out{};
    uint8_t* p = out.data();
    std::memcpy(p, h.riffId, 4);
    StoreLe32(p + 4, h.riffSize);
    std::memcpy(p + 8, h.waveId, 4);
    std::memcpy(p + 12, h.fmtId, 4);
    StoreLe32(p + 16, h.fmtSize);
    StoreLe16(p + 20, h.formatTag);
    StoreLe16(p + 22, h.channels);
    StoreLe32(p + 24, h.sampleRate);
    StoreLe32(p + 28, h.byteRate);
    StoreLe16(p + 32, h.blockAlign);
    StoreLe16(p + 34, h.bitsPerSample);
    std::memcpy(p + 36, h.dataId, 4);
    StoreLe32(p + 40, h.dataSize);
    return out;
}

bool WriteWavHeader(File& file, const WavHeader& header) {
    const auto bytes = EncodeWavHeader(header);
    return file.Write(bytes.data(), bytes.size());
}

}  // namespace vlk
