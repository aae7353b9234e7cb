// The engine routines, one per engine identifier, each defined in the file named after it.
//
// A note on threads: every routine runs on a worker thread with the scheduler's current task. It
// reads source, destination, engineSettings, span and (once) progress, polls cancel, writes
// progress and result, and clears running as its very last write. It never calls into the
// interface, never throws, and releases every file and plug-in it took before it clears running.
#pragma once

#include "pipeline/ConversionTask.h"

namespace vlk {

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
