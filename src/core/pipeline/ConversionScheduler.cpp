// Running the planned steps: the scheduling tick, Skip, the close request and the final cleanup.
#include "pipeline/ConversionScheduler.h"

#include <cstdio>

#include "base/File.h"
#include "pipeline/Targets.h"
#include "pipeline/TaskPlanner.h"

namespace vlk {
namespace {

bool EndsInTemporaryName(const std::string& path) {
    return path.size() >= kTemporaryFileName.size() &&
           std::string_view(path).substr(path.size() - kTemporaryFileName.size()) ==
               kTemporaryFileName;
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
}

void ConversionScheduler::PlanTasks(int32_t targetCode, const std::vector<std::string>& files) {
    WaitForWorker();
    runSettings_ = *settings_;
    queue_.clear();
    totalFiles_ = int32_t(files.size());
    if (const Target* target = TargetByCode(targetCode)) {
        TaskPlan plan = vlk::PlanTasks(*target, files, runSettings_);
        queue_ = std::move(plan.queue);
        totalFiles_ = plan.totalFiles;
    }
    currentFile_ = -1;
    finished_ = false;
    startedSources_.clear();
    temporaryFiles_.clear();
    writtenPaths_.clear();
    completedFiles_.clear();
    current_ = ConversionTask();
}

void ConversionScheduler::Start() {
    ShowStatus(std::string(state_texts::kStarting));
}

void ConversionScheduler::Tick() {
    if (finished_ || current_.running.load() != 0) return;
    WaitForWorker();  // the step has ended; let its thread go before the record is reused

    if (currentFile_ == -1) {
        if (queue_.empty()) {
            FinishRun();
            return;
        }
        current_ = queue_.front();
        queue_.pop_front();
        currentFile_ = current_.fileIndex;
        ShowStatus(ConvertingStatusText(currentFile_, totalFiles_));
        StartCurrent();
        return;
    }

    const bool failed = current_.Status() != StepStatus::Done;
    if (failed) {
        MarkRow(currentFile_, FileState::Failed, current_.Outcome().Text());
        DropStepsOf(currentFile_);
    }
    if (queue_.empty()) {
        if (!failed) {
            MarkRow(currentFile_, FileState::Done);
            completedFiles_.insert(currentFile_);
        }
        FinishRun();
        return;
    }
    const int32_t previous = currentFile_;
    current_ = queue_.front();
    queue_.pop_front();
    if (current_.fileIndex != previous) {
        if (!failed) {
            MarkRow(previous, FileState::Done);
            completedFiles_.insert(previous);
        }
        ShowStatus(ConvertingStatusText(current_.fileIndex, totalFiles_));
    }
    currentFile_ = current_.fileIndex;
    StartCurrent();
}

void ConversionScheduler::StartCurrent() {
    if (!EndsInTemporaryName(current_.source)) {
        startedSources_.emplace_back(current_.fileIndex, current_.source);
    }
    if (EndsInTemporaryName(current_.destination)) temporaryFiles_.push_back(current_.destination);
    writtenPaths_.insert(current_.destination.empty() ? current_.source : current_.destination);

    const EngineRoutine routine = lookup_(current_.engineId);
    if (!routine) {
        // Nothing runs; the next tick sees a failed step.
        FailStep(&current_, FailReason::PluginMissing, "no engine " + current_.engineId);
        return;
    }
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
        FailStep(&current_, FailReason::CodecError, "no thread");
    }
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
    while (!queue_.empty()) {
        MarkRow(queue_.front().fileIndex, FileState::Cancelled);
        queue_.pop_front();
    }
    if (currentFile_ != -1) MarkRow(currentFile_, FileState::Cancelled);
    FinishRun();
}

void ConversionScheduler::FinishRun() {
    for (const auto& path : temporaryFiles_) RemoveFile(path);
    if (runSettings_.general.afterConversion == AfterConversion::DeleteSource) {
        for (const auto& [fileIndex, path] : startedSources_) {
            // A source is the user's only copy: it goes only when its file converted, and never
            // when this run wrote its output under the same name.
            if (completedFiles_.count(fileIndex) && !writtenPaths_.count(path)) RemoveFile(path);
        }
    }
    finished_ = true;
}

void ConversionScheduler::MarkRow(int32_t row, FileState state, const std::string& reason) {
    if (callbacks_.setRowState) callbacks_.setRowState(row, state, reason);
}

void ConversionScheduler::ShowStatus(const std::string& text) {
    if (callbacks_.setStatus) callbacks_.setStatus(text);
}

}  // namespace vlk
