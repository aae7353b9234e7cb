// 16-bit PCM frame conversion for the encoders.
#include "engines/PcmFrames.h"

#include "ByteOrder.h"

namespace vlk {

size_t ConvertPcm16Frames(const uint8_t* raw, size_t bytes, unsigned sourceChannels,
                          unsigned targetChannels, int16_t* out) {
    const size_t frameBytes = 2 * size_t(sourceChannels);
    const size_t frames = bytes / frameBytes;
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = raw + i * frameBytes;
        const int16_t left = int16_t(LoadLe16(frame));
        if (targetChannels == 1) {
            out[i] = left;
        } else {
            out[2 * i] = left;
            out[2 * i + 1] = sourceChannels == 2 ? int16_t(LoadLe16(frame + 2)) : left;
        }
    }
    return frames;
}

}  // namespace vlk
