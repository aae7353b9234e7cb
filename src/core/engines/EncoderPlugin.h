// SPDX-License-Identifier: GPL-3.0-or-later
// What the engines over our newer encoder plug-ins (FlacEnc, OpusEnc, AacEnc) share: the whole
// step from the WAV source to the plug-in's output, its codes as step outcomes.
#pragma once

#include <memory>
#include <string>

#include "EncoderPluginInterface.h"
#include "base/PluginLibrary.h"
#include "engines/StepOutcome.h"

namespace vlk {

struct EngineDescriptor;
struct ConversionTask;

// How the engine hands the audio over.
struct PluginFeed {
    const char* plugin;         // the library's base name
    bool floatSamples = false;  // floats in [-1, 1) instead of integers of the source's width
    // Rates the format holds (ascending, 0-ended); another is resampled to outputRate. Null:
    // every rate is handed over as it is.
    const uint32_t* rates = nullptr;
    uint32_t outputRate = 0;
};

// Runs the step: opens the source as engine takes it, the plug-in on the held output, and
// feeds it the audio, with progress, cancel and the plug-in's codes as outcomes.
StepOutcome EncodeThroughPlugin(ConversionTask& task, int32_t base, const EngineDescriptor& engine,
                                const PluginFeed& feed, const VLKENC_OPTIONS& options);

}  // namespace vlk
