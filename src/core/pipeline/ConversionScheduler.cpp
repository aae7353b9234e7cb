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

#include "base/File.h"
#include "base/Paths.h"
#include "pipeline/Targets.h"
#include "pipeline/TaskPlanner.h"
#include "tags/TagCopy.h"

namespace vlk {
namespace {

bool StandsForTemporaryFile(const std::string& path) {
    return path.size() >= kTemporaryFileName.size() &&
           std::string_view(path).substr(path.size() - kTemporaryFileName.size()) ==
               kTemporaryFileName;
}

FailReason CreateFailure(int error) {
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
                                    std::optional<int> filesAtOnce) {
    StopAll();
    runSettings_ = *settings_;
    queue_.clear();
    totalFiles_ = int32_t(files.size());
    if (const Target* target = TargetByCode(targetCode)) {
        TaskPlan plan = vlk::PlanTasks(*target, files, runSettings_);
        queue_ = std::move(plan.queue);
        totalFiles_ = plan.totalFiles;
    }
    int n = filesAtOnce.value_or(runSettings_.filesAtOnce);
    if (n <= 0 || n > kMaxFilesAtOnce) n = int(std::max(1u, std::thread::hardware_concurrency()));
    n = std::min(n, kMaxFilesAtOnce);
    slots_.clear();
    for (int i = 0; i < n; ++i) slots_.push_back(std::make_unique<Slot>());
    sources_ = files;
    sourceIds_.clear();
    for (const auto& path : files) sourceIds_.push_back(IdOf(path));
    outputIds_.clear();
    completedFiles_.clear();
    started_ = 0;
    finished_ = false;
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
    if (queue_.empty() && !FirstInFlight()) FinishRun();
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
    const EngineRoutine nextRoutine = next && !task.lastStep && streams_ &&
                                              StandsForTemporaryFile(next->source) &&
                                              streams_(task.engineId, next->engineId)
                                          ? lookup_(next->engineId)
                                          : nullptr;
    int ends[2] = {-1, -1};
    if (nextRoutine && ::pipe2(ends, O_CLOEXEC) == 0) {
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
    // Every step writes a new file of its own beside where its output belongs.
    const TemporaryFile temporary = CreateTemporaryFile(SplitPath(task.destination).folder);
    if (temporary.path.empty()) {
        task.outcome =
            StepOutcome::Failed(CreateFailure(temporary.error), std::strerror(temporary.error));
        return false;
    }
    slot.temporaries.push_back(temporary.path);
    if (task.lastStep) slot.finalPath = task.destination;
    task.destination = temporary.path;
    return true;
}

bool ConversionScheduler::Launch(Slot& slot, ConversionTask& task, std::thread& worker,
                                 EngineRoutine routine, File pipeEnd) {
    // The last step's worker tags the output it wrote, between the engine and the commit.
    struct TagCopy {
        std::string source, output, outputName;
    };
    std::optional<TagCopy> tagCopy;
    if (task.lastStep && !(runSettings_.tagOptions & kTagOptionNoTags) &&
        size_t(slot.fileIndex) < sources_.size()) {
        tagCopy = TagCopy{sources_[size_t(slot.fileIndex)], task.destination, slot.finalPath};
    }

    // Counted before the thread exists, so a just-started step is never taken for a finished one.
    slot.busy.fetch_add(1);
    try {
        worker = std::thread([t = &task, busy = &slot.busy, tagCopy = std::move(tagCopy),
                              pipeEnd = std::move(pipeEnd), routine,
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
                    t->outcome.detail =
                        tags::CopyTags(tagCopy->source, tagCopy->output, tagCopy->outputName);
                } catch (...) {
                    t->outcome.detail = "the tags could not be copied";
                }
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
    if (slot.streaming) EndStreaming(slot);
    const ConversionTask& task = *slot.task;
    if (task.Status() != StepStatus::Done) {
        MarkRow(slot.fileIndex, FileState::Failed, task.Outcome().Text());
        FreeSlot(slot);
        return;
    }
    // An intermediate file is read in full once the step after it succeeded.
    auto& temporaries = slot.temporaries;
    if (const auto it = std::find(temporaries.begin(), temporaries.end(), task.source);
        it != temporaries.end()) {
        RemoveFile(*it);
        temporaries.erase(it);
    }
    slot.pending = task.destination;
    if (!task.lastStep) {
        if (slot.steps.empty()) {
            // A plan always ends a file with its last step; anything else is a planning fault.
            MarkRow(slot.fileIndex, FileState::Failed, "incomplete plan");
            FreeSlot(slot);
        }
        return;
    }

    std::string committed;
    const StepOutcome outcome = Commit(slot, committed);
    if (!outcome.Ok()) {
        MarkRow(slot.fileIndex, FileState::Failed, outcome.Text());
        FreeSlot(slot);
        return;
    }
    std::erase(temporaries, slot.pending);
    if (const auto id = IdOf(committed)) outputIds_.push_back(*id);
    if (slot.stamp) completedFiles_.emplace_back(slot.fileIndex, slot.stamp->id);
    if (!task.outcome.detail.empty() && callbacks_.warning) {
        callbacks_.warning(slot.fileIndex, task.outcome.detail);
    }
    MarkRow(slot.fileIndex, FileState::Done, committed);
    FreeSlot(slot);
}

StepOutcome ConversionScheduler::Commit(Slot& slot, std::string& committed) {
    const std::string& source = sources_[size_t(slot.fileIndex)];
    const auto now = StampOf(source);
    if (!slot.stamp || !now || *now != *slot.stamp) {
        return StepOutcome::Failed(FailReason::SourceChanged);
    }
    // Another listed source, or an output this run made, is never replaced: the output takes
    // the next free numbered name instead. This file's own source may be, now that it has been
    // read in full.
    auto isProtected = [&](const FileId& id) {
        for (size_t i = 0; i < sourceIds_.size(); ++i) {
            if (int32_t(i) != slot.fileIndex && sourceIds_[i] == id) return true;
        }
        return std::find(outputIds_.begin(), outputIds_.end(), id) != outputIds_.end();
    };
    const ExistingFilePolicy policy = runSettings_.general.existingFilePolicy;
    for (unsigned long long n = 0; n < 100000; ++n) {
        const std::string candidate = NumberedName(slot.finalPath, n);
        const auto existing = IdOf(candidate);
        const bool replace =
            policy == ExistingFilePolicy::Overwrite && existing && !isProtected(*existing);
        const int error = MoveIntoPlace(slot.pending, candidate, replace);
        if (error == 0) {
            committed = candidate;
            return StepOutcome::Done();
        }
        if (error != EEXIST) {
            return StepOutcome::Failed(FailReason::WriteFailed, std::strerror(error));
        }
        if (policy == ExistingFilePolicy::Skip)
            return StepOutcome::Failed(FailReason::OutputExists);
    }
    return StepOutcome::Failed(FailReason::OutputExists);
}

// Waits for the slot's worker and drops what its file left; the slot is free afterwards.
void ConversionScheduler::StopSlot(Slot& slot) {
    if (slot.worker.joinable()) slot.worker.join();
    if (slot.readerWorker.joinable()) slot.readerWorker.join();
    FreeSlot(slot);
}

void ConversionScheduler::FreeSlot(Slot& slot) {
    for (const auto& path : slot.temporaries) RemoveFile(path);
    slot.fileIndex = -1;
    slot.steps.clear();
    slot.task.reset();
    slot.streaming = false;
    slot.reader.reset();
    slot.stamp.reset();
    slot.pending.clear();
    slot.finalPath.clear();
    slot.temporaries.clear();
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
    if (runSettings_.general.afterConversion == AfterConversion::DeleteSource) {
        for (const auto& [fileIndex, id] : completedFiles_) {
            // A source is the user's only copy: it goes only when its file converted, when it
            // is still the file that was converted, and never when an output took its place.
            const std::string& path = sources_[size_t(fileIndex)];
            const auto now = IdOf(path);
            if (now && *now == id &&
                std::find(outputIds_.begin(), outputIds_.end(), id) == outputIds_.end()) {
                RemoveFile(path);
            }
        }
    }
    finished_ = true;
}

void ConversionScheduler::MarkRow(int32_t row, FileState state, const std::string& detail) {
    if (callbacks_.setRowState) callbacks_.setRowState(row, state, detail);
}

void ConversionScheduler::ShowStatus(const std::string& text) {
    if (callbacks_.setStatus) callbacks_.setStatus(text);
}

}  // namespace vlk
