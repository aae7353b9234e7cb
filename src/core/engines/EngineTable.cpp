// SPDX-License-Identifier: GPL-3.0-or-later
// The engine list, what is derived from the engines' declarations (lookup, stream rule, turns),
// the shared way a step that cannot start ends, and the encoders' shared opening.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>

#include "engines/Engines.h"
#include "engines/PcmWriter.h"

namespace vlk {
namespace {

constexpr std::array<const EngineDescriptor*, 14> kEngines{{
    &kEncWavPcmEngine,
    &kEncMp3BladeEngine,
    &kEncMp3LameEngine,
    &kEncMp3GoGoEngine,
    &kEncOggVorbisEngine,
    &kEncApeMonkeyEngine,
    &kEncFlacEngine,
    &kEncOpusEngine,
    &kEncAacEngine,
    &kDecOggVorbisEngine,
    &kDecApeMonkeyEngine,
    &kDecMp3Engine,
    &kDecFfmpegEngine,
    &kCopyFileEngine,
}};

}  // namespace

// One per engine, whether it limits its steps or not, so that a turn never looks anything up
// under a lock.
struct EngineTurn::Gate {
    std::mutex mutex;
    std::condition_variable freed;
    int holders = 0;
};

namespace {

std::array<EngineTurn::Gate, kEngines.size()>& Gates() {
    static std::array<EngineTurn::Gate, kEngines.size()> gates;
    return gates;
}

}  // namespace

std::span<const EngineDescriptor* const> AllEngines() {
    return kEngines;
}

const EngineDescriptor* FindEngine(std::string_view engineId) {
    for (const EngineDescriptor* engine : kEngines) {
        if (engine->id == engineId) return engine;
    }
    return nullptr;
}

EngineRoutine FindEngineRoutine(std::string_view engineId) {
    const EngineDescriptor* engine = FindEngine(engineId);
    return engine ? engine->routine : nullptr;
}

bool StepsCanStream(std::string_view writerId, std::string_view readerId) {
    const EngineDescriptor* writer = FindEngine(writerId);
    const EngineDescriptor* reader = FindEngine(readerId);
    return writer && reader && writer->writesPipe && reader->readsPipe;
}

EngineTurn::EngineTurn(const EngineDescriptor& engine, const StepSignals& step) {
    if (engine.maxAtOnce <= 0) {
        held_ = true;
        return;
    }
    const auto* const* it = std::find(kEngines.begin(), kEngines.end(), &engine);
    if (it == kEngines.end()) return;
    Gate& gate = Gates()[size_t(it - kEngines.begin())];
    std::unique_lock lock(gate.mutex);
    gate.freed.wait(lock,
                    [&] { return gate.holders < engine.maxAtOnce || step.cancel.load() != 0; });
    if (step.cancel.load() != 0) return;
    ++gate.holders;
    gate_ = &gate;
    held_ = true;
}

EngineTurn::~EngineTurn() {
    if (!gate_) return;
    {
        std::lock_guard lock(gate_->mutex);
        --gate_->holders;
    }
    gate_->freed.notify_all();
}

void CancelStep(StepSignals& step) {
    step.cancel.store(1);
    // Under each gate's lock, so that a step between its look at cancel and its wait still
    // hears it.
    for (EngineTurn::Gate& gate : Gates()) {
        std::lock_guard lock(gate.mutex);
        gate.freed.notify_all();
    }
}

void FailStep(ConversionTask* task, FailReason reason, std::string detail) {
    task->outcome = StepOutcome::Failed(reason, std::move(detail));
}

bool FailUnknownLayout(ConversionTask* task) {
    const std::optional<WavPcmSettings> layout = StepLayout(*task);
    if (!layout || IsPcmLayout(*layout)) return false;
    FailStep(task, FailReason::LayoutNotSupported, "target layout");
    return true;
}

File OpenStepSource(const ConversionTask& task, File::OpenError* error) {
    if (task.sourcePipe < 0) return File::OpenRead(task.source, error);
    File in = File::Duplicate(task.sourcePipe);
    if (!in && error) {
        *error = IsResourceError(errno) ? File::OpenError::Resources : File::OpenError::System;
    }
    return in;
}

File CreateStepDestination(const ConversionTask& task) {
    return task.destinationPipe < 0 ? File::Create(task.destination)
                                    : File::Duplicate(task.destinationPipe);
}

std::optional<StepOutcome> OpenEncoderSource(const ConversionTask& task,
                                             const EngineDescriptor& engine,
                                             EncoderSource& source) {
    File::OpenError why{};
    source.in = OpenStepSource(task, &why);
    if (!source.in) return SourceOpenFailure(why);
    const std::optional<WavAudio> wav = ReadWavAudio(source.in);
    if (!wav) return StepOutcome::Failed(FailReason::NotThisFormat);
    if (!engine.layouts.Takes(*wav)) {
        // Said in full, so that a "same as source" choice the format cannot hold (six channels
        // into Monkey's Audio) is refused with its reason.
        return StepOutcome::Failed(FailReason::LayoutNotSupported,
                                   std::to_string(wav->channels) + " channels of " +
                                       std::to_string(wav->bitsPerSample) +
                                       " bits; this format holds 1 to " +
                                       std::to_string(engine.layouts.maxChannels) + " channels");
    }
    source.wav = *wav;
    return std::nullopt;
}

}  // namespace vlk
