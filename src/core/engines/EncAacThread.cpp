// SPDX-License-Identifier: GPL-3.0-or-later
// EncAacThread: encodes PCM WAV (8, 16 or 24 bits, 1 to 8 channels) into AAC-LC in an MP4 file
// (.m4a) through the AacEnc plug-in. Rates AAC has no table for are resampled to 48 kHz first.
#include "engines/EncoderPlugin.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

constexpr uint32_t kAacRates[] = {8000,  11025, 12000, 16000, 22050, 24000, 32000,
                                  44100, 48000, 64000, 88200, 96000, 0};

StepOutcome Encode(ConversionTask& task, int32_t base) {
    const AacSettings settings =
        task.Settings<AacSettings>() ? *task.Settings<AacSettings>() : AacSettings{};
    VLKENC_OPTIONS options{};
    options.bitrate = settings.bitrate;
    return EncodeThroughPlugin(task, base, kEncAacEngine, {"AacEnc", true, kAacRates, 48000},
                               options);
}

}  // namespace

void EncAacThread(ConversionTask* task) {
    RunEngineStep(task, &Encode);
}

// It reads its audio in one pass; the muxer writes the file itself and rewrites its front at the
// end, so its output is a file.
const EngineDescriptor kEncAacEngine{
    .id = engine_ids::kEncAac,
    .routine = &EncAacThread,
    .readsPipe = true,
    .writesPipe = false,
    .maxAtOnce = 0,
    .layouts = {kWidth8 | kWidth16 | kWidth24, 8},
};

}  // namespace vlk
