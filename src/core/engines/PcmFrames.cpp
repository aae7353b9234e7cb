// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a WAV source's audio in chunks, and 16-bit PCM frame conversion for the encoders.
#include "engines/PcmFrames.h"

#include <algorithm>

#include "ByteOrder.h"
#include "RiffWave.h"

namespace vlk {

bool AudioChunks::ToEnd() const {
    return length_ == riff::kLengthToEnd;
}

size_t AudioChunks::Next(std::vector<uint8_t>& buffer) {
    if (ended_ || failed_) return 0;
    const size_t want =
        ToEnd() ? buffer.size() : size_t(std::min<uint64_t>(buffer.size(), length_ - read_));
    const size_t got = want == 0 ? 0 : in_.Read(buffer.data(), want);
    read_ += got;
    if (got < want) {
        // A file shorter than its header says is unreadable; a stream has simply ended.
        if (!ToEnd()) {
            failed_ = true;
            return 0;
        }
        ended_ = true;
    }
    return got;
}

void AudioChunks::ShowProgress(ConversionTask& task, int32_t base) const {
    if (ToEnd() || length_ == 0) return;
    task.progress.store(base + int32_t(double(task.span) * double(read_) / double(length_)));
}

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

void PcmToInt32(const uint8_t* raw, size_t count, unsigned bytes, int32_t* out) {
    switch (bytes) {
        case 1:
            for (size_t i = 0; i < count; ++i) out[i] = int32_t(raw[i]) - 128;
            break;
        case 2:
            for (size_t i = 0; i < count; ++i) out[i] = int16_t(LoadLe16(raw + 2 * i));
            break;
        default:
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* p = raw + 3 * i;
                out[i] =
                    int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            }
            break;
    }
}

}  // namespace vlk
