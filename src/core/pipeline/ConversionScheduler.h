// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler behind the progress window and vlkconvert: runs the planned steps of up to N
// files at once, each file's steps in order on a worker thread of its own, and reports row states
// and the status line through callbacks. N = 1 runs one step at a time.
//
// Outputs are committed, never written in place: every step writes a new private temporary file
// in its destination's folder, and only a file whose last step succeeded gets its output moved
// under its final name, with the existing-file policy applied at that moment. A failed, skipped
// or cancelled file leaves nothing behind. Listed sources are told apart by identity (device and
// inode), not by spelling.
//
// A temporary file is held open from its creation to its commit or removal, and steps are handed
// the held descriptor's name (HeldPath), never the file's name in the folder, which someone else
// could replace with a link; the commit moves the name only while it names the file created.
// Files whose names could clash (the same wanted name, numbered or not) are committed in list
// order, so the names a run gives do not depend on how many files it converts at once: a file
// that ends before an earlier one that may take its name waits, its slot free, until that one
// has ended.
//
// Before a file that replaces another is committed, and before any source is deleted, the output
// is flushed: fsync of the file, the rename, fsync of its folder. Other outputs are not flushed:
// their sources remain whatever a power cut leaves. Sources are deleted when the run
// ends, each only when its output still is the file committed and the source still has the stamp
// it had when its first step started; a source kept for either reason gets a warning, followed
// by its row's Done again.
//
// A note on threads (ConversionTask.h has the one for every step): every member function runs on
// the owner's thread. A worker shares with it its task's signals and its slot's busy count, which
// the worker lowers last; the owner joins a worker once the count is down. After a file's last
// step the same worker copies the tags into the output, so the owner (the interface thread in the
// desktop program) never waits on tag files; the tag warning it leaves in the outcome's detail is
// read only after the owner has joined it. When a step ends, the worker calls the
// workerFinished callback (captured when the step started) on its own thread, so the owner can tick
// at once instead of waiting for its next timer; the callback must not block. Outputs are committed
// on the owner's thread, one at a time, so names are decided in one place. No worker outlives the
// scheduler.
//
// A decoder (or the PCM step) and an encoder that reads its audio in one pass run at once, on two
// workers joined by a pipe, instead of one after the other through a temporary file: the encoder
// works while the decoder still decodes, and the audio is never written to disk twice. The two
// share the pipe and nothing else; the writer's progress stands for the pair, and the pair ends
// when both have ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/File.h"
#include "base/OutputFiles.h"
#include "engines/ConversionTask.h"
#include "engines/Engines.h"
#include "pipeline/AlbumGain.h"
#include "pipeline/FileState.h"
#include "pipeline/OutputCheck.h"
#include "settings/ConverterSettings.h"
#include "settings/LibraryOptions.h"

namespace vlk {

struct Target;

// Why a source that "delete sources" would have deleted was kept: warnings on its row.
namespace source_kept {
inline constexpr const char* kChanged = "source kept: it changed after it was converted";
inline constexpr const char* kOutputReplaced = "source kept: its output was replaced or removed";
inline constexpr const char* kNotFlushed = "source kept: its output could not be flushed to disk";
inline constexpr const char* kNotDeleted = "source kept: it could not be deleted";
}  // namespace source_kept

namespace state_texts {
inline constexpr std::string_view kIdle = "空闲";
inline constexpr std::string_view kStarting = "开始发动...       ";
inline constexpr std::string_view kNothingQueued = "队伍中无任务...    ";
}  // namespace state_texts

// "转换文件 n / total        " for the file at list position fileIndex.
std::string ConvertingStatusText(int32_t fileIndex, int32_t totalFiles);

// One file in flight, as the front ends show it.
struct FileInFlight {
    int32_t fileIndex;
    int32_t progress;  // whole-file percent
};

class ConversionScheduler {
  public:
    struct Callbacks {
        // detail is the failure's text for FileState::Failed, the committed output's path for
        // FileState::Done and FileState::Copied, and the output that is up to date for
        // FileState::UpToDate.
        std::function<void(int32_t row, FileState state, const std::string& detail)> setRowState;
        std::function<void(const std::string& text)> setStatus;
        std::function<void()> workerFinished;  // runs on a worker thread; must not block
        // Something short of a failure for a row that still ends Done, e.g. tags not copied;
        // comes before that row's Done.
        std::function<void(int32_t row, const std::string& text)> warning;
    };

    using EngineLookup = EngineRoutine (*)(std::string_view engineId);
    // Whether a step of writerId may hand its output to the next step, of readerId, through a pipe.
    using StreamRule = bool (*)(std::string_view writerId, std::string_view readerId);

    // settings is the live record; each run plans with a copy of it. lookup maps identifiers to
    // routines; tests put stand-in engines behind it, and those pass files unless a test also
    // sets a stream rule.
    explicit ConversionScheduler(const ConverterSettings* settings,
                                 EngineLookup lookup = &FindEngineRoutine)
        : settings_(settings),
          lookup_(lookup),
          streams_(lookup == &FindEngineRoutine ? &StepsCanStream : nullptr) {}
    void SetStreamRule(StreamRule streams) { streams_ = streams; }
    // The live vlk.conf options (the newer targets' settings); each run plans with a copy.
    void SetConf(const ConfFile* conf) { conf_ = conf; }
    ~ConversionScheduler();
    ConversionScheduler(const ConversionScheduler&) = delete;
    ConversionScheduler& operator=(const ConversionScheduler&) = delete;

    void SetCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

    // Replaces everything a previous run left with the steps for these files; a code that names
    // no target plans nothing. filesAtOnce overrides the record's number of files in flight
    // (0: one per core).
    void PlanTasks(int32_t targetCode, const std::vector<std::string>& files,
                   std::optional<int> filesAtOnce = std::nullopt) {
        PlanTasks(targetCode, files, {}, filesAtOnce);
    }
    // The same for files a folder walk found: relativeFolders, by list position, are their
    // sub-folders under the folder walked (empty for a file given on its own). A file whose
    // output is up to date reads FileState::UpToDate at once.
    void PlanTasks(int32_t targetCode, const std::vector<std::string>& files,
                   const std::vector<std::string>& relativeFolders,
                   std::optional<int> filesAtOnce = std::nullopt);
    // The library options the next runs plan with (naming, update, copying, verifying).
    void SetLibraryOptions(LibraryOptions options) { library_ = std::move(options); }
    // Whether this run decodes and compares every output before it is committed: then every
    // file that ends Done was verified. Files are not streamed between steps in such a run, so
    // the audio the last step was given is still there to compare with.
    bool VerifiesOutputs() const { return verifying_; }
    bool QueueEmpty() const { return queue_.empty(); }
    // How many files this run converts at once.
    int FilesAtOnce() const { return int(slots_.size()); }
    // Shows the starting status; call once when the run opens with a non-empty queue.
    void Start();

    // The 200 ms scheduling step; also called at once after workerFinished. Ends the steps that
    // finished and starts the next ones.
    void Tick();
    // Stops the first file in flight (waiting for its step to end); the others go on.
    void Skip();
    // Stops this file if it is in flight or queued.
    void Skip(int32_t fileIndex);
    // Stops the whole run: every file in flight and every queued file reads as cancelled.
    void RequestClose();

    bool Finished() const { return finished_; }
    // Whether any step is running.
    bool StepRunning() const;
    // The files in flight, in the order they started.
    std::vector<FileInFlight> InFlight() const;
    // The first file in flight: its whole-file percent, list position (-1: none) and step.
    int32_t Progress() const;
    int32_t CurrentFile() const;
    const ConversionTask& CurrentTask() const;
    int32_t TotalFiles() const { return totalFiles_; }
    // Steps of files that have not started yet.
    const std::deque<StepPlan>& Queue() const { return queue_; }

  private:
    // One file in flight: its remaining steps, the running one and its worker, and the step
    // reading the running one's output through a pipe, when the two run at once.
    struct Slot {
        int32_t fileIndex = -1;  // -1: free
        uint64_t startOrder = 0;
        std::deque<StepPlan> steps;
        std::unique_ptr<ConversionTask> task;  // from the first step on, until the slot is freed
        std::thread worker;
        bool streaming = false;
        std::unique_ptr<ConversionTask> reader;
        std::thread readerWorker;
        // How many of the slot's workers have anything left to do; a worker lowers it as its
        // last act, after the tags.
        std::atomic<int32_t> busy{0};
        std::optional<FileStamp> stamp;  // the source when its first step started
        std::string pending;             // HeldPath of the output of its last finished step
        std::string finalPath;           // the name the last step's output wants
        std::vector<TemporaryFile> temporaries;
        std::string lost;  // what an earlier step said its output lost against the source
    };
    // A file whose last step succeeded, waiting until no earlier file can take its name.
    struct FinishedFile {
        int32_t fileIndex = -1;
        std::optional<FileStamp> stamp;
        TemporaryFile output;
        std::string finalPath;
        std::string warning;
        bool flushed = false;  // its name and folder are on disk (always, when nothing asked it)
        bool replacesOutput = false;  // the file under its wanted name is its older output
    };
    // A file that was committed, with what must still hold for its source to be deleted.
    struct Completed {
        int32_t fileIndex = -1;
        FileStamp stamp;
        std::string output;
        FileId outputId;
        bool flushed = false;
    };

    Slot* SlotOf(int32_t fileIndex);
    const Slot* FirstInFlight() const;
    void StartFile(Slot& slot);
    void StartStep(Slot& slot);
    // Gives the step a new private file for its output; false (the step failed) when none can be
    // made.
    bool PrepareDestination(Slot& slot, ConversionTask& task);
    // Runs the routine on a worker of its own; pipeEnd is closed as soon as the routine returns,
    // so that the step at its other end never waits on a step that has ended.
    bool Launch(Slot& slot, ConversionTask& task, std::thread& worker, EngineRoutine routine,
                File pipeEnd);
    // Done, or Copied for a file the plan copies.
    FileState DoneState(int32_t fileIndex) const;
    // What checking the output of a file's last step needs.
    OutputCheck CheckFor(const ConversionTask& task) const;
    // Makes the slot's task the outcome of its two steps that ran at once.
    void EndStreaming(Slot& slot);
    void CancelSlot(Slot& slot);
    // Ends the slot's step that finished; frees the slot when its file is done or failed.
    void FinishStep(Slot& slot);
    // Commits every finished file whose turn has come.
    void CommitReady();
    // Removes the outputs of finished files that never got their turn (a run dropped unended).
    void DropWaiting();
    void CommitFinished(FinishedFile& file);
    StepOutcome Commit(FinishedFile& file, std::string& committed);
    // Deletes the sources of committed files that may go, when the settings ask for it.
    void DeleteSources();
    void StopSlot(Slot& slot);
    // Cancels every file in flight and waits for their workers.
    void StopAll();
    void FreeSlot(Slot& slot);
    void MarkRow(int32_t row, FileState state, const std::string& detail = {});
    void ShowStatus(const std::string& text);
    void FinishRun();
    // Writes the album gain of every album whose files have all ended.
    void SettleAlbums();

    const ConverterSettings* settings_;
    ConverterSettings runSettings_{};  // the record as it was when the run was planned
    const ConfFile* conf_ = nullptr;
    ConfFile runConf_;
    const Target* target_ = nullptr;  // what the run makes; null when it plans nothing
    LibraryOptions library_;
    bool verifying_ = false;
    EngineLookup lookup_;
    StreamRule streams_;
    Callbacks callbacks_;
    std::deque<StepPlan> queue_;
    std::vector<std::unique_ptr<Slot>> slots_;
    uint64_t started_ = 0;
    int32_t totalFiles_ = 0;
    bool finished_ = false;
    std::vector<std::string> sources_;              // by list position
    std::vector<std::optional<FileId>> sourceIds_;  // when the run was planned
    std::vector<FileId> outputIds_;                 // outputs this run committed
    std::vector<std::string> clashNames_;           // by list position: NameFamily of the output
    std::vector<bool> ended_;                       // by list position: its row has its outcome
    std::vector<bool> replacesOutput_;              // by list position, from the plan
    std::vector<bool> copied_;                      // by list position, from the plan
    std::vector<std::string> outputRoots_;          // by list position, from the plan
    std::vector<FinishedFile> waiting_;             // finished, not committed; in list order
    std::vector<Completed> completedFiles_;
    AlbumGains albums_;
};

}  // namespace vlk
