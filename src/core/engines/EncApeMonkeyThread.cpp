// SPDX-License-Identifier: GPL-3.0-or-later
// EncApeMonkeyThread: compresses PCM WAV into a Monkey's Audio file through the MACDll plug-in.
#include <algorithm>
#include <array>
#include <memory>

#include "MonkeysAudioInterface.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmFrames.h"
#include "engines/WavHeader.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

struct Compressor {
    mac::proc_APECompress_Create create = nullptr;
    mac::proc_APECompress_Destroy destroy = nullptr;
    mac::proc_APECompress_Start start = nullptr;
    mac::proc_APECompress_AddData addData = nullptr;
    mac::proc_APECompress_Finish finish = nullptr;

    bool Resolve(const PluginLibrary& lib) {
        return lib.Resolve("c_APECompress_Create", create) &&
               lib.Resolve("c_APECompress_Destroy", destroy) &&
               lib.Resolve("c_APECompress_Start", start) &&
               lib.Resolve("c_APECompress_AddData", addData) &&
               lib.Resolve("c_APECompress_Finish", finish);
    }
};

// The library is handed the audio in calls of this size; reads from the file are larger so the
// file is not read a kilobyte at a time.
constexpr size_t kBytesPerCall = 1024;
constexpr size_t kReadSize = 64 * kBytesPerCall;

StepOutcome Encode(ConversionTask& task, int32_t base) {
    EncoderSource opened;
    if (auto failure = OpenEncoderSource(task, kEncApeMonkeyEngine, opened)) return *failure;
    File& source = opened.in;
    const WavAudio& header = opened.wav;
    PluginLibrary library("MACDll");
    Compressor api;
    if (!library.IsLoaded() || !api.Resolve(library)) return PluginFailure(library);
    const uint64_t total = header.dataLength;

    mac::WAVEFORMATEX format{};
    format.wFormatTag = mac::kWaveFormatPcm;
    format.nChannels = header.channels;
    format.nSamplesPerSec = header.sampleRate;
    format.nBlockAlign = uint16_t(header.bitsPerSample / 8 * header.channels);
    format.nAvgBytesPerSec = format.nBlockAlign * header.sampleRate;
    format.wBitsPerSample = header.bitsPerSample;
    format.cbSize = 0;

    int error = 0;
    auto destroy = [&api](void* h) { api.destroy(h); };
    std::unique_ptr<void, decltype(destroy)> handle(api.create(&error), destroy);
    if (!handle) return StepOutcome::Failed(FailReason::CodecError, "cannot create the encoder");
    const auto* settings = task.Settings<ApeMonkeySettings>();
    const int level = settings ? settings->compressionLevel : mac::MAC_COMPRESSION_LEVEL_NORMAL;
    // A pipe's length is known only at its end; the library then sizes the file at its finish.
    const int64_t size =
        total == riff::kLengthToEnd ? mac::MAX_AUDIO_BYTES_UNKNOWN : int64_t(total);
    if (api.start(handle.get(), task.destination.c_str(), &format, size, level, nullptr,
                  mac::CREATE_WAV_HEADER_ON_DECOMPRESSION) != 0) {
        // The layout was checked above: what is left to refuse is the output file.
        return StepOutcome::Failed(FailReason::WriteFailed, "cannot create the output");
    }

    std::vector<uint8_t> buffer(kReadSize);
    AudioChunks chunks(source, total);
    LoudnessMeter meter;
    if (!chunks.TakeLevel(task, meter, header, header.channels))
        return StepOutcome::Failed(FailReason::SourceUnreadable);
    while (const size_t read = chunks.Next(buffer)) {
        for (size_t offset = 0; offset < read; offset += kBytesPerCall) {
            const size_t n = std::min(kBytesPerCall, read - offset);
            if (api.addData(handle.get(), buffer.data() + offset, int(n)) != 0) {
                return StepOutcome::Failed(FailReason::WriteFailed);
            }
            if (task.cancel.load() != 0) {
                // A stopped encode still leaves a valid, shorter file behind.
                api.finish(handle.get(), nullptr, 0, 0);
                return StepOutcome::Cancelled();
            }
        }
        chunks.ShowProgress(task, base);
    }
    if (!chunks.Complete()) return StepOutcome::Failed(FailReason::SourceUnreadable);
    if (api.finish(handle.get(), nullptr, 0, 0) != 0)
        return StepOutcome::Failed(FailReason::WriteFailed);
    task.KeepLoudness(meter);
    return StepOutcome::Done();
}

}  // namespace

void EncApeMonkeyThread(ConversionTask* task) {
    RunEngineStep(task, &Encode);
}

// The library takes the output's name and writes the file itself.
const EngineDescriptor kEncApeMonkeyEngine{
    .id = engine_ids::kEncApeMonkey,
    .routine = &EncApeMonkeyThread,
    .readsPipe = true,
    .writesPipe = false,
    .maxAtOnce = 0,
    .layouts = {kWidth8 | kWidth16 | kWidth24, 2},
};

}  // namespace vlk
