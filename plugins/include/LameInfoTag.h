// SPDX-License-Identifier: GPL-3.0-or-later
// The Info tag of a constant-bitrate stream that libmp3lame encoded without a tag frame of its
// own, for the plug-ins that reserve the frame themselves (Mp3InfoFrame.h).
#pragma once

#include <lame/lame.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Mp3InfoFrame.h"

namespace vlk::mp3info {

// The audio bytes written after the reserved frame, and their checksum, as they go out.
struct MusicTally {
    uint64_t bytes = 0;
    uint16_t crc = 0;

    void Add(const uint8_t* mp3, size_t n) {
        bytes += n;
        crc = Crc16(mp3, n, crc);
    }
};

// Fills the reserved frame with the finished stream's tag: its frames and delay as LAME counts
// them, the padding given, and the audio bytes after the frame with their checksum. The
// decoder drops delay and its own lag in front and the padding less that lag at the end, so
// what is left is every sample encoded. False when a count does not fit.
inline bool FillLameTag(lame_global_flags* gfp, std::vector<uint8_t>& frame,
                        const MusicTally& music, int64_t padding) {
    const int frames = lame_get_frameNum(gfp);
    const int delay = lame_get_encoder_delay(gfp);
    if (frames < 0 || delay < 0 || padding < 0 || padding > 0xFFF) return false;
    Facts f;
    f.frames = uint32_t(frames);
    f.bytes = uint32_t(std::min<uint64_t>(UINT32_MAX, frame.size() + music.bytes));
    f.musicCrc = music.crc;
    f.delay = uint32_t(delay);
    f.padding = uint32_t(padding);
    f.lowpassHz = uint32_t(std::max(0, lame_get_lowpassfreq(gfp)));
    f.quality = uint8_t(std::clamp(100 - 10 * lame_get_quality(gfp), 0, 100));
    char name[16];
    std::snprintf(name, sizeof name, "LAME%-5.5s", get_lame_short_version());
    std::memcpy(f.encoder, name, sizeof f.encoder);
    return FillTag(frame.data(), frame.size(), f);
}

}  // namespace vlk::mp3info
