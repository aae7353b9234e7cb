// The state of one listed file and the one place its row text is decided.
#pragma once

#include <string_view>

namespace vlk {

enum class FileState { Scheduled, NotScheduled, Done, Failed, Cancelled };

// The state column's text, trailing blanks included.
std::string_view FileStateText(FileState state);
// The same states in English, for vlkconvert --lang en.
std::string_view FileStateTextEnglish(FileState state);

}  // namespace vlk
