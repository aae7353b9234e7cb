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
    sourcePipe = other.sourcePipe;
    destinationPipe = other.destinationPipe;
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

bool StepsCanStream(std::string_view writerId, std::string_view readerId) {
    using namespace engine_ids;
    // Every decoder and the PCM step write their WAV through PcmWriter, which can write a pipe.
    const bool writes = writerId == kDecMp3 || writerId == kDecOggVorbis ||
                        writerId == kDecApeMonkey || writerId == kDecFfmpeg ||
                        writerId == kEncWavPcm;
    // GoGo's interface takes the name of a WAV file; the others read their audio in one pass.
    const bool reads = readerId == kEncMp3Lame || readerId == kEncMp3Blade ||
                       readerId == kEncOggVorbis || readerId == kEncApeMonkey;
    return writes && reads;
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
