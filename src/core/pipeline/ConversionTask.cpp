// Task copying, the engine table and the target format table.
#include "pipeline/ConversionTask.h"

#include <array>

#include "engines/Engines.h"

namespace vlk {

// Atomics cannot be copied, so each one is loaded from the other task and stored here, one at a
// time, and the plain fields are then assigned. A copy made while a worker still writes the other
// task can therefore mix values from different moments. Assigning a task to itself returns at
// once.
ConversionTask& ConversionTask::operator=(const ConversionTask& other) {
    if (this == &other) return *this;
    fileIndex = other.fileIndex;
    running.store(other.running.load());
    cancel.store(other.cancel.load());
    result.store(other.result.load());
    progress.store(other.progress.load());
    span = other.span;
    engineSettings = other.engineSettings;
    source = other.source;
    destination = other.destination;
    engineId = other.engineId;
    return *this;
}

// Scans the nine entries in order and returns the routine of the one whose id equals engineId
// exactly. An unknown or empty id yields null, which a caller has to check before calling the
// routine.
EngineRoutine FindEngineRoutine(std::string_view engineId) {
    using namespace engine_ids;
    struct Entry {
        std::string_view id;
        EngineRoutine routine;
    };
    // Being static constexpr, the table is built at compile time and every call reads the same
    // array.
    static constexpr std::array<Entry, 9> kTable{{
        {kEncWavPcm, &EncWavPcmThread},
        {kEncMp3Blade, &EncMp3BladeThread},
        {kEncMp3Lame, &EncMp3LameThread},
        {kEncMp3GoGo, &EncMp3GoGoThread},
        {kEncOggVorbis, &EncOggVorbisThread},
        {kEncApeMonkey, &EncApeMonkeyThread},
        {kDecOggVorbis, &DecOggVorbisThread},
        {kDecApeMonkey, &DecApeMonkeyThread},
        {kDecMp3, &DecMp3Thread},
    }};
    for (const auto& entry : kTable) {
        if (entry.id == engineId) return entry.routine;
    }
    return nullptr;
}

namespace {
// Codes 1 to 6 in table order. Three MP3 encoders share ".mp3", so the extension alone does not
// tell a target apart; the code, engine or command name does.
constexpr std::array<TargetFormatInfo, 6> kTargets{{
    {1, engine_ids::kEncWavPcm, ".wav", "wav"},
    {2, engine_ids::kEncMp3GoGo, ".mp3", "gogo"},
    {3, engine_ids::kEncMp3Lame, ".mp3", "lame"},
    {4, engine_ids::kEncMp3Blade, ".mp3", "blade"},
    {5, engine_ids::kEncOggVorbis, ".ogg", "ogg"},
    {6, engine_ids::kEncApeMonkey, ".ape", "ape"},
}};

// Returns a copy of the first entry that pred accepts, or nullopt when none does.
template <class Pred>
std::optional<TargetFormatInfo> FindTarget(Pred pred) {
    for (const auto& t : kTargets) {
        if (pred(t)) return t;
    }
    return std::nullopt;
}
}  // namespace

// For example, code 3 yields the LAME entry with ".mp3", while 0 or 7 yield nullopt.
std::optional<TargetFormatInfo> TargetByCode(int32_t code) {
    return FindTarget([&](const TargetFormatInfo& t) { return t.code == code; });
}
std::optional<TargetFormatInfo> TargetByEngine(std::string_view engineId) {
    return FindTarget([&](const TargetFormatInfo& t) { return t.engineId == engineId; });
}
std::optional<TargetFormatInfo> TargetByCommandName(std::string_view name) {
    return FindTarget([&](const TargetFormatInfo& t) { return t.commandName == name; });
}

}  // namespace vlk
