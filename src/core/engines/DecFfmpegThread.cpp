// SPDX-License-Identifier: GPL-3.0-or-later
// DecFfmpegThread: any source FFmpeg reads to PCM WAV in the next step's layout (16-bit stereo
// when it names none) through the FFmpegDec plug-in, which hands over the source's own channels.
#include <string>
#include <vector>

#include "FFmpegDecInterface.h"
#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmWriter.h"

namespace vlk {
namespace {

constexpr int32_t kChunkFrames = 4096;

struct FfmpegDecApi {
    FFDEC_OPEN open;
    FFDEC_GET_FORMAT format;
    FFDEC_READ read;
    FFDEC_PROGRESS progress;
    FFDEC_CLOSE close;

    bool Resolve(const PluginLibrary& lib) {
        return lib.Resolve("ffdecOpen", open) && lib.Resolve("ffdecFormat", format) &&
               lib.Resolve("ffdecRead", read) && lib.Resolve("ffdecProgress", progress) &&
               lib.Resolve("ffdecClose", close);
    }
};

// What a plug-in code means for the user, for the codes that end a step.
StepOutcome PluginCodeFailure(int32_t code) {
    switch (code) {
        case FFDEC_ERR_OPEN:
            return StepOutcome::Failed(FailReason::SourceUnreadable);
        case FFDEC_ERR_FORMAT:
            return StepOutcome::Failed(FailReason::NotThisFormat);
        case FFDEC_ERR_NO_AUDIO:
            return StepOutcome::Failed(FailReason::NoAudio);
        case FFDEC_ERR_MEMORY:
            return StepOutcome::Failed(FailReason::CodecError, "out of memory");
        case FFDEC_ERR_CODEC:
            return StepOutcome::Failed(FailReason::CodecError, "the audio does not decode");
        default:
            return StepOutcome::Failed(FailReason::CodecError, "code " + std::to_string(code));
    }
}

// A stop request ends the opening of a file FFmpeg takes long over, not only the decoding.
int32_t StopRequested(void* opaque) {
    return static_cast<const ConversionTask*>(opaque)->cancel.load() != 0 ? 1 : 0;
}

StepOutcome Decode(ConversionTask& task, int32_t base) {
    File::OpenError why{};
    File in = File::OpenRead(task.source, &why);
    if (!in) return SourceOpenFailure(why);
    // The plug-in reads the file by its path; our own open only refused what is not a file.
    in.Close();

    PluginLibrary lib("FFmpegDec");
    FfmpegDecApi api{};
    if (!lib.IsLoaded() || !api.Resolve(lib)) return PluginFailure(lib);

    FFDEC_INFO info{};
    FFDEC_STREAM* raw = nullptr;
    if (const int32_t code = api.open(task.source.c_str(), &info, &StopRequested, &task, &raw);
        code != FFDEC_OK)
        return PluginCodeFailure(code);
    struct Closer {
        const FfmpegDecApi& api;
        FFDEC_STREAM* stream;
        ~Closer() { api.close(stream); }
    } closer{api, raw};

    FFDEC_FORMAT format{};
    if (const int32_t code = api.format(raw, &format); code != FFDEC_OK)
        return PluginCodeFailure(code);

    File out = CreateStepDestination(task);
    if (!out) return StepOutcome::Failed(FailReason::WriteFailed);
    // The writer mixes the source's channels down and reduces its samples to the layout, the same
    // way for every source.
    PcmWriter writer(out, StepLayout(task).value_or(WavPcmSettings{2, 2}));
    writer.MeasureFor(task);
    if (format.channels < 1 || format.channels > 8 ||
        !writer.SetFormat({uint16_t(format.channels), unsigned(format.bytesPerSample),
                           format.isFloat != 0, uint32_t(format.sampleRate), format.channelMask}))
        return StepOutcome::Failed(FailReason::LayoutNotSupported);
    if (!writer.BeginUnknown()) return StepOutcome::Failed(FailReason::WriteFailed);

    const size_t frameBytes = size_t(format.channels) * size_t(format.bytesPerSample);
    std::vector<uint8_t> frames(size_t(kChunkFrames) * frameBytes);
    for (;;) {
        if (task.cancel.load() != 0) return StepOutcome::Cancelled();
        int32_t got = 0;
        const int32_t code = api.read(raw, frames.data(), kChunkFrames, &got);
        if (code == FFDEC_END) break;
        if (code != FFDEC_OK) return PluginCodeFailure(code);
        // The plug-in's samples are in the machine's byte order; the writer takes little-endian.
        if (got > 0 && !writer.WriteNative(frames.data(), size_t(got)))
            return StepOutcome::Failed(FailReason::WriteFailed);
        task.progress.store(base + int32_t(api.progress(raw) * task.span));
    }
    if (writer.FramesIn() == 0) return StepOutcome::Failed(FailReason::NoAudio);
    if (!writer.Finish() || !out.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    return StepOutcome::Done();
}

}  // namespace

void DecFfmpegThread(ConversionTask* task) {
    if (FailUnknownLayout(task)) return;
    RunEngineStep(task, [](ConversionTask& t, int32_t base) { return Decode(t, base); });
}

const EngineDescriptor kDecFfmpegEngine{
    .id = engine_ids::kDecFfmpeg,
    .routine = &DecFfmpegThread,
    .readsPipe = false,
    .writesPipe = true,
    .maxAtOnce = 0,
    .layouts = {},
};

}  // namespace vlk
