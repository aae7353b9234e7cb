// SPDX-License-Identifier: GPL-3.0-or-later
// The Ogg page checksum, for code that rewrites a page (the FFmpeg plug-in, tests) and cannot
// use libogg's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlk {

// CRC-32 with polynomial 0x04C11DB7, most significant bit first, no reflection and no final
// inversion, over the page with its checksum field set to zero.
inline uint32_t OggCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

}  // namespace vlk
