// One step of one file's conversion, the settings its engine gets, and the engine identifiers.
//
// A note on threads: the scheduler's current task is the only thing a worker touches. Four fields
// are shared while the worker runs and are atomics: the worker writes running, progress and
// result; the interface thread writes cancel. The worker also writes reason and detail, before it
// clears running; the owner reads them only after it has joined the worker. Every other field is
// written only while no worker runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/OutputFiles.h"
#include "engines/StepOutcome.h"
#include "settings/ConverterSettings.h"

namespace vlk {

// Each engine gets its own settings, copied when the run is planned, so a settings window that
// changes the record mid-run cannot affect it. The PCM step takes a layout; decoders take none.
using EngineSettings =
    std::variant<std::monostate, WavPcmSettings, Mp3BladeSettings, Mp3LameSettings, Mp3GoGoSettings,
                 OggVorbisSettings, ApeMonkeySettings>;

struct ConversionTask {
    int32_t fileIndex = 0;  // row of the source file in the list
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> cancel{0};
    std::atomic<int32_t> result{0};    // a StepStatus
    std::atomic<int32_t> progress{0};  // whole-file percent; holds the base before the start
    int32_t span = 0;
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
    FailReason reason = FailReason::None;
    std::string detail;  // a failure's words; for a done last step, a tag warning

    ConversionTask() = default;
    ConversionTask(const ConversionTask& other) { *this = other; }
    ConversionTask& operator=(const ConversionTask& other);

    StepStatus Status() const { return StepStatus(result.load()); }
    StepOutcome Outcome() const { return {Status(), reason, detail}; }
    // The typed settings of this step, or null when the planner gave none of that type.
    template <class T>
    const T* Settings() const {
        return std::get_if<T>(&settings);
    }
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
inline constexpr std::string_view kDecMp3 = "DECMP3";
inline constexpr std::string_view kDecOggVorbis = "DECOGGVORBIS";
inline constexpr std::string_view kDecApeMonkey = "DECAPEMONKEY";
inline constexpr std::string_view kDecFfmpeg = "DECFFMPEG";
}  // namespace engine_ids

// The planner's stand-in for a temporary file: our temporaries' own prefix.
inline constexpr std::string_view kTemporaryFileName = kTemporaryPrefix;

}  // namespace vlk
