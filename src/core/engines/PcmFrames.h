// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the audio of a WAV source in chunks, turning its 16-bit PCM frames into the samples an
// encoder takes, and turning a decoder's float channels into interleaved 16-bit PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/File.h"
#include "engines/ConversionTask.h"
#include "engines/Loudness.h"
#include "engines/WavHeader.h"

namespace vlk {

// The audio after a WAV header, a buffer at a time: as much as the header states, or, from a pipe
// whose header does not state it (riff::kLengthToEnd), everything up to the end of the stream.
class AudioChunks {
  public:
    AudioChunks(File& in, uint64_t length) : in_(in), length_(length) {}
    // Fills the buffer (less at the end); 0 when the audio is over or could not be read.
    size_t Next(std::vector<uint8_t>& buffer);
    // Whether all the audio the header stated arrived.
    bool Complete() const { return !failed_ && (ToEnd() || read_ == length_); }
    // The task's progress by the share read. A stream's length is unknown: the step writing it
    // shows the progress of both.
    void ShowProgress(ConversionTask& task, int32_t base) const;
    // What a last step does to the level of the integer samples it reads, for its task: with
    // a loudness to reach, the audio is read once ahead of the encoding to measure it (a file
    // only; the position is restored) and each buffer is scaled by the gain that reaches it,
    // held down so that the true peak stays 1 dB under full scale; when the task measures, the
    // buffers (scaled) are measured as channels channels, the encoder's own down-mix of the
    // source's. False when the audio could not be read ahead.
    bool TakeLevel(const ConversionTask& task, LoudnessMeter& meter, const WavAudio& wav,
                   unsigned channels);

  private:
    bool ToEnd() const;
    void Level(uint8_t* bytes, size_t count);
    File& in_;
    uint64_t length_;
    uint64_t read_ = 0;
    LoudnessMeter* meter_ = nullptr;
    double gain_ = 1;
    unsigned sampleBytes_ = 2, sourceChannels_ = 2;
    bool ended_ = false;
    bool failed_ = false;
};

// Converts the whole frames in raw (interleaved 16-bit little-endian, sourceChannels 1 or 2)
// into interleaved samples for targetChannels (1 or 2) and returns how many frames it wrote.
// Mono keeps the left channel, as the PCM engine makes mono; a mono source fills both channels
// of a stereo stream. A trailing part of a frame is not audio.
size_t ConvertPcm16Frames(const uint8_t* raw, size_t bytes, unsigned sourceChannels,
                          unsigned targetChannels, int16_t* out);

// One little-endian integer sample of 1 to 4 bytes as a signed value of its own width (8-bit
// PCM is stored unsigned, as WAV keeps it), and back.
inline int32_t LoadPcmSample(const uint8_t* p, unsigned bytes) {
    switch (bytes) {
        case 1:
            return int32_t(p[0]) - 128;
        case 2:
            return int16_t(uint16_t(p[0] | p[1] << 8));
        case 3:
            return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        default:
            return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                           uint32_t(p[3]) << 24);
    }
}
inline void StorePcmSample(int32_t v, unsigned bytes, uint8_t* p) {
    if (bytes == 1) {
        p[0] = uint8_t(v + 128);
        return;
    }
    for (unsigned i = 0; i < bytes; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// Turns count little-endian integer samples of 1 to 3 bytes (8-bit ones unsigned, as WAV keeps
// them) into signed values of their own width.
void PcmToInt32(const uint8_t* raw, size_t count, unsigned bytes, int32_t* out);

// One decoded float sample (nominally -1..1) to 16-bit PCM: scaled by 32767 and truncated toward
// zero, clipped to the 16-bit range; NaN gives silence.
int16_t FloatToPcm16(float value);

// Interleaves frames of channelCount float channels as 16-bit PCM in the machine's byte order,
// each sample converted as FloatToPcm16 does. Output channel i comes from
// channels[order[i]], or from channels[i] when order is null.
void FloatChannelsToPcm16(const float* const* channels, const uint8_t* order, unsigned channelCount,
                          size_t frames, int16_t* out);

}  // namespace vlk
