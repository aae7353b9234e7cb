// SPDX-License-Identifier: GPL-3.0-or-later
// Task planning: output names, the existing-file policy and the chain of engines per file.
#include "pipeline/TaskPlanner.h"

#include <cstring>
#include <set>

#include "base/File.h"
#include "base/Paths.h"
#include "engines/PcmWriter.h"
#include "engines/WavHeader.h"
#include "pipeline/OutputNaming.h"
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

// The codec an Ogg file holds, as its first page opens it: "\x01vorbis", "OpusHead",
// "\x7fFLAC" ...; empty when the file is no Ogg file.
std::string OggCodec(const std::string& path) {
    File file = File::OpenRead(path);
    char head[36] = {};
    if (!file || file.Read(head, sizeof head) != sizeof head || std::memcmp(head, "OggS", 4) != 0)
        return {};
    return std::string(head + 28, 8);
}

// Whether the source already is what the target makes: MP3 (Layer III, by its extension) for
// the MP3 targets, Ogg Vorbis for Ogg, Monkey's Audio for Ape, and for WAV a PCM WAV in the
// target's channels and sample width. Copying it gives what converting would aim at, without
// a second generation of lossy coding.
bool InTargetFormat(const Target& target, const SourceKind& kind, const std::string& source,
                    const std::optional<WavAudio>& wav, const ConverterSettings& settings) {
    if (kind.tagFormat != target.tagFormat) return false;
    switch (target.tagFormat) {
        case tags::TagFormat::Mpeg:
            return SplitPath(source).extension == ".mp3";
        case tags::TagFormat::OggVorbis:
            return OggCodec(source).starts_with("\x01vorbis");
        case tags::TagFormat::Ape:
            return true;
        case tags::TagFormat::Wav:
            return wav && PcmStepTakesLayout(*wav) && InLayout(*wav, settings.wavPcm);
        default:
            return false;
    }
}

// Whether the source's audio is lossy coded, as far as its kind tells without decoding: MPEG
// audio, Vorbis and Opus (in Ogg too) and raw AAC. MPEG-4 files may hold lossless ALAC and are
// not counted.
bool LossySource(const SourceKind& kind, const std::string& source) {
    if (kind.name == "AAC") return true;  // a raw ADTS stream
    switch (kind.tagFormat) {
        case tags::TagFormat::Mpeg:
        case tags::TagFormat::Opus:
            return true;
        case tags::TagFormat::OggVorbis: {
            const std::string codec = OggCodec(source);
            return codec.starts_with("\x01vorbis") || codec == "OpusHead";
        }
        case tags::TagFormat::Mp4:
            return SplitPath(source).extension == ".aac";
        default:
            return false;
    }
}

}  // namespace

TaskPlan PlanTasks(const Target& target, const std::vector<std::string>& files,
                   const ConverterSettings& settings, const ConfFile& conf,
                   const LibraryOptions& library, const std::vector<std::string>& relativeFolders) {
    TaskPlan plan;
    plan.upToDate.assign(files.size(), false);
    plan.replacesOutput.assign(files.size(), false);
    plan.outputRoots.assign(files.size(), std::string());
    plan.outputs.assign(files.size(), std::string());
    plan.copied.assign(files.size(), false);
    const GeneralOptions& general = settings.general;
    std::string outputFolder(general.outputFolder,
                             strnlen(general.outputFolder, sizeof general.outputFolder));
    if (!outputFolder.empty() && outputFolder.back() != '/') outputFolder += '/';
    const OutputNaming naming(general, library);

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
        const SourceKind* kind = SourceKindForFile(source).kind;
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
        // A copy keeps what the source is: a lossy one copied as it is keeps its own extension.
        const bool sameFormat =
            library.copySameFormat && InTargetFormat(target, *kind, source, wav, settings);
        const bool lossyCopy =
            !sameFormat && library.copyLossy && !target.lossless && LossySource(*kind, source);
        const std::string extension =
            lossyCopy ? SplitPath(source).extension : std::string(target.extension);

        const std::string relative = n < relativeFolders.size() ? relativeFolders[n] : "";
        std::string final = naming.WantedPath(source, relative, extension);
        plan.outputs[n] = final;
        // Intermediate files sit beside the output, on the same file system.
        const std::string temp = SplitPath(final).folder + std::string(kTemporaryFileName);
        plan.outputRoots[n] = general.outputLocation == OutputLocation::BesideSource
                                  ? SplitPath(source).folder
                                  : outputFolder;

        // Names are decided when each output is committed; only "skip" and an update look now,
        // so that a file whose output is already there is not converted for nothing. An update
        // replaces an older output of the same name, whatever the policy.
        if (library.update && !alreadyPlanned(final) && PathExists(final)) {
            if (OutputNaming::UpToDate(final, source)) {
                plan.upToDate[n] = true;
                planned.insert(final);
                continue;
            }
            plan.replacesOutput[n] = true;
        } else if (naming.SkipsExisting(final, alreadyPlanned)) {
            continue;
        }

        if (sameFormat || lossyCopy) {
            plan.queue.push_back(
                MakeTask(fileIndex, 0, 100, {}, source, final, engine_ids::kCopyFile));
            plan.queue.back().lastStep = true;
            plan.copied[n] = true;
            planned.insert(final);
            continue;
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
        plan.queue.back().keepMono = layout.channelCount == kMonoOrStereo;
        plan.queue.back().lastStep = true;
        planned.insert(final);
    }
    return plan;
}

}  // namespace vlk
