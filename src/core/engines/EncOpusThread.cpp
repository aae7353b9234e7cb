// SPDX-License-Identifier: GPL-3.0-or-later
// EncOpusThread: encodes PCM WAV (8, 16 or 24 bits, 1 to 8 channels) into Ogg Opus through the
// OpusEnc plug-in. Opus runs at 48 kHz: other rates are resampled first (libsoxr), so the decoded
// length is the source's duration at 48 kHz.
#include "engines/EncoderPlugin.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

constexpr uint32_t kOpusRates[] = {48000, 0};

StepOutcome Encode(ConversionTask& task, int32_t base) {
    const OpusSettings settings =
        task.Settings<OpusSettings>() ? *task.Settings<OpusSettings>() : OpusSettings{};
    VLKENC_OPTIONS options{};
    options.bitrate = settings.bitrate;
    switch (settings.mode) {
        case OpusSettings::Mode::Vbr:
            options.bitrateMode = VLKENC_VBR;
            break;
        case OpusSettings::Mode::ConstrainedVbr:
            options.bitrateMode = VLKENC_CONSTRAINED_VBR;
            break;
        case OpusSettings::Mode::Cbr:
            options.bitrateMode = VLKENC_CBR;
            break;
    }
    options.complexity = settings.complexity;
    options.application = settings.voip ? VLKENC_VOIP : VLKENC_AUDIO;
    return EncodeThroughPlugin(task, base, kEncOpusEngine, {"OpusEnc", true, kOpusRates, 48000},
                               options);
}

}  // namespace

void EncOpusThread(ConversionTask* task) {
    RunEngineStep(task, &Encode);
}

// It reads its audio in one pass and writes Ogg pages in order: a pipe may feed it.
const EngineDescriptor kEncOpusEngine{
    .id = engine_ids::kEncOpus,
    .routine = &EncOpusThread,
    .readsPipe = true,
    .writesPipe = false,
    .maxAtOnce = 0,
    .layouts = {kWidth8 | kWidth16 | kWidth24, 8},
};

}  // namespace vlk
