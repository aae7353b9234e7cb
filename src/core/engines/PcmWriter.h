// SPDX-License-Identifier: GPL-3.0-or-later
// The PCM step's conversion as a stream: the WAV writer that the PCM step and every decoder write
// their audio through, so that a decoder's output is already in the layout the next step takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/File.h"
#include "engines/ConversionTask.h"
#include "engines/Loudness.h"
#include "engines/WavHeader.h"
#include "settings/ConverterSettings.h"

namespace vlk {

// Samples as a WAV source or a decoder delivers them. Channels come in WAV order: the speakers of
// channelMask (WAVE_FORMAT_EXTENSIBLE's bits) from the lowest bit up, or, with no mask, the usual
// WAV layout for the count (FL FR FC LFE BL BR for six).
struct PcmFormat {
    uint16_t channels = 2;
    unsigned bytes = 2;  // per sample
    bool isFloat = false;
    uint32_t rate = 44100;
    uint32_t channelMask = 0;
    size_t FrameBytes() const { return size_t(channels) * bytes; }
};

// Each channel's share of the left and the right side of the stereo down-mix: ITU-R BS.775 levels
// (centre and surrounds 3 dB down, the LFE left out), scaled so that neither side can pass full
// scale.
struct StereoMix {
    std::array<double, 8> left{}, right{};
};
StereoMix StereoMixFor(uint16_t channels, uint32_t channelMask);

// Whether the conversion takes samples of this format (1 to 8 channels, 8- to 32-bit integer,
// 32- or 64-bit float).
bool IsConvertible(const PcmFormat& format);
// In a layout a step asks for: keep what the source has. Samples wider than 24 bits and float
// samples become 24-bit with dither.
inline constexpr uint16_t kSameAsSource = 0;
// As a channel count: a mono source stays mono, any other becomes stereo (for encoders that take
// one or two channels).
inline constexpr uint16_t kMonoOrStereo = 0xFFFF;
// Whether a step may ask for this layout (mono, stereo, the source's channels or mono-or-stereo;
// 8, 16, 24 bits or the source's width).
bool IsPcmLayout(const WavPcmSettings& layout);
// The layout that a source of this format is written in.
WavPcmSettings ResolveLayout(const WavPcmSettings& layout, const PcmFormat& source);
// The layout a step's settings ask its output in; none when the output keeps the source's.
inline std::optional<WavPcmSettings> StepLayout(const ConversionTask& task) {
    const auto* layout = task.Settings<WavPcmSettings>();
    return layout ? std::optional(*layout) : std::nullopt;
}

class PcmWriter {
  public:
    // Writes into out, converting to layout, or keeping the samples as they come when there is
    // none (an integer format only).
    PcmWriter(File& out, std::optional<WavPcmSettings> layout);

    // The header first: exact when the number of frames is known (with the format), else a
    // placeholder that Finish replaces (into a pipe, a header saying "to the end", written with
    // the first audio).
    bool BeginKnown(const PcmFormat& format, uint64_t frames);
    bool BeginUnknown();
    // The format of what follows, when the header did not give it; false when it cannot be
    // converted to the layout. Set before the first Write.
    bool SetFormat(const PcmFormat& format);

    // Bytes in the format, little-endian; frames may be split across calls.
    bool Write(const uint8_t* bytes, size_t count);
    // Frames of the format in the machine's byte order.
    bool WriteNative(const void* frames, size_t count);
    // Interleaved 16-bit frames of the format's channel count.
    bool WriteFrames(const int16_t* samples, size_t frames);
    // Writes what is pending and, after BeginUnknown, the header. An incomplete last frame is not
    // audio. Past 4 GiB the file becomes RF64, its audio moved up to make room for the ds64 chunk.
    bool Finish();

    uint64_t FramesIn() const { return framesIn_; }
    // What the output lost against its source, for the run's summary ("16 of 24 bits, 2 of 6
    // channels"); empty when it kept both.
    std::string LossText() const;
    // The rate the header states, for a decoder that learns it with the first frame.
    void SetRate(uint32_t rate) { format_.rate = rate; }
    // Measures the loudness of what is written, when the task asks for it, and leaves it in
    // the task when Finish succeeds.
    void MeasureFor(ConversionTask& task) {
        if (task.measureLoudness) measuredFor_ = &task;
    }

  private:
    bool Convert(const uint8_t* frames, size_t count);
    bool FinishFile();
    bool Flush();
    bool WriteStreamHeader();
    uint16_t OutChannels() const;
    unsigned OutBytes() const;

    File& out_;
    std::optional<WavPcmSettings> layout_;
    PcmFormat format_;
    bool known_ = false;
    bool headerDue_ = false;
    uint64_t framesIn_ = 0;
    uint64_t bytesOut_ = 0;
    size_t headerRoom_ = kWavHeaderSize;  // the placeholder's size, after BeginUnknown
    uint64_t ditherState_ = 0x9E3779B97F4A7C15ull;
    StereoMix mix_;
    ConversionTask* measuredFor_ = nullptr;
    LoudnessMeter meter_;
    std::vector<uint8_t> partial_;  // the start of a frame split across two calls
    std::vector<uint8_t> buffer_;   // converted bytes not yet written
};

}  // namespace vlk
