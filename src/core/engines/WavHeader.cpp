// SPDX-License-Identifier: GPL-3.0-or-later
// WAV header writing (canonical and RF64) and finding the audio of a WAV source.
#include "engines/WavHeader.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "engines/PcmWriter.h"

namespace vlk {
namespace {

// A canonical 44-byte header's RIFF size is the data size plus 36, so this is the largest data
// size whose RIFF size still fits in 32 bits.
constexpr uint64_t kMaxCanonicalData = UINT32_MAX - 36;

}  // namespace

namespace {

// A pipe's header is read in order, once: whatever it is, the stream is left past it.
template <class Accept>
std::optional<WavAudio> FindStreamAudio(File& file, Accept accept) {
    // The offset already taken from the stream. The stream only moves forward: gaps are skipped by
    // reading into a 256-byte scratch buffer.
    uint64_t at = 0;
    auto read = [&file, &at](uint64_t offset, uint8_t* buffer, size_t n) {
        uint8_t skipped[256];
        while (at < offset) {
            const size_t step = size_t(std::min<uint64_t>(sizeof skipped, offset - at));
            if (file.Read(skipped, step) != step) return false;
            at += step;
        }
        // A request behind the current offset (offset < at) cannot be served without a seek, so it
        // fails.
        if (offset != at || file.Read(buffer, n) != n) return false;
        at += n;
        return true;
    };
    auto wav = riff::FindWaveAudio(read, 0, true);
    // The zero-length read skips forward to the audio's first byte; if that cannot be reached, the
    // source is rejected, and the stream stays wherever reading stopped.
    if (wav && accept(*wav) && read(wav->dataOffset, nullptr, 0)) return wav;
    return std::nullopt;
}

template <class Accept>
std::optional<WavAudio> FindAudio(File& file, Accept accept) {
    // A file with no position goes down the forward-only path.
    const auto entry = file.Tell();
    if (!entry) return FindStreamAudio(file, accept);
    auto read = [&file](uint64_t offset, uint8_t* buffer, size_t n) {
        return file.Seek(offset) && file.Read(buffer, n) == n;
    };
    // When the size is not known, it is passed as 0.
    auto wav = riff::FindWaveAudio(read, file.Size().value_or(0));
    // On success the file is left at the audio's first byte; on any rejection it goes back to
    // where it was on entry.
    if (wav && accept(*wav) && file.Seek(wav->dataOffset)) return wav;
    file.Seek(*entry);
    return std::nullopt;
}

}  // namespace

std::optional<WavAudio> ReadWavAudio(File& file) {
    return FindAudio(file, [](const WavAudio& w) { return w.sampleFormat == riff::kIntegerPcm; });
}

std::optional<WavAudio> ReadAnyPcmWavAudio(File& file) {
    return FindAudio(file, [](const WavAudio& w) {
        return w.sampleFormat == riff::kIntegerPcm || w.sampleFormat == riff::kFloatPcm;
    });
}

// Widths that are not whole bytes are rejected (20 bits gives 20 % 8 = 4), and so is a block align
// that disagrees with channels times bytes: six channels of 24-bit need 18.
bool PcmStepTakesLayout(const WavAudio& wav) {
    const bool isFloat = wav.sampleFormat == riff::kFloatPcm;
    if (!isFloat && wav.sampleFormat != riff::kIntegerPcm) return false;
    if (wav.bitsPerSample % 8 != 0) return false;
    const PcmFormat format{wav.channels, wav.bitsPerSample / 8u, isFloat, wav.sampleRate};
    return wav.blockAlign == format.FrameBytes() && IsConvertible(format);
}

std::optional<WavAudio> ReadWaveFormat(const std::string& path) {
    File file = File::OpenRead(path);
    if (!file) return std::nullopt;
    return FindAudio(file, [](const WavAudio&) { return true; });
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
    // For example, stereo 16-bit at 44100 Hz gives a block align of 2 × 16 / 8 = 4 and a byte rate
    // of 176400.
    h.blockAlign = uint16_t(channels * bitsPerSample / 8);
    h.byteRate = uint32_t(h.blockAlign) * sampleRate;
    if (dataSize <= kMaxCanonicalData) {
        h.dataSize = uint32_t(dataSize);
        h.riffSize = h.dataSize + 36;
    } else {
        // Past the canonical limit, both sizes hold the unknown marker rather than a truncated
        // value.
        h.dataSize = riff::kSizeUnknown;
        h.riffSize = riff::kSizeUnknown;
    }
    return h;
}

// Fixed offsets of the 44-byte layout, written little-endian whatever the host's byte order.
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

bool NeedsExtensibleFormat(uint16_t channels, uint16_t bitsPerSample) {
    return channels > 2 || bitsPerSample > 16;
}

std::vector<uint8_t> EncodePcmWavHeader(uint16_t channels, uint32_t sampleRate,
                                        uint16_t bitsPerSample, std::optional<uint64_t> dataSize) {
    const bool extensible = NeedsExtensibleFormat(channels, bitsPerSample);
    const uint32_t fmtSize = extensible ? 40 : 16;
    const uint16_t blockAlign = uint16_t(channels * bitsPerSample / 8);
    const uint64_t data = dataSize.value_or(0);
    // The limit shrinks by the extra fmt bytes (24 when extensible), so that riffSize, which is
    // headerSize - 8 + data, still fits in 32 bits. With no size, the header is neither RF64 nor
    // sized: both fields keep the unknown marker.
    const bool rf64 = dataSize && data > kMaxCanonicalData - (fmtSize - 16);
    const size_t ds64Size = rf64 ? 36 : 0;
    // The header is 44 bytes canonical, 68 extensible, and 104 for extensible RF64.
    const size_t headerSize = 12 + ds64Size + 8 + fmtSize + 8;
    std::vector<uint8_t> out(headerSize);
    uint8_t* p = out.data();
    uint32_t riffSize = riff::kSizeUnknown, dataField = riff::kSizeUnknown;
    if (dataSize && !rf64) {
        dataField = uint32_t(data);
        riffSize = uint32_t(headerSize - 8 + data);
    }
    std::memcpy(p, rf64 ? "RF64" : "RIFF", 4);
    StoreLe32(p + 4, riffSize);
    std::memcpy(p + 8, "WAVE", 4);
    p += 12;
    if (rf64) {
        // RIFF size, data size, sample count, an empty table.
        std::memcpy(p, "ds64", 4);
        // 28 is three 64-bit fields plus the 32-bit table count.
        StoreLe32(p + 4, 28);
        StoreLe64(p + 8, headerSize - 8 + data);
        StoreLe64(p + 16, data);
        // The sample count is frames, and a zero block align gives 0 rather than a division by
        // zero.
        StoreLe64(p + 24, blockAlign ? data / blockAlign : 0);
        StoreLe32(p + 32, 0);
        p += ds64Size;
    }
    std::memcpy(p, "fmt ", 4);
    StoreLe32(p + 4, fmtSize);
    StoreLe16(p + 8, extensible ? riff::kExtensible : riff::kIntegerPcm);
    StoreLe16(p + 10, channels);
    StoreLe32(p + 12, sampleRate);
    StoreLe32(p + 16, uint32_t(blockAlign) * sampleRate);
    StoreLe16(p + 20, blockAlign);
    StoreLe16(p + 22, bitsPerSample);
    if (extensible) {
        // cbSize, valid bits, the speakers, and the integer PCM sub-format GUID.
        static constexpr uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        // 22 is the bytes that follow: 2 for valid bits, 4 for the mask and 16 for the GUID, whose
        // first two bytes are the format tag.
        StoreLe16(p + 24, 22);
        StoreLe16(p + 26, bitsPerSample);
        // The speakers are always the default mask for the count.
        StoreLe32(p + 28, riff::DefaultChannelMask(channels));
        StoreLe16(p + 32, riff::kIntegerPcm);
        std::memcpy(p + 34, kPcmGuidTail, sizeof kPcmGuidTail);
    }
    p += 8 + fmtSize;
    std::memcpy(p, "data", 4);
    // For RF64 or an unknown size, the real value lives in ds64 or is written later.
    StoreLe32(p + 4, dataField);
    return out;
}

std::vector<uint8_t> EncodeSizedWavHeader(uint16_t channels, uint32_t sampleRate,
                                          uint16_t bitsPerSample, uint64_t dataSize) {
    // A size is always passed here, so the placeholder form never results.
    return EncodePcmWavHeader(channels, sampleRate, bitsPerSample, dataSize);
}

}  // namespace vlk
