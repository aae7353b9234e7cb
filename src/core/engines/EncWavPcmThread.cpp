// SPDX-License-Identifier: GPL-3.0-or-later
// EncWavPcmThread: rewrites PCM WAV into mono or stereo, 8 or 16 bits, at the same sample rate.
// 8- and 16-bit mono or stereo sources are copied sample by sample; every other PCM WAV (24- and
// 32-bit integer, 32- and 64-bit float, up to 8 channels) is mixed down and reduced with dither.
// The conversion itself is the PcmWriter's, which the decoders share.
#include <vector>

#include "engines/Engines.h"
#include "engines/PcmFrames.h"
#include "engines/PcmWriter.h"
#include "engines/WavHeader.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

// Source bytes per pass, rounded down to whole frames.
constexpr size_t kReadBlock = 65536;

// The whole step, inside the frame every routine shares.
StepOutcome Convert(ConversionTask& task, int32_t base, const WavPcmSettings& to) {
    File::OpenError why{};
    File source = File::OpenRead(task.source, &why);
    if (!source) return SourceOpenFailure(why);
    const std::optional<WavAudio> wav = ReadAnyPcmWavAudio(source);
    if (!wav) return StepOutcome::Failed(FailReason::NotThisFormat);
    const WavAudio& header = *wav;
    const PcmFormat from{header.channels, unsigned(header.bitsPerSample / 8),
                         header.sampleFormat == riff::kFloatPcm, header.sampleRate,
                         header.channelMask};
    if (!PcmStepTakesLayout(header)) return StepOutcome::Failed(FailReason::LayoutNotSupported);

    const uint64_t frames = header.dataLength / from.FrameBytes();
    // A trailing partial frame is not audio; it is neither converted nor counted.
    const uint64_t total = frames * from.FrameBytes();

    File output = CreateStepDestination(task);
    if (!output) return StepOutcome::Failed(FailReason::WriteFailed);
    PcmWriter writer(output, to);
    writer.MeasureFor(task);
    // The output's length is known now, so past 4 GiB it gets an exact RF64 header.
    if (!writer.BeginKnown(from, frames)) return StepOutcome::Failed(FailReason::WriteFailed);

    std::vector<uint8_t> in(kReadBlock / from.FrameBytes() * from.FrameBytes());
    AudioChunks chunks(source, total);
    while (const size_t n = chunks.Next(in)) {
        if (!writer.Write(in.data(), n)) return StepOutcome::Failed(FailReason::WriteFailed);
        chunks.ShowProgress(task, base);
        if (task.cancel.load() != 0) return StepOutcome::Cancelled();
    }
    if (!chunks.Complete()) return StepOutcome::Failed(FailReason::SourceUnreadable);
    if (!writer.Finish() || !output.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    return StepOutcome::Done(writer.LossText());
}

}  // namespace

void EncWavPcmThread(ConversionTask* task) {
    if (FailUnknownLayout(task)) return;
    const WavPcmSettings to = StepLayout(*task).value_or(WavPcmSettings{2, 2});
    RunEngineStep(task, [to](ConversionTask& t, int32_t base) { return Convert(t, base, to); });
}

// Its source is a listed WAV file, never a pipe; it writes through PcmWriter. Float samples are
// taken too (PcmStepTakesLayout).
const EngineDescriptor kEncWavPcmEngine{
    .id = engine_ids::kEncWavPcm,
    .routine = &EncWavPcmThread,
    .readsPipe = false,
    .writesPipe = true,
    .maxAtOnce = 0,
    .layouts = {kWidth8 | kWidth16 | kWidth24 | kWidth32, 8},
};

}  // namespace vlk
