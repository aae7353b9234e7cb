// SPDX-License-Identifier: GPL-3.0-or-later
// The engine routines: what each engine declares about itself, the list built from those
// declarations, the frame every routine runs in, and what their openings share. Every routine
// runs on a worker thread as the note on threads in ConversionTask.h says.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string_view>

#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/ConversionTask.h"
#include "engines/WavHeader.h"

namespace vlk {

// The PCM WAV layouts an engine reads. A decoder reads its own format and declares none.
struct PcmLayouts {
    uint8_t widths = 0;       // integer sample widths: bit n stands for 8·(n + 1) bits
    uint8_t maxChannels = 0;  // 1 to this many channels
    bool Takes(const WavAudio& wav) const {
        const unsigned bytes = wav.bitsPerSample / 8u;
        return wav.bitsPerSample % 8 == 0 && bytes >= 1 && bytes <= 8 &&
               (widths & (1u << (bytes - 1))) != 0 && wav.channels >= 1 &&
               wav.channels <= maxChannels;
    }
};
constexpr uint8_t kWidth8 = 1, kWidth16 = 2, kWidth24 = 4, kWidth32 = 8;

// What an engine is, declared once in the file of its routine.
struct EngineDescriptor {
    std::string_view id;  // as the planner and the target rows name it
    EngineRoutine routine;
    bool readsPipe;   // reads its audio in one pass from the start, so a pipe can feed it
    bool writesPipe;  // writes its output in one pass, so it can feed a pipe
    // How many steps of this engine may hold a turn (EngineTurn) at once; 0: no limit. The
    // routine takes its turn around the part that must not overlap with another step's.
    int maxAtOnce;
    PcmLayouts layouts;
};

extern const EngineDescriptor kEncWavPcmEngine;
extern const EngineDescriptor kEncMp3BladeEngine;
extern const EngineDescriptor kEncMp3LameEngine;
extern const EngineDescriptor kEncMp3GoGoEngine;
extern const EngineDescriptor kEncOggVorbisEngine;
extern const EngineDescriptor kEncApeMonkeyEngine;
extern const EngineDescriptor kEncFlacEngine;
extern const EngineDescriptor kEncOpusEngine;
extern const EngineDescriptor kEncAacEngine;
extern const EngineDescriptor kDecMp3Engine;
extern const EngineDescriptor kDecOggVorbisEngine;
extern const EngineDescriptor kDecApeMonkeyEngine;
extern const EngineDescriptor kDecFfmpegEngine;
extern const EngineDescriptor kCopyFileEngine;

// Every engine, once.
std::span<const EngineDescriptor* const> AllEngines();
// The engine of an identifier (exact, case-sensitive match), or null when there is none.
const EngineDescriptor* FindEngine(std::string_view engineId);
// Its routine, or null.
EngineRoutine FindEngineRoutine(std::string_view engineId);
// Whether the step of writerId may hand its output straight to a step of readerId through a pipe.
bool StepsCanStream(std::string_view writerId, std::string_view readerId);
// A turn at an engine that limits how many of its steps run a part at once, held until the object
// goes. A step that finds the engine at its limit waits, without polling, until a turn is free or
// its step is cancelled through CancelStep; the turn is then empty. An engine without a limit
// never waits.
class EngineTurn {
  public:
    EngineTurn(const EngineDescriptor& engine, const StepSignals& step);
    ~EngineTurn();
    EngineTurn(const EngineTurn&) = delete;
    EngineTurn& operator=(const EngineTurn&) = delete;
    explicit operator bool() const { return held_; }

    struct Gate;  // the engine's count of turns held, and where waiting steps wait

  private:
    Gate* gate_ = nullptr;
    bool held_ = false;
};

// Cancels a step, waking it when it waits for a turn.
void CancelStep(StepSignals& step);

// The frame every routine shares: the base is the plan's, a cancel that came while the work ran
// wins over its outcome, and nothing thrown leaves the worker. work is
// StepOutcome(ConversionTask&, int32_t base).
template <class Work>
void RunEngineStep(ConversionTask* task, Work&& work) {
    StepOutcome outcome;
    try {
        outcome = work(*task, task->base);
    } catch (const std::bad_alloc&) {
        outcome = StepOutcome::Failed(FailReason::CodecError, "out of memory");
    } catch (const std::exception& e) {
        outcome = StepOutcome::Failed(FailReason::CodecError, e.what());
    } catch (...) {
        outcome = StepOutcome::Failed(FailReason::CodecError);
    }
    if (task->cancel.load() != 0) outcome = StepOutcome::Cancelled();
    task->outcome = std::move(outcome);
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

// An encoder's source, open at its first byte of audio.
struct EncoderSource {
    File in;
    WavAudio wav{};
};
// The opening every encoder shares: opens the step's source, finds the audio of its integer PCM
// WAV and checks its layout against what the engine takes. Returns the failure when one of them
// fails.
std::optional<StepOutcome> OpenEncoderSource(const ConversionTask& task,
                                             const EngineDescriptor& engine, EncoderSource& source);

void EncWavPcmThread(ConversionTask* task);
void EncMp3BladeThread(ConversionTask* task);
void EncMp3LameThread(ConversionTask* task);
void EncMp3GoGoThread(ConversionTask* task);
void EncOggVorbisThread(ConversionTask* task);
void EncApeMonkeyThread(ConversionTask* task);
void EncFlacThread(ConversionTask* task);
void EncOpusThread(ConversionTask* task);
void EncAacThread(ConversionTask* task);
void DecMp3Thread(ConversionTask* task);
void DecOggVorbisThread(ConversionTask* task);
void DecApeMonkeyThread(ConversionTask* task);
void DecFfmpegThread(ConversionTask* task);
void CopyFileThread(ConversionTask* task);

}  // namespace vlk
