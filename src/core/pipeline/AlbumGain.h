// SPDX-License-Identifier: GPL-3.0-or-later
// Album gain for a run: which files make an album (the files of one source folder), what each
// measured, and writing the album's gain into its committed outputs once every file of it has
// ended. Runs on the scheduler's owner thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/OutputFiles.h"
#include "engines/Loudness.h"
#include "tags/TagCopy.h"

namespace vlk {

class AlbumGains {
  public:
    // Groups the run's sources (by list position) into albums; with albums off it keeps
    // nothing.
    void Plan(const std::vector<std::string>& sources, bool albums);
    bool On() const { return !albumOf_.empty(); }
    // What a file's last step measured, and where its output went.
    void Measured(int32_t file, LoudnessResult loudness);
    void Committed(int32_t file, std::string output, FileId id);

    // A file that keeps track gain only, or whose album gain could not be written, with the
    // reason and its committed output.
    using Warn =
        std::function<void(int32_t file, const std::string& text, const std::string& output)>;
    // Settles every album whose files have all ended (ended, by list position): when every
    // one of them was converted and measured, its outputs get the album's gain besides their
    // own (job gives the output's tag format, reader and limits); otherwise each output that
    // was made keeps its track gain and gets a warning.
    void Settle(const std::vector<bool>& ended, const tags::TagCopyJob& job, const Warn& warn);

  private:
    struct File {
        std::optional<LoudnessResult> loudness;
        std::string output;
        FileId id;
    };
    std::vector<size_t> albumOf_;               // by list position
    std::vector<std::vector<int32_t>> albums_;  // list positions of each album's files
    std::vector<bool> settled_;                 // by album
    std::vector<File> files_;                   // by list position
};

}  // namespace vlk
