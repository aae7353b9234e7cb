// SPDX-License-Identifier: GPL-3.0-or-later
// The state of one listed file and the one place its row text is decided.
#pragma once

#include <string_view>

namespace vlk {

enum class FileState {
    Scheduled,
    NotScheduled,
    Done,
    Failed,
    Cancelled,
    UpToDate,  // its output is newer than it: nothing to convert
    Copied,    // done by copying it as it is (already in the target's format, or lossy)
};

// The state column's text, trailing blanks included.
std::string_view FileStateText(FileState state);
// The same states in English, for vlkconvert --lang en.
std::string_view FileStateTextEnglish(FileState state);

}  // namespace vlk
