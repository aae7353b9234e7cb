// The engine table, task copying and the shared way a step that cannot start ends.
#include <array>

#include "engines/Engines.h"
#include "engines/PcmWriter.h"

namespace vlk {

ConversionTask& ConversionTask::operator=(const ConversionTask& other) {
    if (this == &other) return *this;
    fileIndex = other.fileIndex;
    running.store(other.running.load());
    cancel.store(other.cancel.load());
    result.store(other.result.load());
    progress.store(other.progress.load());
    span = other.span;
    settings = other.settings;
    source = other.source;
    destination = other.destination;
    engineId = other.engineId;
    lastStep = other.lastStep;
    reason = other.reason;
    detail = other.detail;
    return *this;
}

void FailStep(ConversionTask* task, FailReason reason, std::string detail) {
    task->reason = reason;
    task->detail = std::move(detail);
    task->result.store(int32_t(StepStatus::Failed));
    task->running.store(0);
}

bool FailUnknownLayout(ConversionTask* task) {
    const std::optional<WavPcmSettings> layout = StepLayout(*task);
    if (!layout || IsPcmLayout(*layout)) return false;
    FailStep(task, FailReason::LayoutNotSupported, "target layout");
    return true;
}

EngineRoutine FindEngineRoutine(std::string_view engineId) {
    using namespace engine_ids;
    struct Entry {
        std::string_view id;
        EngineRoutine routine;
    };
    static constexpr std::array<Entry, 10> kTable{{
        {kEncWavPcm, &EncWavPcmThread},
        {kEncMp3Blade, &EncMp3BladeThread},
        {kEncMp3Lame, &EncMp3LameThread},
        {kEncMp3GoGo, &EncMp3GoGoThread},
        {kEncOggVorbis, &EncOggVorbisThread},
        {kEncApeMonkey, &EncApeMonkeyThread},
        {kDecOggVorbis, &DecOggVorbisThread},
        {kDecApeMonkey, &DecApeMonkeyThread},
        {kDecMp3, &DecMp3Thread},
        {kDecFfmpeg, &DecFfmpegThread},
    }};
    for (const auto& entry : kTable) {
        if (entry.id == engineId) return entry.routine;
    }
    return nullptr;
}

}  // namespace vlk
