// Task planning: output names, the existing-file policy and the chain of engines per file.
#include "pipeline/TaskPlanner.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "engines/WavHeader.h"

namespace vlk {
namespace {

struct PathParts {
    std::string folder;     // with its trailing separator
    std::string baseName;   // file name without its last extension
    std::string extension;  // lower-cased, with the dot; empty when the name has no dot
};

PathParts SplitPath(const std::string& path) {
    PathParts parts;
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.folder = path.substr(0, nameStart);
    const std::string name = path.substr(nameStart);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        parts.baseName = name;
        return parts;
    }
    parts.baseName = name.substr(0, dot);
    parts.extension = name.substr(dot);
    std::transform(parts.extension.begin(), parts.extension.end(), parts.extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return parts;
}

std::string_view DecoderFor(std::string_view extension) {
    if (extension == ".mp3") return engine_ids::kDecMp3;
    if (extension == ".ogg") return engine_ids::kDecOggVorbis;
    if (extension == ".ape") return engine_ids::kDecApeMonkey;
    return {};
}

const void* FinalStepSettings(const ConverterSettings& s, int32_t targetCode) {
    switch (targetCode) {
        case 1:
            return &s.wavPcm;
        case 2:
            return &s.mp3GoGo;
        case 3:
            return &s.mp3Lame;
        case 4:
            return &s.mp3Blade;
        case 5:
            return &s.oggVorbis;
        case 6:
            return &s.apeMonkey;
        default:
            return nullptr;
    }
}

ConversionTask MakeTask(int32_t fileIndex, int32_t base, int32_t span, const void* settings,
                        std::string source, std::string destination, std::string_view engineId) {
    ConversionTask task;
    task.fileIndex = fileIndex;
    task.progress = base;
    task.span = span;
    task.engineSettings = settings;
    task.source = std::move(source);
    task.destination = std::move(destination);
    task.engineId = std::string(engineId);
    return task;
}

}  // namespace

TaskPlan PlanTasks(std::string_view engineId, const std::vector<std::string>& files,
                   const ConverterSettings& settings) {
    TaskPlan plan;
    const auto target = TargetByEngine(engineId);
    const GeneralOptions& general = settings.general;
    std::string outputFolder(general.outputFolder,
                             strnlen(general.outputFolder, sizeof general.outputFolder));
    if (!outputFolder.empty() && outputFolder.back() != '/') outputFolder += '/';

    // Final paths given out in this run, so that two files of one run never share an output.
    std::set<std::string> planned;
    auto alreadyPlanned = [&](const std::string& p) { return planned.count(p) != 0; };

    for (size_t n = 0; n < files.size(); ++n) {
        const int32_t fileIndex = int32_t(n);
        ++plan.totalFiles;
        const std::string& source = files[n];
        const PathParts parts = SplitPath(source);
        if (!target) continue;
        const std::string folder = general.outputLocation == 1 ? parts.folder : outputFolder;
        std::string final = folder + parts.baseName + std::string(target->extension);
        const std::string temp = folder + std::string(kTemporaryFileName);

        if (general.existingFilePolicy == 2) {
            final = MakeUniqueFileName(final, alreadyPlanned);
        } else if (general.existingFilePolicy == 3) {
            if (MakeUniqueFileName(final, alreadyPlanned) != final) continue;
        }

        const bool wavSource = parts.extension == ".wav";
        const std::string_view decoder = DecoderFor(parts.extension);
        if (!wavSource && decoder.empty()) continue;

        const void* finalSettings = FinalStepSettings(settings, target->code);
        // The PCM step before an encoder makes 16-bit stereo, or what the APE settings ask for.
        const void* pcmSettings = target->code == 6 ? &settings.apeMonkey.pcm : nullptr;
        const bool wavTarget = target->code == 1;

        if (wavSource && wavTarget) {
            // Never write over the source itself, whatever the policy.
            if (final == source) final = MakeUniqueFileName(final, alreadyPlanned);
            plan.queue.push_back(
                MakeTask(fileIndex, 0, 100, finalSettings, source, final, engine_ids::kEncWavPcm));
        } else if (wavSource) {
            plan.queue.push_back(
                MakeTask(fileIndex, 0, 10, pcmSettings, source, temp, engine_ids::kEncWavPcm));
            plan.queue.push_back(MakeTask(fileIndex, 10, 90, finalSettings, temp, final, engineId));
        } else if (wavTarget) {
            plan.queue.push_back(MakeTask(fileIndex, 0, 90, nullptr, source, temp, decoder));
            plan.queue.push_back(
                MakeTask(fileIndex, 90, 10, finalSettings, temp, final, engine_ids::kEncWavPcm));
        } else {
            plan.queue.push_back(MakeTask(fileIndex, 0, 30, nullptr, source, temp, decoder));
            plan.queue.push_back(
                MakeTask(fileIndex, 30, 10, pcmSettings, temp, "", engine_ids::kEncWavPcm));
            plan.queue.push_back(MakeTask(fileIndex, 40, 60, finalSettings, temp, final, engineId));
        }
        planned.insert(final);
    }
    return plan;
}

}  // namespace vlk
