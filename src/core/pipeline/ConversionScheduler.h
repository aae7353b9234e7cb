// The scheduler behind the progress window and vlkconvert: runs the planned steps one at a time,
// each on a worker thread, and reports row states and the status line through callbacks.
//
// A note on threads: every member function runs on the owner's thread. The only thing the worker
// shares with it is the current task's four atomic fields. When a step ends, the worker calls
// the workerFinished callback (captured when the step started) on its own thread, so the owner
// can tick at once instead of waiting for its next timer; the callback must not block.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engines/ConversionTask.h"
#include "engines/Engines.h"
#include "pipeline/FileState.h"
#include "settings/ConverterSettings.h"

namespace vlk {

namespace state_texts {
inline constexpr std::string_view kIdle = "空闲";
inline constexpr std::string_view kStarting = "开始发动...       ";
inline constexpr std::string_view kNothingQueued = "队伍中无任务...    ";
}  // namespace state_texts

// "转换文件 n / total        " for the file at list position fileIndex.
std::string ConvertingStatusText(int32_t fileIndex, int32_t totalFiles);

class ConversionScheduler {
  public:
    struct Callbacks {
        // reason is the failure's text for FileState::Failed, else empty.
        std::function<void(int32_t row, FileState state, const std::string& reason)> setRowState;
        std::function<void(const std::string& text)> setStatus;
        std::function<void()> workerFinished;  // runs on the worker thread; must not block
    };

    using EngineLookup = EngineRoutine (*)(std::string_view engineId);

    // settings is the live record; each run plans with a copy of it. lookup maps identifiers to
    // routines; tests put stand-in engines behind it.
    explicit ConversionScheduler(const ConverterSettings* settings,
                                 EngineLookup lookup = &FindEngineRoutine)
        : settings_(settings), lookup_(lookup) {}
    ~ConversionScheduler();
    ConversionScheduler(const ConversionScheduler&) = delete;
    ConversionScheduler& operator=(const ConversionScheduler&) = delete;

    void SetCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

    // Replaces everything a previous run left with the steps for these files; a code that names
    // no target plans nothing.
    void PlanTasks(int32_t targetCode, const std::vector<std::string>& files);
    bool QueueEmpty() const { return queue_.empty(); }
    // Shows the starting status; call once when the run opens with a non-empty queue.
    void Start();

    // The 200 ms scheduling step; also called at once after workerFinished.
    void Tick();
    // Stops the current file (waiting for its step to end) and goes on with the next one.
    void Skip();
    // Stops the whole run: the current and every queued file read as cancelled.
    void RequestClose();

    bool Finished() const { return finished_; }
    bool StepRunning() const { return current_.running.load() != 0; }
    int32_t Progress() const { return current_.progress.load(); }
    int32_t CurrentFile() const { return currentFile_; }
    int32_t TotalFiles() const { return totalFiles_; }
    const ConversionTask& CurrentTask() const { return current_; }
    const std::deque<ConversionTask>& Queue() const { return queue_; }

  private:
    void StartCurrent();
    void WaitForWorker();
    void DropStepsOf(int32_t fileIndex);
    void MarkRow(int32_t row, FileState state, const std::string& reason = {});
    void ShowStatus(const std::string& text);
    void FinishRun();

    const ConverterSettings* settings_;
    ConverterSettings runSettings_{};  // the record as it was when the run was planned
    EngineLookup lookup_;
    Callbacks callbacks_;
    std::deque<ConversionTask> queue_;
    ConversionTask current_;
    std::thread worker_;
    int32_t currentFile_ = -1;
    int32_t totalFiles_ = 0;
    bool finished_ = false;
    // Sources of started steps, with their file; only files that finished are ever deleted.
    std::vector<std::pair<int32_t, std::string>> startedSources_;
    std::vector<std::string> temporaryFiles_;
    std::set<std::string> writtenPaths_;
    std::set<int32_t> completedFiles_;
};

}  // namespace vlk
