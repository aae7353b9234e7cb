// Row texts of the file states.
#include "pipeline/FileState.h"

namespace vlk {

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
    }
    return {};
}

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
    }
    return {};
}

}  // namespace vlk
