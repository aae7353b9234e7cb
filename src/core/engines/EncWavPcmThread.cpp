// EncWavPcmThread: rewrites PCM WAV into mono or stereo, 8 or 16 bits, at the same sample rate.
#include <array>
#include <cstring>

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

// Everything the routine does before it clears running.
StepOutcome Convert(ConversionTask& task, int32_t base, Layout to, const std::string& outputPath) {
    File::OpenError why{};
    File source = File::OpenRead(task.source, &why);
    if (!source) return SourceOpenFailure(why);
    const std::optional<WavAudio> wav = ReadWavAudio(source);
    if (!wav) return StepOutcome::Failed(FailReason::NotThisFormat);
    const WavAudio& header = *wav;
    const Layout from{header.channels, uint16_t(header.bitsPerSample / 8)};
    if (!IsSupported(from) || header.bitsPerSample % 8 != 0) {
        return StepOutcome::Failed(FailReason::LayoutNotSupported);
    }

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

    const size_t chunk = InputChunk(from, to);
    std::array<uint8_t, 8192> in{};
    std::array<uint8_t, 8192> out{};
    uint64_t remaining = total;
    while (remaining > 0) {
        const size_t n = size_t(std::min<uint64_t>(remaining, chunk));
        if (source.Read(in.data(), n) != n)
            return StepOutcome::Failed(FailReason::SourceUnreadable);
        const size_t produced =
            ConvertFrames(in.data(), n / from.FrameBytes(), from, to, out.data());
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
