// SPDX-License-Identifier: GPL-3.0-or-later
// The Info frame that leads a constant-bitrate MP3 stream: the silent layer III frame a writer
// reserves before the first audio frame, and the Xing "Info" tag with the LAME extension that
// fills it in once the stream is finished (frame and byte counts, seek table, encoder delay and
// end padding, both checksums). Decoders that read the extension drop the delay and padding, so
// the stream decodes to exactly the samples that were encoded.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "ByteOrder.h"

namespace vlk::mp3info {

// Layer III bitrates in kbit/s by bitrate index, MPEG-1 and MPEG-2/2.5.
inline constexpr std::array<uint32_t, 15> kBitratesV1{0,   32,  40,  48,  56,  64,  80, 96,
                                                      112, 128, 160, 192, 224, 256, 320};
inline constexpr std::array<uint32_t, 15> kBitratesV2{0,  8,  16, 24,  32,  40,  48, 56,
                                                      64, 80, 96, 112, 128, 144, 160};
// Sample rates by rate index, MPEG-1, MPEG-2 and MPEG-2.5.
inline constexpr std::array<std::array<uint32_t, 3>, 3> kRates{
    {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}}};

// Bytes from the "Info" name to the LAME extension: name, flags, frame count, byte count, seek
// table and quality; and the extension itself, up to and with its own checksum.
inline constexpr size_t kXingBytes = 120;
inline constexpr size_t kLameBytes = 36;

// What a layer III frame header says.
struct Header {
    unsigned versionBits = 0;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    unsigned bitrateIndex = 0, rateIndex = 0;
    unsigned mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    bool padded = false;
    uint32_t rate = 0, kbps = 0;

    bool Mpeg1() const { return versionBits == 3; }
    // Samples per channel in one frame.
    uint32_t Samples() const { return Mpeg1() ? 1152 : 576; }
    size_t Bytes() const {
        return size_t((Mpeg1() ? 144000 : 72000) * kbps / rate) + (padded ? 1 : 0);
    }
    // Where the tag begins: after the header and the side information (a tag frame has no CRC).
    size_t TagOffset() const {
        const bool mono = mode == 3;
        return 4 + (Mpeg1() ? (mono ? 17 : 32) : (mono ? 9 : 17));
    }
};

inline std::optional<Header> ParseHeader(const uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || ((h[1] >> 1) & 3) != 1) return std::nullopt;
    Header f;
    f.versionBits = (h[1] >> 3) & 3;
    f.bitrateIndex = h[2] >> 4;
    f.rateIndex = (h[2] >> 2) & 3;
    if (f.versionBits == 1 || f.bitrateIndex == 0 || f.bitrateIndex == 15 || f.rateIndex == 3) {
        return std::nullopt;
    }
    f.padded = (h[2] & 2) != 0;
    f.mode = h[3] >> 6;
    f.rate = kRates[f.versionBits == 3 ? 0 : f.versionBits == 2 ? 1 : 2][f.rateIndex];
    f.kbps = (f.Mpeg1() ? kBitratesV1 : kBitratesV2)[f.bitrateIndex];
    return f;
}

// CRC-16 with the polynomial 0x8005 taken bit-reversed and no final inversion: the checksum
// of both of the extension's checksum fields.
inline uint16_t Crc16(const uint8_t* p, size_t n, uint16_t crc = 0) {
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = uint16_t(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
            t[i] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i) crc = uint16_t((crc >> 8) ^ table[(crc ^ p[i]) & 0xFF]);
    return crc;
}

// The stream whose first frame is reserved.
struct Shape {
    uint32_t rate = 0;  // one of the nine MPEG rates
    uint32_t kbps = 0;  // the stream's bitrate
    unsigned mode = 0;  // header mode bits
    bool privateBit = false, copyright = false, original = false;
    unsigned emphasis = 0;  // header emphasis bits
};

// A silent frame of the stream's version, rate and mode, without CRC and all zero after its
// header, so a decoder that knows no tag plays it as silence. It takes the stream's bitrate, or
// the lowest one above it whose frame has room for the tag. Empty when the rate is not an MPEG
// rate or no bitrate has room.
inline std::vector<uint8_t> ReservedFrame(const Shape& s) {
    unsigned version = 0, rateIndex = 0;
    bool found = false;
    for (unsigned v = 0; v < 3 && !found; ++v) {
        for (unsigned r = 0; r < 3 && !found; ++r) {
            if (kRates[v][r] == s.rate) {
                version = v;
                rateIndex = r;
                found = true;
            }
        }
    }
    if (!found) return {};
    const auto& bitrates = version == 0 ? kBitratesV1 : kBitratesV2;
    for (unsigned index = 1; index < bitrates.size(); ++index) {
        if (bitrates[index] < s.kbps) continue;
        std::array<uint8_t, 4> h{};
        h[0] = 0xFF;
        h[1] = uint8_t(0xE0 | ((version == 0 ? 3u : version == 1 ? 2u : 0u) << 3) | (1 << 1) | 1);
        h[2] = uint8_t((index << 4) | (rateIndex << 2) | (s.privateBit ? 1 : 0));
        h[3] = uint8_t(((s.mode & 3) << 6) | (s.copyright ? 8 : 0) | (s.original ? 4 : 0) |
                       (s.emphasis & 3));
        const std::optional<Header> parsed = ParseHeader(h.data());
        if (!parsed || parsed->Bytes() < parsed->TagOffset() + kXingBytes + kLameBytes) continue;
        std::vector<uint8_t> frame(parsed->Bytes(), 0);
        std::copy(h.begin(), h.end(), frame.begin());
        return frame;
    }
    return {};
}

// What the tag records of the finished stream.
struct Facts {
    uint32_t frames = 0;     // audio frames after the tag frame
    uint32_t bytes = 0;      // the whole stream, tag frame included
    uint16_t musicCrc = 0;   // Crc16 of the audio frames
    uint32_t delay = 0;      // samples the encoder put before the first one it was given
    uint32_t padding = 0;    // samples after the last one, up to the end of the last frame
    uint32_t lowpassHz = 0;  // 0 when unknown
    uint8_t quality = 0;     // the encoder's quality figure, 0 (best) .. 100
    uint8_t athFlags = 0;    // the ATH type (low 4 bits) and psychoacoustic flags, as LAME has
    char encoder[9] = {};    // the encoder's short name and version, e.g. "LAME3.100"
};

// Fills the reserved frame (whose header the stream's first bytes must keep) with the tag.
// False when the frame is too small or a count does not fit its field.
inline bool FillTag(uint8_t* frame, size_t length, const Facts& f) {
    const std::optional<Header> h = ParseHeader(frame);
    if (!h || length < h->Bytes() || f.delay > 0xFFF || f.padding > 0xFFF) return false;
    const size_t at = h->TagOffset();
    if (at + kXingBytes + kLameBytes > h->Bytes()) return false;
    std::memset(frame + 4, 0, h->Bytes() - 4);
    uint8_t* x = frame + at;
    std::memcpy(x, "Info", 4);
    StoreBe32(x + 4, 0x0F);  // frame count, byte count, seek table and quality follow
    StoreBe32(x + 8, f.frames);
    StoreBe32(x + 12, f.bytes);
    // At a constant bitrate every percent of the playing time is the same share of the bytes.
    for (unsigned i = 0; i < 100; ++i) x[16 + i] = uint8_t(i * 256 / 100);
    StoreBe32(x + 116, f.quality);

    uint8_t* e = x + kXingBytes;
    std::memcpy(e, f.encoder, 9);
    e[9] = 1;  // revision 0, constant bitrate
    e[10] = uint8_t(std::min<uint32_t>(255, (f.lowpassHz + 50) / 100));
    e[19] = f.athFlags;
    e[20] = uint8_t(std::min<uint32_t>(255, h->kbps));
    e[21] = uint8_t(f.delay >> 4);
    e[22] = uint8_t(((f.delay & 0x0F) << 4) | (f.padding >> 8));
    e[23] = uint8_t(f.padding & 0xFF);
    // Stereo mode as the extension numbers it, and the output rate's class.
    static constexpr uint8_t kModes[4] = {1, 3, 2, 0};
    const uint8_t rateClass = h->rate <= 32000 ? 0 : h->rate == 44100 ? 1 : 2;
    e[24] = uint8_t((rateClass << 6) | (kModes[h->mode] << 2));
    StoreBe32(e + 28, f.bytes);
    StoreBe16(e + 32, f.musicCrc);
    StoreBe16(e + 34, Crc16(frame, size_t(e + 34 - frame)));
    return true;
}

// Adds extra samples to the encoder delay that a finished tag frame's LAME extension records, and
// renews the extension's checksum. False when the frame holds no LAME extension or the sum does
// not fit the field.
inline bool AddToDelay(uint8_t* frame, size_t length, uint32_t extra) {
    if (length < 4) return false;
    const std::optional<Header> h = ParseHeader(frame);
    if (!h || length < h->Bytes()) return false;
    // With CRC protection LAME still puts the tag where it goes without: look at both places.
    const auto tagAt = [&](size_t at) {
        return at + 8 <= h->Bytes() &&
               (std::memcmp(frame + at, "Info", 4) == 0 || std::memcmp(frame + at, "Xing", 4) == 0);
    };
    size_t at = h->TagOffset();
    if (!tagAt(at) && !tagAt(at += 2)) return false;
    // The Xing part holds only the fields its flags name.
    const uint32_t flags = LoadBe32(frame + at + 4);
    const size_t e = at + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                     ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (e + kLameBytes > h->Bytes() || std::memcmp(frame + e, "LAME", 4) != 0) return false;
    const uint32_t delay = ((uint32_t(frame[e + 21]) << 4) | (frame[e + 22] >> 4)) + extra;
    if (delay > 0xFFF) return false;
    frame[e + 21] = uint8_t(delay >> 4);
    frame[e + 22] = uint8_t(((delay & 0x0F) << 4) | (frame[e + 22] & 0x0F));
    StoreBe16(frame + e + 34, Crc16(frame, e + 34));
    return true;
}

}  // namespace vlk::mp3info
