// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the PCM audio of a RIFF or RF64 WAVE file: one chunk walk and one length rule, shared
// by the converter's engines, its file list and the GoGo plug-in.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "ByteOrder.h"

namespace vlk::riff {

// A 32-bit size field with this value says "look in ds64" in RF64, and "not known, up to the end
// of the file" in a WAV written by a streaming tool (or by our own decoders past 4 GiB).
inline constexpr uint32_t kSizeUnknown = 0xFFFFFFFFu;
// Chunks before the audio in a real file are few; a file of thousands of tiny ones is not walked.
inline constexpr int kMaxChunks = 1024;
// The length of audio read from a stream whose header does not state it: up to the stream's end.
inline constexpr uint64_t kLengthToEnd = UINT64_MAX;
inline constexpr uint16_t kIntegerPcm = 1;
inline constexpr uint16_t kFloatPcm = 3;
inline constexpr uint16_t kExtensible = 0xFFFE;

// The speakers of 1 to 8 channels in the order WAV files, FLAC and our PCM step hand them over:
// mono centre; FL FR; FL FR FC; FL FR BL BR; FL FR FC BL BR; 5.1 with back surrounds; 6.1 with
// a back centre; 7.1. 0 for any other count.
inline constexpr uint32_t DefaultChannelMask(unsigned channels) {
    constexpr uint32_t kMasks[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    return channels <= 8 ? kMasks[channels] : 0;
}

// "RIFF"/"RF64"/"BW64" followed by "WAVE" in the first 12 bytes.
inline bool IsWaveForm(const uint8_t* first12) {
    const bool riff = std::memcmp(first12, "RIFF", 4) == 0;
    const bool rf64 = std::memcmp(first12, "RF64", 4) == 0 || std::memcmp(first12, "BW64", 4) == 0;
    return (riff || rf64) && std::memcmp(first12 + 8, "WAVE", 4) == 0;
}

struct WaveAudio {
    bool rf64 = false;
    uint32_t fmtSize = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    // How samples are coded: kIntegerPcm or kFloatPcm, from the format tag or, for an extensible
    // format, from its sub-format; anything else is another codec.
    uint16_t sampleFormat = 0;
    uint32_t channelMask = 0;  // an extensible format's speakers; 0 when it names none
    uint64_t dataOffset = 0;   // the first PCM byte
    uint64_t dataLength = 0;   // PCM bytes, by PcmLength
};

// Whether the 32-bit sizes of a RIFF header sit at their ceiling, as a writer leaves them when it
// clamps a size it cannot express or does not know yet: the true data may be longer than stated.
// (A size that wrapped instead is found by the file being whole 4 GiB steps longer than it.)
inline bool SizesAtLimit(uint32_t riffSize, uint32_t dataSize, uint64_t dataOffset) {
    return riffSize == kSizeUnknown || dataSize == kSizeUnknown ||
           dataOffset + dataSize >= uint64_t(kSizeUnknown);
}

// The PCM bytes after dataOffset. The stated size counts when it is above 0 and fits in the file,
// so a chunk after the audio is not audio. A size at the 32-bit limit is believed only when what
// follows it really is chunks that end with the file; otherwise the audio runs on to the end.
inline uint64_t PcmLength(uint64_t stated, bool atLimit, bool chunksFollow, uint64_t dataOffset,
                          uint64_t fileSize) {
    const uint64_t available = fileSize > dataOffset ? fileSize - dataOffset : 0;
    if (stated == 0 || stated > available) return available;
    if (atLimit && !chunksFollow) return available;
    return stated;
}

// Whether the bytes from pos on parse as a short run of chunks (ids of printable characters,
// sizes padded to even) that ends exactly where the file ends. Audio never does, in practice.
template <class ReadAt>
bool ChunksReachEnd(ReadAt& read, uint64_t pos, uint64_t fileSize) {
    for (int n = 0; n < 16 && pos + 8 <= fileSize; ++n) {
        uint8_t head[8];
        if (!read(pos, head, sizeof head)) return false;
        for (int i = 0; i < 4; ++i) {
            if (head[i] < 0x20 || head[i] > 0x7E) return false;
        }
        const uint32_t size = LoadLe32(head + 4);
        pos += 8 + uint64_t(size);
        // The pad byte of a last odd chunk is often left out.
        if (pos == fileSize) return true;
        pos += size & 1u;
        if (pos == fileSize) return true;
    }
    return false;
}

// Walks the chunks after "WAVE" (each padded to an even size) to "fmt " and then "data", reading
// RF64's ds64 sizes on the way. read(offset, buffer, n) must deliver exactly n bytes or return
// false. Returns nothing for a file that lacks either chunk or puts the audio before the format;
// the format tag is not checked here. A stream (a pipe, fileSize unknown) is read forward only: its
// audio is what the data chunk states, or kLengthToEnd when the size is not known.
template <class ReadAt>
std::optional<WaveAudio> FindWaveAudio(ReadAt&& read, uint64_t fileSize, bool stream = false) {
    if (stream) fileSize = UINT64_MAX;
    uint8_t top[12];
    if (fileSize < 12 || !read(0, top, sizeof top) || !IsWaveForm(top)) return std::nullopt;
    WaveAudio wav;
    wav.rf64 = std::memcmp(top, "RIFF", 4) != 0;
    const uint32_t riffSize = LoadLe32(top + 4);
    uint64_t ds64Data = 0;
    bool haveDs64 = false, haveFormat = false;
    uint64_t pos = 12;
    for (int n = 0; n < kMaxChunks && pos + 8 <= fileSize; ++n) {
        uint8_t head[8];
        if (!read(pos, head, sizeof head)) return std::nullopt;
        const uint32_t size = LoadLe32(head + 4);
        const uint64_t body = pos + 8;
        if (std::memcmp(head, "ds64", 4) == 0 && wav.rf64 && size >= 16) {
            uint8_t ds64[16];
            if (!read(body, ds64, sizeof ds64)) return std::nullopt;
            ds64Data = LoadLe64(ds64 + 8);
            haveDs64 = true;
        } else if (std::memcmp(head, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || !read(body, fmt, sizeof fmt)) return std::nullopt;
            ByteCursor in(fmt);
            wav.fmtSize = size;
            wav.formatTag = in.Le16();
            wav.channels = in.Le16();
            wav.sampleRate = in.Le32();
            wav.byteRate = in.Le32();
            wav.blockAlign = in.Le16();
            wav.bitsPerSample = in.Le16();
            wav.sampleFormat = wav.formatTag;
            if (wav.formatTag == kExtensible) {
                // cbSize, valid bits, the channel mask, then the sub-format GUID, whose first
                // two bytes are the tag the format would have had.
                uint8_t ext[6];
                const bool whole = size >= 40 && read(body + 20, ext, sizeof ext);
                wav.channelMask = whole ? LoadLe32(ext) : 0;
                wav.sampleFormat = whole ? LoadLe16(ext + 4) : 0;
            }
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            wav.dataOffset = body;
            const bool fromDs64 = haveDs64 && size == kSizeUnknown;
            uint64_t stated = fromDs64 ? ds64Data : size;
            if (stream) {
                wav.dataLength = fromDs64 || size != kSizeUnknown ? stated : kLengthToEnd;
                return wav;
            }
            bool atLimit = !fromDs64 && SizesAtLimit(riffSize, size, body);
            // Some writers (sox among them) store the low 32 bits of a larger size: a RIFF file
            // holding whole 4 GiB steps more than it says has a size that wrapped.
            constexpr uint64_t kWrap = uint64_t(1) << 32;
            if (!fromDs64 && fileSize > body && fileSize - body >= stated + kWrap) {
                stated += (fileSize - body - stated) / kWrap * kWrap;
                atLimit = true;
            }
            const uint64_t end = body + stated + (stated & 1u);
            const bool chunksFollow =
                atLimit && end < fileSize && ChunksReachEnd(read, end, fileSize);
            wav.dataLength = PcmLength(stated, atLimit, chunksFollow, body, fileSize);
            return wav;
        }
        pos = body + size + (size & 1u);
    }
    return std::nullopt;
}

}  // namespace vlk::riff
