// Task planning: output names, the existing-file policy and the chain of engines per file.
#include "pipeline/TaskPlanner.h"

#include <cstring>
#include <set>

#include "base/Paths.h"
#include "engines/PcmWriter.h"
#include "engines/WavHeader.h"
#include "pipeline/SourceKinds.h"

namespace vlk {
namespace {

StepPlan MakeTask(int32_t fileIndex, int32_t base, int32_t span, EngineSettings settings,
                  std::string source, std::string destination, std::string_view engineId) {
    StepPlan task;
    task.fileIndex = fileIndex;
    task.base = base;
    task.span = span;
    task.settings = std::move(settings);
    task.source = std::move(source);
    task.destination = std::move(destination);
    task.engineId = std::string(engineId);
    return task;
}

// Whether a WAV source already holds plain PCM in the layout the encoder takes, so that the encoder
// can read it as it is, without a copy of the audio in between.
bool InLayout(const WavAudio& wav, const WavPcmSettings& asked) {
    const WavPcmSettings layout =
        ResolveLayout(asked, {wav.channels, wav.bitsPerSample / 8u, false, wav.sampleRate});
    return wav.sampleFormat == riff::kIntegerPcm && wav.bitsPerSample % 8 == 0 &&
           wav.channels == layout.channelCount && wav.bitsPerSample == 8 * layout.bytesPerSample &&
           wav.blockAlign == layout.channelCount * layout.bytesPerSample;
}

}  // namespace

TaskPlan PlanTasks(const Target& target, const std::vector<std::string>& files,
                   const ConverterSettings& settings, const ConfFile& conf) {
    TaskPlan plan;
    const GeneralOptions& general = settings.general;
    std::string outputFolder(general.outputFolder,
                             strnlen(general.outputFolder, sizeof general.outputFolder));
    if (!outputFolder.empty() && outputFolder.back() != '/') outputFolder += '/';

    // Final paths given out in this run, so that two files of one run never share an output.
    std::set<std::string> planned;
    auto alreadyPlanned = [&](const std::string& p) { return planned.count(p) != 0; };

    const EngineSettings finalSettings = target.finalSettings(settings, conf);
    const WavPcmSettings layout = target.pcmLayout(settings, conf);
    const EngineSettings pcmLayout = layout;
    const bool wavTarget = target.engineId == engine_ids::kEncWavPcm;

    for (size_t n = 0; n < files.size(); ++n) {
        const int32_t fileIndex = int32_t(n);
        ++plan.totalFiles;
        const std::string& source = files[n];
        const PathParts parts = SplitPath(source);
        const std::string folder =
            general.outputLocation == OutputLocation::BesideSource ? parts.folder : outputFolder;
        std::string final = folder + parts.baseName + std::string(target.extension);
        const std::string temp = folder + std::string(kTemporaryFileName);

        // Names are decided when each output is committed; only "skip" looks now, so that a
        // file whose output is already there is not converted for nothing.
        if (general.existingFilePolicy == ExistingFilePolicy::Skip &&
            MakeUniqueFileName(final, alreadyPlanned) != final) {
            continue;
        }

        const SourceKind* kind = SourceKindForPath(source);
        if (!kind || kind->decoding == SourceDecoding::ListedOnly) continue;
        bool wavSource = kind->decoding == SourceDecoding::PcmStep;
        std::string_view decoder = kind->decoder;
        // One look at a WAV source's format: one the PCM step does not take is decoded like the
        // other formats; one already in the encoder's layout goes to the encoder as it is.
        const std::optional<WavAudio> wav =
            wavSource ? ReadWaveFormat(source) : std::optional<WavAudio>();
        if (wav && !PcmStepTakesLayout(*wav)) {
            wavSource = false;
            decoder = engine_ids::kDecFfmpeg;
        }

        if (wavSource && wavTarget) {
            plan.queue.push_back(
                MakeTask(fileIndex, 0, 100, finalSettings, source, final, engine_ids::kEncWavPcm));
        } else if (wavSource && wav && InLayout(*wav, layout)) {
            plan.queue.push_back(
                MakeTask(fileIndex, 0, 100, finalSettings, source, final, target.engineId));
        } else if (wavSource) {
            plan.queue.push_back(
                MakeTask(fileIndex, 0, 10, pcmLayout, source, temp, engine_ids::kEncWavPcm));
            plan.queue.push_back(
                MakeTask(fileIndex, 10, 90, finalSettings, temp, final, target.engineId));
        } else if (wavTarget) {
            // Decoders write through the PCM step's writer: the decoded audio is written once.
            plan.queue.push_back(
                MakeTask(fileIndex, 0, 100, finalSettings, source, final, decoder));
        } else {
            plan.queue.push_back(MakeTask(fileIndex, 0, 40, pcmLayout, source, temp, decoder));
            plan.queue.push_back(
                MakeTask(fileIndex, 40, 60, finalSettings, temp, final, target.engineId));
        }
        plan.queue.back().lastStep = true;
        planned.insert(final);
    }
    return plan;
}

}  // namespace vlk
