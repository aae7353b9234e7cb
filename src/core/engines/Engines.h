// The engine routines, one per engine identifier, each defined in the file named after it, the
// frame they share and the table that finds them.
//
// A note on threads: every routine runs on a worker thread with the scheduler's current task. It
// reads source, destination, settings, span and (once) progress, polls cancel, writes progress,
// result, reason and detail, and clears running as its very last write. It never calls into the
// interface, never throws, and releases every file and plug-in it took before it clears running.
#pragma once

#include <exception>
#include <new>

#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/ConversionTask.h"

namespace vlk {

// The frame every routine shares: running is set first and cleared as the last write, the base is
// taken once, a cancel that came while the work ran wins over its outcome, and nothing thrown
// leaves the worker. work is StepOutcome(ConversionTask&, int32_t base).
template <class Work>
void RunEngineStep(ConversionTask* task, Work&& work) {
    task->running.store(1);
    StepOutcome outcome;
    try {
        const int32_t base = task->progress.load();
        outcome = work(*task, base);
    } catch (const std::bad_alloc&) {
        outcome = StepOutcome::Failed(FailReason::CodecError, "out of memory");
    } catch (const std::exception& e) {
        outcome = StepOutcome::Failed(FailReason::CodecError, e.what());
    } catch (...) {
        outcome = StepOutcome::Failed(FailReason::CodecError);
    }
    if (task->cancel.load() != 0) outcome = StepOutcome::Cancelled();
    task->reason = outcome.reason;
    task->detail = std::move(outcome.detail);
    task->result.store(int32_t(outcome.status));
    task->running.store(0);
}

// The failure of a plug-in that did not load or lacks an entry point, with the loader's words.
inline StepOutcome PluginFailure(const PluginLibrary& library) {
    return StepOutcome::Failed(FailReason::PluginMissing, library.Error());
}

// The failure of a source File::OpenRead refused.
inline StepOutcome SourceOpenFailure(File::OpenError error) {
    if (error == File::OpenError::Resources) {
        return StepOutcome::Failed(FailReason::OutOfResources, "too many open files");
    }
    return StepOutcome::Failed(FailReason::SourceUnreadable,
                               error == File::OpenError::NotRegular ? "not a regular file" : "");
}

// Ends a step that could not start (its settings are unusable) without touching any file.
void FailStep(ConversionTask* task, FailReason reason, std::string detail = {});
// For the engines that write PCM WAV: fails the step, touching no file, when its settings name a
// layout no step writes (mono or stereo, 8 or 16 bits). Returns whether it did.
bool FailUnknownLayout(ConversionTask* task);

// A step's source and destination: the file its path names, or the pipe end it was handed.
File OpenStepSource(const ConversionTask& task, File::OpenError* error = nullptr);
File CreateStepDestination(const ConversionTask& task);
// Whether the step of writerId may hand its output straight to a step of readerId through a pipe.
bool StepsCanStream(std::string_view writerId, std::string_view readerId);

void EncWavPcmThread(ConversionTask* task);
void EncMp3BladeThread(ConversionTask* task);
void EncMp3LameThread(ConversionTask* task);
void EncMp3GoGoThread(ConversionTask* task);
void EncOggVorbisThread(ConversionTask* task);
void EncApeMonkeyThread(ConversionTask* task);
void DecMp3Thread(ConversionTask* task);
void DecOggVorbisThread(ConversionTask* task);
void DecApeMonkeyThread(ConversionTask* task);
void DecFfmpegThread(ConversionTask* task);

// The routine of an identifier (exact, case-sensitive match), or null when there is none.
EngineRoutine FindEngineRoutine(std::string_view engineId);

}  // namespace vlk
