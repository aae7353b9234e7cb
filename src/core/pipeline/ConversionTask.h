// One step of one file's conversion, the engine identifiers and the target formats.
//
// A note on threads: the scheduler's current task is the only thing a worker touches. The worker
// writes running, progress and result; the interface thread writes cancel. Every other field is
// written only while no worker runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vlk {

struct ConversionTask {
    int32_t fileIndex = 0;  // row of the source file in the list
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> cancel{0};
    std::atomic<int32_t> result{0};
    std::atomic<int32_t> progress{0};  // whole-file percent; holds the base before the start
    int32_t span = 0;
    const void* engineSettings = nullptr;  // sub-record of the live settings, or null
    std::string source;
    std::string destination;  // empty: in place
    std::string engineId;

    ConversionTask() = default;
    ConversionTask(const ConversionTask& other) { *this = other; }
    ConversionTask& operator=(const ConversionTask& other);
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
}  // namespace engine_ids

// The routine of an identifier (exact, case-sensitive match), or null when there is none.
EngineRoutine FindEngineRoutine(std::string_view engineId);

struct TargetFormatInfo {
    int32_t code;                  // TargetFormat 1..6
    std::string_view engineId;     // encoder of the final step
    std::string_view extension;    // with the leading dot
    std::string_view commandName;  // vlkconvert --target value
};

// TargetFormat codes 1 WAV, 2 GoGo, 3 LAME, 4 Blade, 5 Ogg, 6 APE.
std::optional<TargetFormatInfo> TargetByCode(int32_t code);
std::optional<TargetFormatInfo> TargetByEngine(std::string_view engineId);
std::optional<TargetFormatInfo> TargetByCommandName(std::string_view name);

inline constexpr std::string_view kTemporaryFileName = "Temp-VLK-File";

}  // namespace vlk
