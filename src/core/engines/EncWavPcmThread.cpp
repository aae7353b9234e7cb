// EncWavPcmThread: rewrites PCM WAV into mono or stereo, 8 or 16 bits, at the same sample rate.
// 8- and 16-bit mono or stereo sources are copied sample by sample; every other PCM WAV (24- and
// 32-bit integer, 32- and 64-bit float, up to 8 channels) is mixed down and reduced with dither.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "ByteOrder.h"
#include "engines/Engines.h"
#include "engines/WavHeader.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

struct Layout {
    uint16_t channels;
    uint16_t bytesPerSample;
    size_t FrameBytes() const { return size_t(channels) * bytesPerSample; }
};

bool IsSupported(Layout l) {
    return (l.channels == 1 || l.channels == 2) && (l.bytesPerSample == 1 || l.bytesPerSample == 2);
}

// Input bytes per pass for each source layout and target: sized so that one pass never produces
// more than 8192 output bytes.
size_t InputChunk(Layout from, Layout to) {
    const size_t growth =
        to.FrameBytes() > from.FrameBytes() ? to.FrameBytes() / from.FrameBytes() : 1;
    return 8192 / growth;
}

// One sample in the target width: 8-bit PCM is unsigned, 16-bit signed little-endian. Widening
// puts the 8-bit value into the high byte; narrowing keeps the high byte (no rounding, no dither).
inline void ConvertSample(const uint8_t* in, unsigned fromBytes, uint8_t* out, unsigned toBytes) {
    if (fromBytes == toBytes) {
        std::memcpy(out, in, toBytes);
    } else if (toBytes == 2) {
        out[0] = 0;
        out[1] = uint8_t(in[0] + 128);
    } else {
        out[0] = uint8_t(in[1] + 128);
    }
}

size_t ConvertFrames(const uint8_t* in, size_t frames, Layout from, Layout to, uint8_t* out) {
    const size_t inFrame = from.FrameBytes();
    const size_t outFrame = to.FrameBytes();
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* left = in + f * inFrame;
        uint8_t* dst = out + f * outFrame;
        // Stereo to mono keeps the left channel; mono to stereo doubles the one channel.
        ConvertSample(left, from.bytesPerSample, dst, to.bytesPerSample);
        if (to.channels == 2) {
            const uint8_t* right = from.channels == 2 ? left + from.bytesPerSample : left;
            ConvertSample(right, from.bytesPerSample, dst + to.bytesPerSample, to.bytesPerSample);
        }
    }
    return frames * outFrame;
}

// A source the sample-by-sample copy does not take.
struct WideFormat {
    uint16_t channels;
    unsigned bytes;
    bool isFloat;
    size_t FrameBytes() const { return size_t(channels) * bytes; }
};

// One sample as a value in [-1, 1) (float sources may lie outside and are clipped later).
double ReadSample(const uint8_t* p, const WideFormat& f) {
    if (f.isFloat) {
        return f.bytes == 4 ? double(std::bit_cast<float>(LoadLe32(p)))
                            : std::bit_cast<double>(LoadLe64(p));
    }
    switch (f.bytes) {
        case 1:
            return (int(p[0]) - 128) / 128.0;
        case 2:
            return int16_t(LoadLe16(p)) / 32768.0;
        case 3:
            return double(
                       int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >>
                       8) /
                   8388608.0;
        default:
            return int32_t(LoadLe32(p)) / 2147483648.0;
    }
}

// Down-mix to a stereo pair with the ITU-R BS.775 coefficients, by the WAV default channel order
// for each count: centre and surrounds at -3 dB into both sides, the LFE left out.
void MixToStereo(const double* c, uint16_t n, double& left, double& right) {
    constexpr double k = 0.7071067811865476;
    switch (n) {
        case 1:
            left = right = c[0];
            return;
        case 2:
            left = c[0], right = c[1];
            return;
        case 3:  // FL FR FC
            left = c[0] + k * c[2], right = c[1] + k * c[2];
            return;
        case 4:  // FL FR BL BR
            left = c[0] + k * c[2], right = c[1] + k * c[3];
            return;
        case 5:  // FL FR FC BL BR
            left = c[0] + k * c[2] + k * c[3], right = c[1] + k * c[2] + k * c[4];
            return;
        case 6:  // FL FR FC LFE BL BR
            left = c[0] + k * c[2] + k * c[4], right = c[1] + k * c[2] + k * c[5];
            return;
        case 7:  // FL FR FC LFE BC SL SR
            left = c[0] + k * c[2] + k * k * c[4] + k * c[5];
            right = c[1] + k * c[2] + k * k * c[4] + k * c[6];
            return;
        default:  // FL FR FC LFE BL BR SL SR
            left = c[0] + k * c[2] + k * c[4] + k * c[6];
            right = c[1] + k * c[2] + k * c[5] + k * c[7];
            return;
    }
}

// Triangular dither of one step's width around zero, from a fixed seed: the same source gives
// the same output on every run and at any number of files at once.
class Dither {
  public:
    double Next() { return Uniform() - Uniform(); }

  private:
    double Uniform() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return double(state_ >> 11) * (1.0 / 9007199254740992.0);
    }
    uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

void WriteSample(double x, unsigned toBytes, Dither& dither, uint8_t* out) {
    if (toBytes == 2) {
        const double v = std::clamp(std::nearbyint(x * 32768.0 + dither.Next()), -32768.0, 32767.0);
        StoreLe16(out, uint16_t(int16_t(v)));
    } else {
        const double v = std::clamp(std::nearbyint(x * 128.0 + dither.Next()), -128.0, 127.0);
        out[0] = uint8_t(int(v) + 128);
    }
}

size_t ConvertWideFrames(const uint8_t* in, size_t frames, const WideFormat& from, Layout to,
                         Dither& dither, uint8_t* out) {
    std::array<double, 8> c{};
    uint8_t* dst = out;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* frame = in + f * from.FrameBytes();
        for (uint16_t ch = 0; ch < from.channels; ++ch)
            c[ch] = ReadSample(frame + ch * from.bytes, from);
        double left = 0, right = 0;
        MixToStereo(c.data(), from.channels, left, right);
        if (to.channels == 1) {
            // A stereo source keeps its left channel, as in the sample-by-sample copy; more
            // channels are mixed to both sides first and then to one.
            WriteSample(from.channels > 2 ? 0.5 * (left + right) : left, to.bytesPerSample, dither,
                        dst);
            dst += to.bytesPerSample;
        } else {
            WriteSample(left, to.bytesPerSample, dither, dst);
            WriteSample(right, to.bytesPerSample, dither, dst + to.bytesPerSample);
            dst += 2 * size_t(to.bytesPerSample);
        }
    }
    return size_t(dst - out);
}

// Everything the routine does before it clears running.
StepOutcome Convert(ConversionTask& task, int32_t base, Layout to, const std::string& outputPath) {
    File::OpenError why{};
    File source = File::OpenRead(task.source, &why);
    if (!source) return SourceOpenFailure(why);
    const std::optional<WavAudio> wav = ReadAnyPcmWavAudio(source);
    if (!wav) return StepOutcome::Failed(FailReason::NotThisFormat);
    const WavAudio& header = *wav;
    const WideFormat wide{header.channels, unsigned(header.bitsPerSample / 8),
                          header.sampleFormat == riff::kFloatPcm};
    const Layout from{header.channels, uint16_t(wide.bytes)};
    const bool copy = !wide.isFloat && IsSupported(from);
    if (!PcmStepTakesLayout(header)) return StepOutcome::Failed(FailReason::LayoutNotSupported);
    Dither dither;

    const uint64_t frames = header.dataLength / from.FrameBytes();
    // A trailing partial frame is not audio; it is neither converted nor counted.
    const uint64_t total = frames * from.FrameBytes();

    File output = File::Create(outputPath);
    if (!output) return StepOutcome::Failed(FailReason::WriteFailed);
    // The output's length is known now, so past 4 GiB it gets an exact RF64 header.
    const std::vector<uint8_t> outHeader = EncodeSizedWavHeader(
        to.channels, header.sampleRate, uint16_t(to.bytesPerSample * 8), frames * to.FrameBytes());
    if (!output.Write(outHeader.data(), outHeader.size()))
        return StepOutcome::Failed(FailReason::WriteFailed);

    // A whole number of frames per pass; a wide frame (up to 64 bytes) gives at most 4 bytes.
    const size_t chunk =
        copy ? InputChunk(from, to) : 8192 / 4 / from.FrameBytes() * from.FrameBytes();
    std::array<uint8_t, 8192> in{};
    std::array<uint8_t, 8192> out{};
    uint64_t remaining = total;
    while (remaining > 0) {
        const size_t n = size_t(std::min<uint64_t>(remaining, chunk));
        if (source.Read(in.data(), n) != n)
            return StepOutcome::Failed(FailReason::SourceUnreadable);
        const size_t produced =
            copy
                ? ConvertFrames(in.data(), n / from.FrameBytes(), from, to, out.data())
                : ConvertWideFrames(in.data(), n / from.FrameBytes(), wide, to, dither, out.data());
        if (!output.Write(out.data(), produced))
            return StepOutcome::Failed(FailReason::WriteFailed);
        remaining -= n;
        task.progress.store(base + int32_t(double(total - remaining) / double(total) * task.span));
        if (task.cancel.load() != 0) return StepOutcome::Cancelled();
    }
    if (!output.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    return StepOutcome::Done();
}

}  // namespace

void EncWavPcmThread(ConversionTask* task) {
    Layout to{2, 2};
    if (const auto* pcm = task->Settings<WavPcmSettings>()) {
        to = {pcm->channelCount, pcm->bytesPerSample};
        if (!IsSupported(to)) {
            // An unknown layout converts nothing and touches no file.
            FailStep(task, FailReason::LayoutNotSupported, "target layout");
            return;
        }
    }
    RunEngineStep(task, [to](ConversionTask& t, int32_t base) {
        return Convert(t, base, to, t.destination);
    });
}

}  // namespace vlk
