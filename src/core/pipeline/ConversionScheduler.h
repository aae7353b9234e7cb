// The scheduler behind the progress window and vlkconvert: runs the planned steps one at a time,
// each on a worker thread, and reports row states and the status line through callbacks.
//
// Outputs are committed, never written in place: every step writes a new private temporary file
// in its destination's folder, and only a file whose last step succeeded gets its output moved
// under its final name, with the existing-file policy applied at that moment. A failed, skipped
// or cancelled file leaves nothing behind. Listed sources are told apart by identity (device and
// inode), not by spelling.
//
// A note on threads: every member function runs on the owner's thread. The only thing the worker
// shares with it is the current task's four atomic fields. When a step ends, the worker calls
// the workerFinished callback (captured when the step started) on its own thread, so the owner
// can tick at once instead of waiting for its next timer; the callback must not block.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/OutputFiles.h"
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
        // detail is the failure's text for FileState::Failed and the committed output's path
        // for FileState::Done.
        std::function<void(int32_t row, FileState state, const std::string& detail)> setRowState;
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
    // What the scheduler keeps of the file whose steps are running.
    struct FileRun {
        int32_t fileIndex = -1;
        std::optional<FileStamp> stamp;  // the source when its first step started
        std::string pending;             // the output of its last finished step
        std::vector<std::string> temporaries;
    };

    void StartCurrent();
    // Ends the current step that finished; false when its file failed.
    bool FinishStep();
    StepOutcome Commit(std::string& committed);
    void DiscardFile();
    void WaitForWorker();
    void DropStepsOf(int32_t fileIndex);
    void MarkRow(int32_t row, FileState state, const std::string& detail = {});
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
    FileRun file_;
    std::string finalPath_;                        // the name the current step's output wants
    std::vector<std::string> sources_;             // by list position
    std::vector<std::optional<FileId>> sourceIds_;  // when the run was planned
    std::vector<FileId> outputIds_;                 // outputs this run committed
    // Files that converted, with their source's identity when their conversion started.
    std::vector<std::pair<int32_t, FileId>> completedFiles_;
};

}  // namespace vlk
