// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of one file-list row, computed from the file's path.
#pragma once

#include <cstdint>
#include <string>

#include "pipeline/FileState.h"

namespace vlk {

struct SourceKind;

struct FileRow {
    std::string path;         // column 0: the path as listed
    std::string size;         // column 1: "%.2f MB" of the true 64-bit size, or "---"
    std::string description;  // column 2: the reader's text or "未知音频文件格式         "
    FileState state = FileState::NotScheduled;  // column 3: scheduled or not
    bool hidden = false;                        // dimmed row (file name starts with '.')
    std::string reason;                         // why a file is not scheduled; empty otherwise
    const SourceKind* kind = nullptr;           // how it would be read; null when it would not be
};

// Looks the file up, picks the info reader of its source kind (by its content, else by the file
// name's extension) and fills the row; a file whose name names another kind says so. A file named
// like audio whose bytes are plainly something else (a text, an image) is described by its name's
// reader but not scheduled. Never fails: a missing file still gets a row. Without describe, the
// reader is not run and a file of a known kind gets an empty description, for a caller that
// describes it elsewhere (reading a file may take long).
FileRow MakeFileRow(const std::string& path, bool describe = true);

// The size column's text for a size in bytes: megabytes with two decimals.
std::string FormatFileSize(uint64_t bytes);

}  // namespace vlk
