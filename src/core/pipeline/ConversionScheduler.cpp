// SPDX-License-Identifier: GPL-3.0-or-later
// Running the planned steps: the scheduling tick, private temporary files, committing outputs,
// Skip, the close request and the final cleanup.
#include "pipeline/ConversionScheduler.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/File.h"
#include "base/Paths.h"
#include "pipeline/OutputCheck.h"
#include "pipeline/OutputNaming.h"
#include "pipeline/SourceKinds.h"
#include "pipeline/Targets.h"
#include "pipeline/TaskPlanner.h"
#include "tags/TagCopy.h"

namespace vlk {
namespace {

// What the last step's worker needs to carry the source's tags into the output: the formats
// come from the source's kind and the target, never from a file name.
tags::TagCopyJob TagCopyFor(const std::string& source, const std::string& output,
                            const Target& target) {
    tags::TagCopyJob job;
    job.source = source;
    if (const SourceKind* kind = SourceKindForFile(source).kind) job.sourceFormat = kind->tagFormat;
    job.output = output;
    job.outputFormat = target.tagFormat;
    // The output is read back with the reader the file list uses for such files.
    for (const SourceKind& kind : kSourceKinds) {
        for (const auto ext : kind.extensions) {
            if (ext == target.extension && !job.describe) job.describe = kind.reader;
        }
    }
    return job;
}

bool StandsForTemporaryFile(const std::string& path) {
    return path.size() >= kTemporaryFileName.size() &&
           std::string_view(path).substr(path.size() - kTemporaryFileName.size()) ==
               kTemporaryFileName;
}

FailReason CreateFailure(int error) {
    if (IsResourceError(error)) return FailReason::OutOfResources;
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case EACCES:
        case EPERM:
        case EROFS:
            return FailReason::OutputFolder;
        default:
            return FailReason::WriteFailed;
    }
}

}  // namespace

std::string ConvertingStatusText(int32_t fileIndex, int32_t totalFiles) {
    char text[96];
    std::snprintf(text, sizeof text, "转换文件 %d / %d        ", fileIndex + 1, totalFiles);
    return text;
}

ConversionScheduler::~ConversionScheduler() {
    StopAll();
    DropWaiting();
}

void ConversionScheduler::DropWaiting() {
    for (const FinishedFile& file : waiting_) {
        if (NamesFile(file.output.path, file.output.id)) RemoveFile(file.output.path);
    }
    waiting_.clear();
}

void ConversionScheduler::CancelSlot(Slot& slot) {
    if (slot.task) CancelStep(*slot.task);
    if (slot.reader) CancelStep(*slot.reader);
}

void ConversionScheduler::StopAll() {
    // Every worker is told first, so they all stop together.
    for (auto& slot : slots_) CancelSlot(*slot);
    for (auto& slot : slots_) StopSlot(*slot);
}

void ConversionScheduler::PlanTasks(int32_t targetCode, const std::vector<std::string>& files,
                                    const std::vector<std::string>& relativeFolders,
                                    std::optional<int> filesAtOnce) {
    StopAll();
    runSettings_ = *settings_;
    runConf_ = conf_ ? *conf_ : ConfFile();
    queue_.clear();
    totalFiles_ = int32_t(files.size());
    verifying_ = library_.verify == VerifyWhen::Always ||
                 (library_.verify == VerifyWhen::WhenDeleting &&
                  runSettings_.general.afterConversion == AfterConversion::DeleteSource);
    target_ = TargetByCode(targetCode);
    std::vector<bool> upToDate(files.size(), false);
    std::vector<std::string> wanted(files.size());
    replacesOutput_.assign(files.size(), false);
    outputRoots_.assign(files.size(), std::string());
    copied_.assign(files.size(), false);
    if (const Target* target = target_) {
        TaskPlan plan =
            vlk::PlanTasks(*target, files, runSettings_, runConf_, library_, relativeFolders);
        queue_ = std::move(plan.queue);
        totalFiles_ = plan.totalFiles;
        upToDate = std::move(plan.upToDate);
        copied_ = std::move(plan.copied);
        wanted = std::move(plan.outputs);
        replacesOutput_ = std::move(plan.replacesOutput);
        outputRoots_ = std::move(plan.outputRoots);
    }
    // Loudness is the last step's: it measures what it writes, and a lossy one may bring it
    // to the level asked first.
    for (StepPlan& step : queue_) {
        if (!step.lastStep || step.engineId == engine_ids::kCopyFile) continue;
        step.measureLoudness = library_.gain != GainMode::Off;
        if (target_ && !target_->lossless) step.normalizeTo = library_.normalizeTo;
    }
    albums_.Plan(files, library_.gain == GainMode::Album);
    int n = filesAtOnce.value_or(runSettings_.filesAtOnce);
    if (n <= 0 || n > kMaxFilesAtOnce) n = int(std::max(1u, std::thread::hardware_concurrency()));
    n = std::min(n, kMaxFilesAtOnce);
    slots_.clear();
    for (int i = 0; i < n; ++i) slots_.push_back(std::make_unique<Slot>());
    sources_ = files;
    sourceIds_.clear();
    for (const auto& path : files) sourceIds_.push_back(IdOf(path));
    // A file that plans nothing has ended for naming's sake: it takes no name.
    clashNames_.assign(files.size(), std::string());
    ended_.assign(files.size(), true);
    for (const StepPlan& task : queue_) {
        if (!task.lastStep || size_t(task.fileIndex) >= files.size()) continue;
        clashNames_[size_t(task.fileIndex)] = NameFamily(task.destination);
        ended_[size_t(task.fileIndex)] = false;
    }
    outputIds_.clear();
    DropWaiting();
    completedFiles_.clear();
    started_ = 0;
    finished_ = false;
    for (size_t i = 0; i < upToDate.size(); ++i) {
        if (upToDate[i]) MarkRow(int32_t(i), FileState::UpToDate, wanted[i]);
    }
}

void ConversionScheduler::Start() {
    ShowStatus(std::string(state_texts::kStarting));
}

bool ConversionScheduler::StepRunning() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const auto& slot) { return slot->busy.load() != 0; });
}

std::vector<FileInFlight> ConversionScheduler::InFlight() const {
    std::vector<const Slot*> busy;
    for (const auto& slot : slots_) {
        if (slot->fileIndex != -1) busy.push_back(slot.get());
    }
    std::sort(busy.begin(), busy.end(),
              [](const Slot* a, const Slot* b) { return a->startOrder < b->startOrder; });
    std::vector<FileInFlight> files;
    for (const Slot* slot : busy) {
        files.push_back({slot->fileIndex, slot->task ? slot->task->progress.load() : 0});
    }
    return files;
}

const ConversionScheduler::Slot* ConversionScheduler::FirstInFlight() const {
    const Slot* first = nullptr;
    for (const auto& slot : slots_) {
        if (slot->fileIndex != -1 && (!first || slot->startOrder < first->startOrder)) {
            first = slot.get();
        }
    }
    return first;
}

int32_t ConversionScheduler::Progress() const {
    const Slot* slot = FirstInFlight();
    return slot && slot->task ? slot->task->progress.load() : 0;
}

int32_t ConversionScheduler::CurrentFile() const {
    const Slot* slot = FirstInFlight();
    return slot ? slot->fileIndex : -1;
}

const ConversionTask& ConversionScheduler::CurrentTask() const {
    static const ConversionTask kNone;
    const Slot* slot = FirstInFlight();
    return slot && slot->task ? *slot->task : kNone;
}

ConversionScheduler::Slot* ConversionScheduler::SlotOf(int32_t fileIndex) {
    for (auto& slot : slots_) {
        if (slot->fileIndex == fileIndex) return slot.get();
    }
    return nullptr;
}

void ConversionScheduler::Tick() {
    if (finished_) return;
    for (auto& slot : slots_) {
        if (slot->fileIndex == -1 || slot->busy.load() != 0) continue;
        // The step has ended; let its threads go before the records are reused.
        if (slot->worker.joinable()) slot->worker.join();
        if (slot->readerWorker.joinable()) slot->readerWorker.join();
        FinishStep(*slot);
        if (slot->fileIndex != -1) StartStep(*slot);
    }
    for (auto& slot : slots_) {
        if (queue_.empty()) break;
        if (slot->fileIndex == -1) StartFile(*slot);
    }
    CommitReady();
    SettleAlbums();
    if (queue_.empty() && !FirstInFlight()) FinishRun();
}

void ConversionScheduler::SettleAlbums() {
    if (!albums_.On() || !target_) return;
    // A warning comes before its row's Done, as the front ends expect: the row reads Done again.
    albums_.Settle(ended_, TagCopyFor({}, {}, *target_),
                   [this](int32_t file, const std::string& text, const std::string& output) {
                       if (callbacks_.warning) callbacks_.warning(file, text);
                       MarkRow(file, DoneState(file), output);
                   });
}

void ConversionScheduler::StartFile(Slot& slot) {
    slot.fileIndex = queue_.front().fileIndex;
    slot.startOrder = ++started_;
    while (!queue_.empty() && queue_.front().fileIndex == slot.fileIndex) {
        slot.steps.push_back(queue_.front());
        queue_.pop_front();
    }
    if (size_t(slot.fileIndex) < sources_.size()) {
        slot.stamp = StampOf(sources_[size_t(slot.fileIndex)]);
    }
    ShowStatus(ConvertingStatusText(slot.fileIndex, totalFiles_));
    StartStep(slot);
}

void ConversionScheduler::StartStep(Slot& slot) {
    slot.task = std::make_unique<ConversionTask>(slot.steps.front());
    slot.steps.pop_front();
    ConversionTask& task = *slot.task;
    if (StandsForTemporaryFile(task.source)) task.source = slot.pending;

    auto failToStart = [this, &task](FailReason reason, std::string detail) {
        FailStep(&task, reason, std::move(detail));
        // Nothing runs: the front end may tick again at once.
        if (callbacks_.workerFinished) callbacks_.workerFinished();
    };
    // A FIFO or a device named like audio would block or never end inside an engine; engines
    // refuse them too, but this says why for every kind of source before anything is created.
    if (size_t(slot.fileIndex) < sources_.size() &&
        task.source == sources_[size_t(slot.fileIndex)] && IsSpecialFile(task.source)) {
        return failToStart(FailReason::SourceUnreadable, "not a regular file");
    }
    const EngineRoutine routine = lookup_(task.engineId);
    if (!routine) return failToStart(FailReason::PluginMissing, "no engine " + task.engineId);

    // The next step reads this one's output as it is written, when both engines can.
    const StepPlan* next = slot.steps.empty() ? nullptr : &slot.steps.front();
    // A step that normalises reads its audio twice: it needs a file.
    const EngineRoutine nextRoutine =
        next && !task.lastStep && streams_ && !verifying_ && next->normalizeTo == 0 &&
                StandsForTemporaryFile(next->source) && streams_(task.engineId, next->engineId)
            ? lookup_(next->engineId)
            : nullptr;
    int ends[2] = {-1, -1};
    if (nextRoutine && ::pipe2(ends, O_CLOEXEC) != 0 && IsResourceError(errno)) {
        return failToStart(FailReason::OutOfResources, std::strerror(errno));
    }
    if (nextRoutine && ends[0] >= 0) {
        File readEnd = File::Adopt(ends[0]);
        File writeEnd = File::Adopt(ends[1]);
        // A larger pipe means fewer switches between the two; the default works too.
        ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
        slot.reader = std::make_unique<ConversionTask>(slot.steps.front());
        slot.steps.pop_front();
        ConversionTask& reader = *slot.reader;
        reader.source.clear();
        reader.sourcePipe = ends[0];
        task.destination.clear();
        task.destinationPipe = ends[1];
        // The writer is never far ahead of the reader: its progress is the pair's.
        task.span += reader.span;
        if (!PrepareDestination(slot, reader)) {
            return failToStart(reader.outcome.reason, reader.outcome.detail);
        }
        slot.streaming = true;
        slot.busy.store(0);
        if (!Launch(slot, reader, slot.readerWorker, nextRoutine, std::move(readEnd))) {
            // Nothing reads: the writer is not started either.
            return failToStart(FailReason::CodecError, "no thread");
        }
        if (!Launch(slot, task, slot.worker, routine, std::move(writeEnd))) {
            // Its end of the pipe is closed: the reader sees an empty stream and ends.
            FailStep(&task, FailReason::CodecError, "no thread");
        }
        return;
    }

    if (!PrepareDestination(slot, task)) {
        return failToStart(task.outcome.reason, task.outcome.detail);
    }
    slot.busy.store(0);
    if (!Launch(slot, task, slot.worker, routine, File())) {
        failToStart(FailReason::CodecError, "no thread");
    }
}

bool ConversionScheduler::PrepareDestination(Slot& slot, ConversionTask& task) {
    // Every step writes a new file of its own beside where its output belongs. Sub-folders of
    // the output folder are made as they are needed, the output folder itself never: a missing
    // one is the user's to fix.
    const std::string folder = SplitPath(task.destination).folder;
    const size_t file = size_t(slot.fileIndex);
    if (file < outputRoots_.size() && !outputRoots_[file].empty() && !IsDirectory(folder) &&
        IsDirectory(outputRoots_[file])) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    TemporaryFile temporary = CreateTemporaryFile(folder);
    if (temporary.path.empty()) {
        task.outcome =
            StepOutcome::Failed(CreateFailure(temporary.error), std::strerror(temporary.error));
        return false;
    }
    if (task.lastStep) slot.finalPath = task.destination;
    task.destination = HeldPath(temporary.file);
    slot.temporaries.push_back(std::move(temporary));
    return true;
}

bool ConversionScheduler::Launch(Slot& slot, ConversionTask& task, std::thread& worker,
                                 EngineRoutine routine, File pipeEnd) {
    // The last step's worker tags the output it wrote, between the engine and the commit.
    std::optional<tags::TagCopyJob> tagCopy;
    // A copy has its tags already. Measured gains are written even when tags are not copied.
    const bool copyTags = !(runSettings_.tagOptions & kTagOptionNoTags);
    if (task.lastStep && target_ && (copyTags || task.measureLoudness) &&
        task.engineId != engine_ids::kCopyFile && size_t(slot.fileIndex) < sources_.size()) {
        tagCopy = TagCopyFor(sources_[size_t(slot.fileIndex)], task.destination, *target_);
        tagCopy->copySource = copyTags;
        // Tags come from the file that was converted, not from one put in its place since.
        if (slot.stamp) tagCopy->sourceIdentity = slot.stamp->id;
        // And go into the temporary this step was given, which no one can have swapped.
        for (const auto& temporary : slot.temporaries) {
            if (HeldPath(temporary.file) == task.destination)
                tagCopy->outputIdentity = temporary.id;
        }
    }

    // And checks it, after its tags, when the run verifies.
    std::optional<OutputCheck> check;
    if (task.lastStep && target_ && verifying_) check = CheckFor(task);

    // Counted before the thread exists, so a just-started step is never taken for a finished one.
    slot.busy.fetch_add(1);
    try {
        worker = std::thread([t = &task, busy = &slot.busy, tagCopy = std::move(tagCopy),
                              check = std::move(check), pipeEnd = std::move(pipeEnd), routine,
                              notify = callbacks_.workerFinished]() mutable {
            // A writer whose reader has gone gets an error from write(), not a signal that
            // would end the program.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            try {
                routine(t);
            } catch (...) {
                // Routines never throw; this keeps a broken one from ending the program.
                FailStep(t, FailReason::CodecError);
            }
            pipeEnd.Close();
            if (tagCopy && t->Status() == StepStatus::Done) {
                // The audio is the job: a tag that cannot be carried over only warns, in the
                // detail a done step otherwise leaves empty.
                try {
                    if (t->loudness) {
                        tagCopy->gains = GainFields(ValuesOf(*t->loudness), nullptr,
                                                    tagCopy->outputFormat == tags::TagFormat::Opus);
                    }
                    tags::TagCopyResult copied = tags::CopyTags(*tagCopy);
                    if (copied.outputBroken) {
                        FailStep(t, FailReason::WriteFailed, std::move(copied.warning));
                    } else if (!copied.warning.empty()) {
                        std::string& detail = t->outcome.detail;
                        detail = detail.empty() ? copied.warning : detail + "; " + copied.warning;
                    }
                } catch (...) {
                    t->outcome.detail = "the tags could not be copied";
                }
            }
            if (check && t->Status() == StepStatus::Done) {
                std::string problem;
                try {
                    problem = CheckOutput(*check);
                } catch (...) {
                    problem = "the output could not be checked";
                }
                if (!problem.empty()) FailStep(t, FailReason::VerifyFailed, std::move(problem));
            }
            busy->fetch_sub(1);
            if (notify) notify();
        });
    } catch (...) {
        slot.busy.fetch_sub(1);
        return false;
    }
    return true;
}

OutputCheck ConversionScheduler::CheckFor(const ConversionTask& task) const {
    OutputCheck check;
    check.output = task.destination;
    if (task.sourcePipe < 0) check.reference = task.source;
    check.lossless = target_->lossless;
    if (task.engineId == engine_ids::kCopyFile) {
        check.sameBytes = true;
        return check;
    }
    check.scratchFolder = SplitPath(task.destination).folder;
    // The destination is a held path by now: scratch files go beside the output's final name.
    for (const auto& slot : slots_) {
        if (slot->task.get() == &task) check.scratchFolder = SplitPath(slot->finalPath).folder;
    }
    // Read back as a source of the target's kind would be.
    const SourceKind* kind = SourceKindForPath("output" + std::string(target_->extension));
    if (kind && kind->decoding == SourceDecoding::Decoder) {
        check.decoderId = std::string(kind->decoder);
        check.decoder = lookup_(kind->decoder);
    }
    return check;
}

void ConversionScheduler::EndStreaming(Slot& slot) {
    slot.streaming = false;
    const ConversionTask& writer = *slot.task;
    const ConversionTask& reader = *slot.reader;
    // A writer whose pipe broke lost its reader: the reader's failure is the cause. Any other
    // failure of the writer is the file's, even when the reader took the short stream it left
    // for a whole one.
    const bool writerFailed = writer.Status() != StepStatus::Done;
    const bool readerFailed = reader.Status() != StepStatus::Done;
    if (writerFailed && !(readerFailed && writer.outcome.reason == FailReason::WriteFailed)) return;
    std::swap(slot.task, slot.reader);
}

void ConversionScheduler::FinishStep(Slot& slot) {
    if (slot.streaming) {
        EndStreaming(slot);
        // The writer of a stream that went through is the reader's slot now.
        if (slot.reader && slot.reader->Status() == StepStatus::Done)
            slot.lost = slot.reader->outcome.detail;
    }
    const ConversionTask& task = *slot.task;
    if (task.Status() != StepStatus::Done) {
        MarkRow(slot.fileIndex, FileState::Failed, task.Outcome().Text());
        FreeSlot(slot);
        return;
    }
    // An intermediate file is read in full once the step after it succeeded.
    auto& temporaries = slot.temporaries;
    const auto heldAs = [&temporaries](const std::string& path) {
        return std::find_if(temporaries.begin(), temporaries.end(),
                            [&path](const TemporaryFile& t) { return HeldPath(t.file) == path; });
    };
    if (const auto it = heldAs(task.source); it != temporaries.end()) {
        if (NamesFile(it->path, it->id)) RemoveFile(it->path);
        temporaries.erase(it);
    }
    slot.pending = task.destination;
    if (!task.lastStep) {
        slot.lost = task.outcome.detail;
        if (slot.steps.empty()) {
            // A plan always ends a file with its last step; anything else is a planning fault.
            MarkRow(slot.fileIndex, FileState::Failed, "incomplete plan");
            FreeSlot(slot);
        }
        return;
    }

    const auto output = heldAs(slot.pending);
    if (output == temporaries.end()) {
        MarkRow(slot.fileIndex, FileState::Failed, "incomplete plan");
        FreeSlot(slot);
        return;
    }
    // A lossless target says when its output has fewer bits or channels than the source; a
    // lossy one is not expected to keep them.
    std::string warning = task.outcome.detail;
    if (albums_.On() && slot.task->loudness)
        albums_.Measured(slot.fileIndex, std::move(*slot.task->loudness));
    if (target_ && target_->lossless && !slot.lost.empty())
        warning = warning.empty() ? slot.lost : slot.lost + "; " + warning;
    FinishedFile file{slot.fileIndex, slot.stamp, std::move(*output), slot.finalPath,
                      std::move(warning)};
    file.replacesOutput =
        size_t(slot.fileIndex) < replacesOutput_.size() && replacesOutput_[size_t(slot.fileIndex)];
    temporaries.erase(output);
    const auto place = std::find_if(waiting_.begin(), waiting_.end(), [&](const FinishedFile& f) {
        return f.fileIndex > file.fileIndex;
    });
    waiting_.insert(place, std::move(file));
    FreeSlot(slot);
}

void ConversionScheduler::CommitReady() {
    // In list order, so that a file which waited for the one before it goes in the same pass.
    for (size_t i = 0; i < waiting_.size();) {
        const auto file = size_t(waiting_[i].fileIndex);
        bool mayClash = false;
        for (size_t earlier = 0; earlier < file && !mayClash; ++earlier) {
            mayClash = !ended_[earlier] && clashNames_[earlier] == clashNames_[file];
        }
        if (mayClash) {
            ++i;
            continue;
        }
        FinishedFile ready = std::move(waiting_[i]);
        waiting_.erase(waiting_.begin() + std::ptrdiff_t(i));
        CommitFinished(ready);
    }
}

void ConversionScheduler::CommitFinished(FinishedFile& file) {
    std::string committed;
    const StepOutcome outcome = Commit(file, committed);
    if (!outcome.Ok()) {
        if (NamesFile(file.output.path, file.output.id)) RemoveFile(file.output.path);
        MarkRow(file.fileIndex, FileState::Failed, outcome.Text());
        return;
    }
    outputIds_.push_back(file.output.id);
    albums_.Committed(file.fileIndex, committed, file.output.id);
    if (file.stamp) {
        completedFiles_.push_back(
            {file.fileIndex, *file.stamp, committed, file.output.id, file.flushed});
    }
    if (!file.warning.empty() && callbacks_.warning)
        callbacks_.warning(file.fileIndex, file.warning);
    MarkRow(file.fileIndex, DoneState(file.fileIndex), committed);
}

FileState ConversionScheduler::DoneState(int32_t fileIndex) const {
    const bool copied = size_t(fileIndex) < copied_.size() && copied_[size_t(fileIndex)];
    return copied ? FileState::Copied : FileState::Done;
}

StepOutcome ConversionScheduler::Commit(FinishedFile& file, std::string& committed) {
    const std::string& source = sources_[size_t(file.fileIndex)];
    const auto now = StampOf(source);
    if (!file.stamp || !now || *now != *file.stamp) {
        return StepOutcome::Failed(FailReason::SourceChanged);
    }
    // Another listed source, or an output this run made, is never replaced: the output takes
    // the next free numbered name instead. This file's own source may be, now that it has been
    // read in full.
    auto isProtected = [&](const FileId& id) {
        for (size_t i = 0; i < sourceIds_.size(); ++i) {
            if (int32_t(i) != file.fileIndex && sourceIds_[i] == id) return true;
        }
        return std::find(outputIds_.begin(), outputIds_.end(), id) != outputIds_.end();
    };
    const ExistingFilePolicy policy = runSettings_.general.existingFilePolicy;
    const bool deleting = runSettings_.general.afterConversion == AfterConversion::DeleteSource;
    // The data reaches the disk before its name can stand for it when something is given up
    // for it: a file it replaces, or its source, deleted at the end of the run. Otherwise the
    // source is still there after a power cut, and a flush per file would slow a batch of short
    // files several times over (bench/fsync_bench.sh).
    bool synced = false, replaced = false;
    const auto replaceable = [&](const std::string& candidate) {
        const auto existing = IdOf(candidate);
        return existing && !isProtected(*existing);
    };
    const auto attempt = [&](const std::string& candidate, bool replace) {
        if ((replace || deleting) && !synced) {
            if (!SyncFile(file.output.file)) return errno != 0 ? errno : EIO;
            synced = true;
        }
        replaced = replace;
        return CommitCreatedFile(file.output.path, file.output.id, candidate, replace);
    };
    const OutputNaming::Placement placed =
        OutputNaming::Place(file.finalPath, policy, file.replacesOutput, replaceable, attempt);
    if (placed.error == 0) {
        committed = placed.path;
        // Without this the rename itself may not outlast a power cut. When it fails, the output
        // stays (it may have replaced a file already) but its source is kept.
        file.flushed = !(replaced || deleting) || SyncFolder(SplitPath(committed).folder);
        return StepOutcome::Done();
    }
    if (placed.error == EEXIST) return StepOutcome::Failed(FailReason::OutputExists);
    if (placed.error == ESTALE) {
        return StepOutcome::Failed(FailReason::WriteFailed,
                                   "the temporary file was replaced by another");
    }
    return StepOutcome::Failed(FailReason::WriteFailed, std::strerror(placed.error));
}

// Waits for the slot's worker and drops what its file left; the slot is free afterwards.
void ConversionScheduler::StopSlot(Slot& slot) {
    if (slot.worker.joinable()) slot.worker.join();
    if (slot.readerWorker.joinable()) slot.readerWorker.join();
    FreeSlot(slot);
}

void ConversionScheduler::FreeSlot(Slot& slot) {
    for (const auto& temporary : slot.temporaries) {
        if (NamesFile(temporary.path, temporary.id)) RemoveFile(temporary.path);
    }
    slot.fileIndex = -1;
    slot.steps.clear();
    slot.task.reset();
    slot.streaming = false;
    slot.reader.reset();
    slot.stamp.reset();
    slot.pending.clear();
    slot.finalPath.clear();
    slot.temporaries.clear();
    slot.lost.clear();
}

void ConversionScheduler::Skip() {
    if (finished_) return;
    if (const Slot* slot = FirstInFlight()) return Skip(slot->fileIndex);
    // Nothing started yet: skipping means the file that would start next.
    if (!queue_.empty()) Skip(queue_.front().fileIndex);
}

void ConversionScheduler::Skip(int32_t fileIndex) {
    if (finished_) return;
    if (Slot* slot = SlotOf(fileIndex)) {
        CancelSlot(*slot);
        StopSlot(*slot);
    } else {
        const auto before = queue_.size();
        std::erase_if(queue_, [&](const StepPlan& t) { return t.fileIndex == fileIndex; });
        if (queue_.size() == before) return;
    }
    MarkRow(fileIndex, FileState::Cancelled);
    if (queue_.empty() && !FirstInFlight()) FinishRun();
}

void ConversionScheduler::RequestClose() {
    if (finished_) return;
    std::vector<int32_t> cancelled;
    for (const FileInFlight& file : InFlight()) cancelled.push_back(file.fileIndex);
    StopAll();
    for (const auto& task : queue_) {
        if (cancelled.empty() || cancelled.back() != task.fileIndex) {
            cancelled.push_back(task.fileIndex);
        }
    }
    queue_.clear();
    for (int32_t fileIndex : cancelled) MarkRow(fileIndex, FileState::Cancelled);
    FinishRun();
}

void ConversionScheduler::FinishRun() {
    for (auto& slot : slots_) StopSlot(*slot);
    // Nothing is in flight or queued: every file that waited for its turn has it now.
    CommitReady();
    SettleAlbums();
    DeleteSources();
    finished_ = true;
}

void ConversionScheduler::DeleteSources() {
    if (runSettings_.general.afterConversion != AfterConversion::DeleteSource) return;
    for (const Completed& file : completedFiles_) {
        // A source is the user's only copy: it goes only when its output is safely on disk and
        // still there, and when it is still the file that was converted, checked as late as can
        // be. An output that took the source's own name is not a source to delete.
        const std::string& path = sources_[size_t(file.fileIndex)];
        const auto now = StampOf(path);
        if (!now || std::find(outputIds_.begin(), outputIds_.end(), now->id) != outputIds_.end()) {
            continue;
        }
        const char* kept = nullptr;
        if (!file.flushed) {
            kept = source_kept::kNotFlushed;
        } else if (!NamesFile(file.output, file.outputId)) {
            kept = source_kept::kOutputReplaced;
        } else if (*now != file.stamp) {
            kept = source_kept::kChanged;
        } else if (!RemoveFile(path)) {
            kept = source_kept::kNotDeleted;
        }
        if (!kept) continue;
        if (callbacks_.warning) callbacks_.warning(file.fileIndex, kept);
        MarkRow(file.fileIndex, DoneState(file.fileIndex), file.output);
    }
}

void ConversionScheduler::MarkRow(int32_t row, FileState state, const std::string& detail) {
    if (size_t(row) < ended_.size()) ended_[size_t(row)] = true;
    if (callbacks_.setRowState) callbacks_.setRowState(row, state, detail);
}

void ConversionScheduler::ShowStatus(const std::string& text) {
    if (callbacks_.setStatus) callbacks_.setStatus(text);
}

}  // namespace vlk
