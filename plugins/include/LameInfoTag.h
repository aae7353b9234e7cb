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

// Decoders that read the LAME tag drop its delay and then their own 529 samples from the start.
inline constexpr uint32_t kDecoderLag = 529;

// Silence encoded before the source, in samples of the output and of the input rate.
struct Lead {
    uint32_t output = 0, input = 0;
};

// The silence that makes the start a decoder drops end inside the first frame or on a frame
// boundary. FFmpeg applies the start drop frame by frame, and a frame from which it also trims
// the end padding forgets what is left of the start drop; with 576-sample frames (MPEG-2 and
// 2.5) the drop of 576 + 529 ends inside the second frame, so a source that ends in that frame
// would keep 529 samples of the encoder's delay in front of it. Call after lame_init_params.
inline Lead LeadFor(lame_global_flags* gfp) {
    const int delay = lame_get_encoder_delay(gfp), frame = lame_get_framesize(gfp);
    const int in = lame_get_in_samplerate(gfp), out = lame_get_out_samplerate(gfp);
    if (delay < 0 || frame <= 0 || in <= 0 || out <= 0) return {};
    const uint32_t drop = uint32_t(delay) + kDecoderLag, size = uint32_t(frame);
    if (drop < size) return {};
    Lead lead;
    lead.output = (size - drop % size) % size;
    // LAME resamples inside: the input silence that becomes that much output, to the sample.
    lead.input =
        uint32_t((uint64_t(lead.output) * uint32_t(in) + uint32_t(out) / 2) / uint32_t(out));
    return lead;
}

// Encodes the lead's input silence; LAME's byte count or its negative error code.
inline int EncodeLead(lame_global_flags* gfp, const Lead& lead, uint8_t* mp3, int room) {
    if (lead.input == 0) return 0;
    const std::vector<int16_t> silence(lead.input, 0);
    return lame_encode_buffer(gfp, silence.data(), silence.data(), int(lead.input), mp3, room);
}

// Fills the reserved frame with the finished stream's tag: its frames and delay as LAME counts
// them with the lead's silence added to the delay, the padding given, and the audio bytes
// after the frame with their checksum. The decoder drops delay and its own lag in front and the
// padding less that lag at the end, so what is left is every source sample encoded. False when
// a count does not fit.
inline bool FillLameTag(lame_global_flags* gfp, std::vector<uint8_t>& frame,
                        const MusicTally& music, int64_t padding, const Lead& lead) {
    const int frames = lame_get_frameNum(gfp);
    const int delay = lame_get_encoder_delay(gfp) + int(lead.output);
    if (frames < 0 || delay < 0 || padding < 0 || padding > 0xFFF) return false;
    Facts f;
    f.frames = uint32_t(frames);
    f.bytes = uint32_t(std::min<uint64_t>(UINT32_MAX, frame.size() + music.bytes));
    f.musicCrc = music.crc;
    f.delay = uint32_t(delay);
    f.padding = uint32_t(padding);
    f.lowpassHz = uint32_t(std::max(0, lame_get_lowpassfreq(gfp)));
    f.quality = uint8_t(std::clamp(100 - 10 * lame_get_quality(gfp), 0, 100));
    // Left zero, the bytes before the bitrate read 00 00 80 at 128 kbit/s: FFmpeg then takes a
    // stream of a few frames for H.263 as readily as for MP3, and opens neither. LAME always
    // sets its newer psychoacoustic flag here beside the ATH type.
    f.athFlags = uint8_t((lame_get_ATHtype(gfp) & 0x0F) | 0x10);
    char name[16];
    std::snprintf(name, sizeof name, "LAME%-5.5s", get_lame_short_version());
    std::memcpy(f.encoder, name, sizeof f.encoder);
    return FillTag(frame.data(), frame.size(), f);
}

}  // namespace vlk::mp3info
