// SPDX-License-Identifier: GPL-3.0-or-later
// Reading list rows on worker threads: what one file's row says (texts, state, duration, stamp)
// and a small pool of threads that reads many of them while the caller goes on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/OutputFiles.h"
#include "pipeline/FileRow.h"

namespace vlk {

struct RowFacts {
    FileRow row;  // as MakeFileRow describes it
    // The audio's length where the headers tell it (WAV, MPEG audio); -1 when unknown.
    int64_t durationMs = -1;
    std::optional<FileStamp> stamp;  // the file as it was read; none for a missing file
};

// Describes the file at path for the list. Never throws.
RowFacts ReadRowFacts(const std::string& path);

// A stamp in 64 bits, for a list that keeps many (never 0).
uint64_t StampHash(const FileStamp& stamp);

// Worker threads that read rows in the order they were asked for. Results wait in the pool until
// Take() collects them; wake() is called on a worker thread whenever results start waiting, so the
// owner can arrange to collect them on its own thread. Destroying the pool drops what was not
// read yet and waits for the rows being read (a slow description is told to give up).
class RowReaderPool {
  public:
    struct Job {
        uint64_t id = 0;  // the caller's name for the row
        std::string path;
        // StampHash of the stamp the row was read with before, 0 for none: the file is read
        // again only if it changed.
        uint64_t known = 0;
    };
    struct Result {
        uint64_t id = 0;
        bool unchanged = false;  // the file still has the known stamp; facts are empty
        RowFacts facts;
    };

    RowReaderPool(int threads, std::function<void()> wake);
    ~RowReaderPool();
    RowReaderPool(const RowReaderPool&) = delete;
    RowReaderPool& operator=(const RowReaderPool&) = delete;

    void Submit(std::vector<Job> jobs);
    std::vector<Result> Take();

  private:
    void Work();

    std::function<void()> wake_;
    std::mutex mutex_;
    std::condition_variable jobsReady_;
    std::deque<Job> jobs_;
    std::vector<Result> results_;
    bool stopping_ = false;
    std::atomic<bool> stopRequested_{false};  // stopping_, for descriptions under way
    std::vector<std::thread> threads_;
};

}  // namespace vlk
