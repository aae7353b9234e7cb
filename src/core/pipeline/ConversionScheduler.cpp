// Running the planned steps: the scheduling tick, private temporary files, committing outputs,
// Skip, the close request and the final cleanup.
#include "pipeline/ConversionScheduler.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/File.h"
#include "base/Paths.h"
#include "pipeline/Targets.h"
#include "pipeline/TaskPlanner.h"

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
    current_.cancel.store(1);
    WaitForWorker();
    DiscardFile();
}

void ConversionScheduler::PlanTasks(int32_t targetCode, const std::vector<std::string>& files) {
    WaitForWorker();
    DiscardFile();
    runSettings_ = *settings_;
    queue_.clear();
    totalFiles_ = int32_t(files.size());
    if (const Target* target = TargetByCode(targetCode)) {
        TaskPlan plan = vlk::PlanTasks(*target, files, runSettings_);
        queue_ = std::move(plan.queue);
        totalFiles_ = plan.totalFiles;
    }
    sources_ = files;
    sourceIds_.clear();
    for (const auto& path : files) sourceIds_.push_back(IdOf(path));
    outputIds_.clear();
    completedFiles_.clear();
    currentFile_ = -1;
    finished_ = false;
    current_ = ConversionTask();
}

void ConversionScheduler::Start() {
    ShowStatus(std::string(state_texts::kStarting));
}

void ConversionScheduler::Tick() {
    if (finished_ || current_.running.load() != 0) return;
    WaitForWorker();  // the step has ended; let its thread go before the record is reused

    if (currentFile_ != -1) FinishStep();
    if (queue_.empty()) {
        FinishRun();
        return;
    }
    const int32_t previous = currentFile_;
    current_ = queue_.front();
    queue_.pop_front();
    currentFile_ = current_.fileIndex;
    if (currentFile_ != previous) ShowStatus(ConvertingStatusText(currentFile_, totalFiles_));
    StartCurrent();
}

void ConversionScheduler::StartCurrent() {
    if (current_.fileIndex != file_.fileIndex) {
        DiscardFile();
        file_.fileIndex = current_.fileIndex;
        if (size_t(current_.fileIndex) < sources_.size()) {
            file_.stamp = StampOf(sources_[size_t(current_.fileIndex)]);
        }
    }
    if (StandsForTemporaryFile(current_.source)) current_.source = file_.pending;

    auto failToStart = [this](FailReason reason, std::string detail) {
        FailStep(&current_, reason, std::move(detail));
        // Nothing runs: the front end may tick again at once.
        if (callbacks_.workerFinished) callbacks_.workerFinished();
    };
    // A FIFO or a device named like audio would block or never end inside an engine; engines
    // refuse them too, but this says why for every kind of source before anything is created.
    if (size_t(current_.fileIndex) < sources_.size() &&
        current_.source == sources_[size_t(current_.fileIndex)] && IsSpecialFile(current_.source))
        return failToStart(FailReason::SourceUnreadable, "not a regular file");
    const EngineRoutine routine = lookup_(current_.engineId);
    if (!routine) return failToStart(FailReason::PluginMissing, "no engine " + current_.engineId);

    // Every step writes a new file of its own beside where its output belongs.
    const TemporaryFile temporary = CreateTemporaryFile(SplitPath(current_.destination).folder);
    if (temporary.path.empty()) {
        return failToStart(CreateFailure(temporary.error), std::strerror(temporary.error));
    }
    file_.temporaries.push_back(temporary.path);
    finalPath_ = current_.lastStep ? current_.destination : std::string();
    current_.destination = temporary.path;

    // Marked running before the thread exists, so a just-started step is never taken for a
    // finished one.
    current_.running.store(1);
    try {
        worker_ = std::thread([task = &current_, routine, notify = callbacks_.workerFinished] {
            try {
                routine(task);
            } catch (...) {
                // Routines never throw; this keeps a broken one from ending the program.
                FailStep(task, FailReason::CodecError);
            }
            task->running.store(0);
            if (notify) notify();
        });
    } catch (...) {
        failToStart(FailReason::CodecError, "no thread");
    }
}

bool ConversionScheduler::FinishStep() {
    if (current_.Status() != StepStatus::Done) {
        MarkRow(currentFile_, FileState::Failed, current_.Outcome().Text());
        DropStepsOf(currentFile_);
        DiscardFile();
        return false;
    }
    // An intermediate file is read in full once the step after it succeeded.
    auto& temporaries = file_.temporaries;
    if (const auto it = std::find(temporaries.begin(), temporaries.end(), current_.source);
        it != temporaries.end()) {
        RemoveFile(*it);
        temporaries.erase(it);
    }
    file_.pending = current_.destination;
    if (!current_.lastStep) return true;

    std::string committed;
    const StepOutcome outcome = Commit(committed);
    if (!outcome.Ok()) {
        MarkRow(currentFile_, FileState::Failed, outcome.Text());
        DiscardFile();
        return false;
    }
    std::erase(temporaries, file_.pending);
    if (const auto id = IdOf(committed)) outputIds_.push_back(*id);
    if (file_.stamp) completedFiles_.emplace_back(currentFile_, file_.stamp->id);
    MarkRow(currentFile_, FileState::Done, committed);
    file_ = FileRun();
    return true;
}

StepOutcome ConversionScheduler::Commit(std::string& committed) {
    const std::string& source = sources_[size_t(currentFile_)];
    const auto now = StampOf(source);
    if (!file_.stamp || !now || *now != *file_.stamp) {
        return StepOutcome::Failed(FailReason::SourceChanged);
    }
    // Another listed source, or an output this run made, is never replaced: the output takes
    // the next free numbered name instead. This file's own source may be, now that it has been
    // read in full.
    auto isProtected = [&](const FileId& id) {
        for (size_t i = 0; i < sourceIds_.size(); ++i) {
            if (int32_t(i) != currentFile_ && sourceIds_[i] == id) return true;
        }
        return std::find(outputIds_.begin(), outputIds_.end(), id) != outputIds_.end();
    };
    const ExistingFilePolicy policy = runSettings_.general.existingFilePolicy;
    for (unsigned long long n = 0; n < 100000; ++n) {
        const std::string candidate = NumberedName(finalPath_, n);
        const auto existing = IdOf(candidate);
        const bool replace =
            policy == ExistingFilePolicy::Overwrite && existing && !isProtected(*existing);
        const int error = MoveIntoPlace(file_.pending, candidate, replace);
        if (error == 0) {
            committed = candidate;
            return StepOutcome::Done();
        }
        if (error != EEXIST)
            return StepOutcome::Failed(FailReason::WriteFailed, std::strerror(error));
        if (policy == ExistingFilePolicy::Skip)
            return StepOutcome::Failed(FailReason::OutputExists);
    }
    return StepOutcome::Failed(FailReason::OutputExists);
}

void ConversionScheduler::DiscardFile() {
    for (const auto& path : file_.temporaries) RemoveFile(path);
    file_ = FileRun();
}

void ConversionScheduler::WaitForWorker() {
    if (worker_.joinable()) worker_.join();
}

void ConversionScheduler::DropStepsOf(int32_t fileIndex) {
    while (!queue_.empty() && queue_.front().fileIndex == fileIndex) queue_.pop_front();
}

void ConversionScheduler::Skip() {
    if (finished_) return;
    if (currentFile_ == -1) {
        // Nothing started yet: skipping means the file that would start next.
        if (queue_.empty()) return;
        currentFile_ = queue_.front().fileIndex;
    }
    current_.cancel.store(1);
    WaitForWorker();
    DropStepsOf(currentFile_);
    DiscardFile();
    MarkRow(currentFile_, FileState::Cancelled);
    if (queue_.empty()) {
        FinishRun();
        return;
    }
    currentFile_ = -1;
    current_ = ConversionTask();
}

void ConversionScheduler::RequestClose() {
    if (finished_) return;
    current_.cancel.store(1);
    WaitForWorker();
    DiscardFile();
    while (!queue_.empty()) {
        MarkRow(queue_.front().fileIndex, FileState::Cancelled);
        queue_.pop_front();
    }
    if (currentFile_ != -1) MarkRow(currentFile_, FileState::Cancelled);
    FinishRun();
}

void ConversionScheduler::FinishRun() {
    DiscardFile();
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
