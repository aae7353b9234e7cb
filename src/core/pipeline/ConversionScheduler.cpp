// Running the planned steps: the scheduling tick, Skip, the close request and the final cleanup.
#include "pipeline/ConversionScheduler.h"

#include <cstdio>

#include "base/File.h"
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

void ConversionScheduler::PlanTasks(std::string_view engineId,
                                    const std::vector<std::string>& files) {
    WaitForWorker();
    TaskPlan plan = vlk::PlanTasks(engineId, files, *settings_);
    queue_ = std::move(plan.queue);
    totalFiles_ = plan.totalFiles;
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

    const bool failed = current_.result.load() != 1;
    if (failed) {
        MarkRow(currentFile_, state_texts::kError);
        DropStepsOf(currentFile_);
    }
    if (queue_.empty()) {
        if (!failed) {
            MarkRow(currentFile_, state_texts::kDone);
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
            MarkRow(previous, state_texts::kDone);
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
    if (!routine) return;  // nothing runs; the next tick sees a failed step
    // Marked running before the thread exists, so a just-started step is never taken for a
    // finished one.
    current_.running.store(1);
    try {
        worker_ = std::thread([task = &current_, routine, notify = callbacks_.workerFinished] {
            try {
                routine(task);
            } catch (...) {
                task->result.store(0);
            }
            task->running.store(0);
            if (notify) notify();
        });
    } catch (...) {
        current_.running.store(0);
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
    MarkRow(currentFile_, state_texts::kCancelled);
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
        MarkRow(queue_.front().fileIndex, state_texts::kCancelled);
        queue_.pop_front();
    }
    if (currentFile_ != -1) MarkRow(currentFile_, state_texts::kCancelled);
    FinishRun();
}

void ConversionScheduler::FinishRun() {
    for (const auto& path : temporaryFiles_) RemoveFile(path);
    if (settings_->general.afterConversion == 2) {
        for (const auto& [fileIndex, path] : startedSources_) {
            // A source is the user's only copy: it goes only when its file converted, and never
            // when this run wrote its output under the same name.
            if (completedFiles_.count(fileIndex) && !writtenPaths_.count(path)) RemoveFile(path);
        }
    }
    finished_ = true;
}

void ConversionScheduler::MarkRow(int32_t row, std::string_view state) {
    if (callbacks_.setRowState) callbacks_.setRowState(row, state);
}

void ConversionScheduler::ShowStatus(const std::string& text) {
    if (callbacks_.setStatus) callbacks_.setStatus(text);
}

}  // namespace vlk
