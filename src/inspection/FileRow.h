// The four column texts and the dimmed flag of one file-list row.
#pragma once

#include <string>

namespace vlk {

struct FileRow {
    std::string path;         // column 0: the path as listed
    std::string size;         // column 1: "%.2f MB" of the true size, or "---"
    std::string description;  // column 2: the reader's text or "未知音频文件格式         "
    std::string state;        // column 3: "预定的   " or "未预定的   "
    bool hidden = false;      // dimmed row (file name starts with '.')
};

FileRow MakeFileRow(const std::string& path);

}  // namespace vlk
