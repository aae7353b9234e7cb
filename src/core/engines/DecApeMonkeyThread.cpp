// SPDX-License-Identifier: GPL-3.0-or-later
// DecApeMonkeyThread: decodes a Monkey's Audio file to PCM WAV through the MACDll plug-in.
#include <memory>
#include <string>
#include <vector>

#include "MonkeysAudioInterface.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmWriter.h"

namespace vlk {
namespace {

struct Decoder {
    mac::proc_APEDecompress_Create create = nullptr;
    mac::proc_APEDecompress_Destroy destroy = nullptr;
    mac::proc_APEDecompress_GetData getData = nullptr;
    mac::proc_APEDecompress_Seek seek = nullptr;
    mac::proc_APEDecompress_GetInfo getInfo = nullptr;
    mac::proc_GetInterfaceCompatibility compatibility = nullptr;

    bool Resolve(const PluginLibrary& lib) {
        return lib.Resolve("c_APEDecompress_Create", create) &&
               lib.Resolve("c_APEDecompress_Destroy", destroy) &&
               lib.Resolve("c_APEDecompress_GetData", getData) &&
               lib.Resolve("c_APEDecompress_Seek", seek) &&
               lib.Resolve("c_APEDecompress_GetInfo", getInfo) &&
               lib.Resolve("GetInterfaceCompatibility", compatibility);
    }
};

constexpr int64_t kBlocksPerRequest = 1024;

StepOutcome Decode(ConversionTask& task, int32_t base) {
    // The plug-in opens the source by name; a source we cannot read is told apart from one that
    // is not Monkey's Audio.
    File::OpenError why{};
    if (!File::OpenRead(task.source, &why)) return SourceOpenFailure(why);
    if (FileSize(task.source).value_or(1) == 0) return StepOutcome::Failed(FailReason::NoAudio);
    File output = CreateStepDestination(task);
    if (!output) return StepOutcome::Failed(FailReason::WriteFailed);
    // Declared before the handle so that the handle is destroyed while the library is loaded.
    PluginLibrary library("MACDll");
    Decoder api;
    if (!library.IsLoaded() || !api.Resolve(library)) return PluginFailure(library);
    if (api.compatibility(mac::kMacVersion, 1, nullptr) != 0) {
        return StepOutcome::Failed(FailReason::PluginMissing, "incompatible MACDll");
    }
    int error = 0;
    auto destroy = [&api](void* h) { api.destroy(h); };
    std::unique_ptr<void, decltype(destroy)> handle(api.create(task.source.c_str(), &error),
                                                    destroy);
    if (!handle) {
        return StepOutcome::Failed(FailReason::NotThisFormat, "code " + std::to_string(error));
    }
    // One call can decode a whole frame, up to half a minute of audio: where the plug-in offers
    // it, it watches the cancel flag itself. The handle goes before the task does.
    mac::proc_APEDecompress_SetCancelFlag setCancelFlag = nullptr;
    if (library.Resolve("c_APEDecompress_SetCancelFlag", setCancelFlag))
        setCancelFlag(handle.get(), &task.cancel);

    const int64_t blockAlign = api.getInfo(handle.get(), mac::APE_INFO_BLOCK_ALIGN, 0, 0);
    const int64_t totalBlocks = api.getInfo(handle.get(), mac::APE_DECOMPRESS_TOTAL_BLOCKS, 0, 0);
    const int64_t channels = api.getInfo(handle.get(), mac::APE_INFO_CHANNELS, 0, 0);
    const int64_t sampleRate = api.getInfo(handle.get(), mac::APE_INFO_SAMPLE_RATE, 0, 0);
    const int64_t bits = api.getInfo(handle.get(), mac::APE_INFO_BITS_PER_SAMPLE, 0, 0);
    if (blockAlign <= 0 || blockAlign > 64 || totalBlocks < 0 || channels <= 0 ||
        channels > 0xFFFF || sampleRate <= 0 || sampleRate > UINT32_MAX || bits <= 0 ||
        bits > 0xFFFF) {
        return StepOutcome::Failed(FailReason::LayoutNotSupported);
    }
    if (totalBlocks == 0) return StepOutcome::Failed(FailReason::NoAudio);
    const PcmFormat format{uint16_t(channels), unsigned(bits / 8), false, uint32_t(sampleRate)};
    PcmWriter writer(output, StepLayout(task));
    writer.MeasureFor(task);
    if (bits % 8 != 0 || int64_t(format.FrameBytes()) != blockAlign || !writer.SetFormat(format)) {
        return StepOutcome::Failed(FailReason::LayoutNotSupported);
    }
    if (!writer.BeginKnown(format, uint64_t(totalBlocks)))
        return StepOutcome::Failed(FailReason::WriteFailed);

    std::vector<char> buffer(size_t(blockAlign * kBlocksPerRequest));
    const double denominator = double(totalBlocks > 1 ? totalBlocks : 1);
    int64_t written = 0;
    for (;;) {
        int64_t retrieved = 0;
        // A damaged frame is an error, not the end of the audio.
        if (api.getData(handle.get(), buffer.data(), kBlocksPerRequest, &retrieved) != 0) {
            return StepOutcome::Failed(FailReason::CodecError, "damaged frame");
        }
        if (retrieved <= 0) break;
        if (retrieved > kBlocksPerRequest) return StepOutcome::Failed(FailReason::CodecError);
        if (!writer.Write(reinterpret_cast<const uint8_t*>(buffer.data()),
                          size_t(retrieved * blockAlign))) {
            return StepOutcome::Failed(FailReason::WriteFailed);
        }
        written += retrieved;
        task.progress.store(base + int32_t(double(written) * task.span / denominator));
        if (task.cancel.load() != 0) return StepOutcome::Cancelled();
    }
    // Fewer blocks than the file announced means the file was cut short.
    if (written != totalBlocks)
        return StepOutcome::Failed(FailReason::CodecError, "the file is cut short");
    if (!writer.Finish() || !output.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    return StepOutcome::Done(writer.LossText());
}

}  // namespace

void DecApeMonkeyThread(ConversionTask* task) {
    if (FailUnknownLayout(task)) return;
    RunEngineStep(task, &Decode);
}

const EngineDescriptor kDecApeMonkeyEngine{
    .id = engine_ids::kDecApeMonkey,
    .routine = &DecApeMonkeyThread,
    .readsPipe = false,
    .writesPipe = true,
    .maxAtOnce = 0,
    .layouts = {},
};

}  // namespace vlk
