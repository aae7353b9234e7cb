// SPDX-License-Identifier: GPL-3.0-or-later
// The size of an ID3v2 tag in front of audio: one rule for the file list, the MP3 decoder and the
// Monkey's Audio plug-in, so they all find the audio where the others do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vlk::id3v2 {

inline constexpr size_t kHeaderBytes = 10;

// Bytes the tag takes from the start of the file (header, body and the optional footer), from
// the file's first kHeaderBytes; 0 when they are no ID3v2 header. The size is four 7-bit bytes;
// a set top bit, or a version byte of 0xFF, means the bytes are something else.
inline uint64_t TagLength(const uint8_t* head, size_t n) {
    if (n < kHeaderBytes || std::memcmp(head, "ID3", 3) != 0 || head[3] == 0xFF ||
        head[4] == 0xFF || ((head[6] | head[7] | head[8] | head[9]) & 0x80) != 0) {
        return 0;
    }
    const uint64_t body = (uint64_t(head[6]) << 21) | (uint64_t(head[7]) << 14) |
                          (uint64_t(head[8]) << 7) | uint64_t(head[9]);
    const bool footer = (head[5] & 0x10) != 0;
    return kHeaderBytes + body + (footer ? kHeaderBytes : 0);
}

}  // namespace vlk::id3v2
