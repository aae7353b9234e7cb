// SPDX-License-Identifier: GPL-3.0-or-later
// One step of one file's conversion: its plan, the signals it shares while it runs, and its
// outcome; the settings its engine gets, and the engine identifiers.
//
// A note on threads, for every engine routine and the scheduler: a step runs its routine on a
// worker thread of its own. While the worker runs, the step's signals are all of the task it
// shares: the owner (the scheduler, on the interface thread in the desktop program) writes cancel,
// the worker writes progress, and both are atomics. The worker reads its plan, which nobody
// changes while it runs, and writes its outcome, which the owner reads only after it has joined
// the worker; joining is what ends a step. The worker never calls into the interface, never lets
// an exception out, and releases every file and plug-in it took before its routine returns. An
// engine that limits how many of its steps run at once hands out turns (EngineTurn, Engines.h);
// a worker takes and gives back its turn itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/OutputFiles.h"
#include "engines/Loudness.h"
#include "engines/StepOutcome.h"
#include "settings/ConverterSettings.h"

namespace vlk {

// Each engine gets its own settings, copied when the run is planned, so a settings window that
// changes the record mid-run cannot affect it. The PCM step takes a layout; decoders take none.
using EngineSettings =
    std::variant<std::monostate, WavPcmSettings, Mp3BladeSettings, Mp3LameSettings, Mp3GoGoSettings,
                 OggVorbisSettings, ApeMonkeySettings, FlacSettings, OpusSettings, AacSettings>;

// What the planner decides for a step; copied freely, never shared with a running worker.
struct StepPlan {
    int32_t fileIndex = 0;  // row of the source file in the list
    int32_t base = 0;       // whole-file percent at which the step starts
    int32_t span = 0;       // whole-file percent the step covers
    EngineSettings settings;
    // A path ending in kTemporaryFileName stands for a temporary file of the run: as a
    // destination, the scheduler puts a new private file in that folder in its place; as a
    // source, the output of the file's previous step.
    std::string source;
    std::string destination;
    // A pipe end that stands in for source or destination (-1: none). A decoder and the encoder
    // after it may run at once, the decoded audio passing between them through a pipe instead of
    // a temporary file; the scheduler owns both ends and closes each when its step has ended.
    int32_t sourcePipe = -1;
    int32_t destinationPipe = -1;
    std::string engineId;
    bool lastStep = false;  // its output is committed under destination's name
    // Measure the loudness of the audio this step writes or encodes (a last step only).
    bool measureLoudness = false;
    // Bring that audio to this loudness (LUFS) before it is encoded; 0: leave it as it is. Only
    // lossy targets' steps get one, and never from a pipe: the level is read before encoding.
    double normalizeTo = 0;
    // An encoder handed one channel encodes one: the source was mono and the target keeps a
    // mono source's channels. Otherwise the settings' channel mode decides, mono doubled.
    bool keepMono = false;

    // The typed settings of this step, or null when the planner gave none of that type.
    template <class T>
    const T* Settings() const {
        return std::get_if<T>(&settings);
    }
};

// What the owner and a running worker share.
struct StepSignals {
    std::atomic<int32_t> cancel{0};
    std::atomic<int32_t> progress{0};  // whole-file percent
};

// A step as it runs: its own plan, its signals, and the outcome its routine leaves. Not copyable:
// a running worker holds its address.
struct ConversionTask : StepPlan, StepSignals {
    StepOutcome outcome;  // a done last step may carry a tag warning in its detail
    // What a step that measured found, for the tags; written by its worker like the outcome.
    std::optional<LoudnessResult> loudness;

    ConversionTask() = default;
    explicit ConversionTask(const StepPlan& plan) : StepPlan(plan) { progress.store(plan.base); }

    StepStatus Status() const { return outcome.status; }
    // Keeps what a meter measured, when it was started.
    void KeepLoudness(LoudnessMeter& meter) {
        if (meter.Started()) loudness = meter.Take();
    }
    const StepOutcome& Outcome() const { return outcome; }
};

// The engine routine signature: runs on a worker thread with the scheduler's current task.
using EngineRoutine = void (*)(ConversionTask* task);

namespace engine_ids {
inline constexpr std::string_view kEncWavPcm = "ENCWAVPCM";
inline constexpr std::string_view kEncMp3Blade = "ENCMP3BLADE";
inline constexpr std::string_view kEncMp3Lame = "ENCMP3LAME";
inline constexpr std::string_view kEncMp3GoGo = "ENCMP3GOGO";
inline constexpr std::string_view kEncOggVorbis = "ENCOGGVORBIS";
inline constexpr std::string_view kEncApeMonkey = "ENCAPEMONKEY";
inline constexpr std::string_view kEncFlac = "ENCFLAC";
inline constexpr std::string_view kEncOpus = "ENCOPUS";
inline constexpr std::string_view kEncAac = "ENCAAC";
inline constexpr std::string_view kDecMp3 = "DECMP3";
inline constexpr std::string_view kDecOggVorbis = "DECOGGVORBIS";
inline constexpr std::string_view kDecApeMonkey = "DECAPEMONKEY";
inline constexpr std::string_view kDecFfmpeg = "DECFFMPEG";
inline constexpr std::string_view kCopyFile = "COPYFILE";
}  // namespace engine_ids

// The planner's stand-in for a temporary file: our temporaries' own prefix.
inline constexpr std::string_view kTemporaryFileName = kTemporaryPrefix;

}  // namespace vlk
