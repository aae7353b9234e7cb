// DecFfmpegThread: any source FFmpeg reads to 16-bit stereo PCM WAV through the FFmpegDec plug-in.
#include <array>
#include <string>

#include "ByteOrder.h"
#include "FFmpegDecInterface.h"
#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/WavHeader.h"

namespace vlk {
namespace {

constexpr int32_t kChunkFrames = 4096;

struct FfmpegDecApi {
    FFDEC_OPEN open;
    FFDEC_READ read;
    FFDEC_PROGRESS progress;
    FFDEC_CLOSE close;

    bool Resolve(const PluginLibrary& lib) {
        return lib.Resolve("ffdecOpen", open) && lib.Resolve("ffdecRead", read) &&
               lib.Resolve("ffdecProgress", progress) && lib.Resolve("ffdecClose", close);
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

// The one place decoded frames reach the intermediate file.
bool WriteFrames(File& out, const int16_t* frames, int32_t count, uint64_t& pcmBytes) {
    std::array<uint8_t, size_t(kChunkFrames) * 4> bytes;
    for (int32_t i = 0; i < count * 2; ++i) StoreLe16(&bytes[2 * size_t(i)], uint16_t(frames[i]));
    const size_t size = size_t(count) * 4;
    if (!out.Write(bytes.data(), size)) return false;
    pcmBytes += size;
    return true;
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
    if (const int32_t code = api.open(task.source.c_str(), &info, &raw); code != FFDEC_OK)
        return PluginCodeFailure(code);
    struct Closer {
        const FfmpegDecApi& api;
        FFDEC_STREAM* stream;
        ~Closer() { api.close(stream); }
    } closer{api, raw};

    File out = File::Create(task.destination);
    if (!out) return StepOutcome::Failed(FailReason::WriteFailed);
    const std::array<uint8_t, kWavHeaderSize> placeholder{};
    if (!out.Write(placeholder.data(), placeholder.size()))
        return StepOutcome::Failed(FailReason::WriteFailed);

    std::array<int16_t, size_t(kChunkFrames) * 2> frames;
    uint64_t pcmBytes = 0;
    for (;;) {
        if (task.cancel.load() != 0) return StepOutcome::Cancelled();
        int32_t got = 0;
        const int32_t code = api.read(raw, frames.data(), kChunkFrames, &got);
        if (code == FFDEC_END) break;
        if (code != FFDEC_OK) return PluginCodeFailure(code);
        if (got > 0 && !WriteFrames(out, frames.data(), got, pcmBytes))
            return StepOutcome::Failed(FailReason::WriteFailed);
        task.progress.store(base + int32_t(api.progress(raw) * task.span));
    }
    if (pcmBytes == 0) return StepOutcome::Failed(FailReason::NoAudio);
    const uint32_t rate = uint32_t(info.sampleRate);
    if (!out.Seek(0) || !WriteWavHeader(out, MakeWavHeader(2, rate, 16, pcmBytes)))
        return StepOutcome::Failed(FailReason::WriteFailed);
    if (!out.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    return StepOutcome::Done();
}

}  // namespace

void DecFfmpegThread(ConversionTask* task) {
    RunEngineStep(task, [](ConversionTask& t, int32_t base) { return Decode(t, base); });
}

}  // namespace vlk
