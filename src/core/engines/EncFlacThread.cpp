// SPDX-License-Identifier: GPL-3.0-or-later
// EncFlacThread: compresses PCM WAV (8, 16 or 24 bits, 1 to 8 channels) into FLAC through the
// FlacEnc plug-in, which writes into the step's held output.
#include "engines/EncoderPlugin.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

StepOutcome Encode(ConversionTask& task, int32_t base) {
    const FlacSettings settings =
        task.Settings<FlacSettings>() ? *task.Settings<FlacSettings>() : FlacSettings{};
    VLKENC_OPTIONS options{};
    options.level = settings.level;
    options.verify = settings.verify ? 1 : 0;
    return EncodeThroughPlugin(task, base, kEncFlacEngine, {"FlacEnc"}, options);
}

}  // namespace

void EncFlacThread(ConversionTask* task) {
    RunEngineStep(task, &Encode);
}

// Its source is a file: the length known up front gives the seek table its points, and the
// output is seeked back into for STREAMINFO.
const EngineDescriptor kEncFlacEngine{
    .id = engine_ids::kEncFlac,
    .routine = &EncFlacThread,
    .readsPipe = false,
    .writesPipe = false,
    .maxAtOnce = 0,
    .layouts = {kWidth8 | kWidth16 | kWidth24, 8},
};

}  // namespace vlk
