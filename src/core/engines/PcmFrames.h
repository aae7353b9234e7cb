// Turning 16-bit PCM frames read from a WAV file into the samples an encoder takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlk {

// Converts the whole frames in raw (interleaved 16-bit little-endian, sourceChannels 1 or 2)
// into interleaved samples for targetChannels (1 or 2) and returns how many frames it wrote.
// Mono keeps the left channel, as the PCM engine makes mono; a mono source fills both channels
// of a stereo stream. A trailing part of a frame is not audio.
size_t ConvertPcm16Frames(const uint8_t* raw, size_t bytes, unsigned sourceChannels,
                          unsigned targetChannels, int16_t* out);

}  // namespace vlk
