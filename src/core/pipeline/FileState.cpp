// SPDX-License-Identifier: GPL-3.0-or-later
// Row texts of the file states.
#include "pipeline/FileState.h"

namespace vlk {

// Several row texts end in spaces, and those spaces are part of the returned view. Each enumerator
// has its own case. The empty view after the switch is reached only for a value outside the
// enumeration.
std::string_view FileStateText(FileState state) {
    switch (state) {
        case FileState::Scheduled:
            return "预定的   ";
        case FileState::NotScheduled:
            return "未预定的   ";
        case FileState::Done:
            return "完成";
        case FileState::Failed:
            return "发生错误     ";
        case FileState::Cancelled:
            return "已取消   ";
        case FileState::UpToDate:
            return "已是最新";
        case FileState::Copied:
            return "已复制";
    }
    return {};
}

// Plain names without padding, one per state, for text that is not the list's row column. A value
// outside the enumeration also yields an empty view.
std::string_view FileStateTextEnglish(FileState state) {
    switch (state) {
        case FileState::Scheduled:
            return "scheduled";
        case FileState::NotScheduled:
            return "not scheduled";
        case FileState::Done:
            return "done";
        case FileState::Failed:
            return "failed";
        case FileState::Cancelled:
            return "cancelled";
        case FileState::UpToDate:
            return "up to date";
        case FileState::Copied:
            return "copied";
    }
    return {};
}

}  // namespace vlk
