// The engine routines, one per engine identifier, each defined in the file named after it.
//
// A note on threads: every routine runs on a worker thread with the scheduler's current task. It
// reads source, destination, engineSettings, span and (once) progress, polls cancel, writes
// progress and result, and clears running as its very last write. It never calls into the
// interface, never throws, and releases every file and plug-in it took before it clears running.
#pragma once

#include "pipeline/ConversionTask.h"

namespace vlk {

// The frame every routine shares: running is set first and cleared as the last write, the base is
// taken once, result becomes 1 only when the work succeeded and no cancel came, and nothing thrown
// leaves the worker. work is bool(ConversionTask&, int32_t base).
template <class Work>
void RunEngineStep(ConversionTask* task, Work&& work) {
    task->running.store(1);
    try {
        const int32_t base = task->progress.load();
        if (work(*task, base) && task->cancel.load() == 0) task->result.store(1);
    } catch (...) {
        // A failure is a result of 0.
    }
    task->running.store(0);
}

void EncWavPcmThread(ConversionTask* task);
void EncMp3BladeThread(ConversionTask* task);
void EncMp3LameThread(ConversionTask* task);
void EncMp3GoGoThread(ConversionTask* task);
void EncOggVorbisThread(ConversionTask* task);
void EncApeMonkeyThread(ConversionTask* task);
void DecMp3Thread(ConversionTask* task);
void DecOggVorbisThread(ConversionTask* task);
void DecApeMonkeyThread(ConversionTask* task);

}  // namespace vlk
