// Row texts: size and state now; the format readers fill the description.
#include "inspection/FileRow.h"

#include <algorithm>
#include <cstdio>

#include "base/File.h"

namespace vlk {

FileRow MakeFileRow(const std::string& path) {
    FileRow row;
    row.path = path;
    // Sizes are shown in mebibytes with two decimals, so 1572864 bytes gives "1.50 MB"; "---" when
    // FileSize gives no value.
    if (const auto size = FileSize(path)) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f MB", double(*size) / 1048576.0);
        row.size = text;
    } else {
        row.size = "---";
    }
    const size_t slash = path.find_last_of('/');
    // With no slash the whole path is the name; a name like ".wav" marks the row hidden.
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    row.hidden = !name.empty() && name[0] == '.';
    // With no dot, npos + 1 wraps to 0, so the whole path is lowercased and compared.
    std::string ext = path.substr(path.find_last_of('.') + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const bool known = ext == "wav" || ext == "mp3" || ext == "mp2" || ext == "ogg" ||
                       ext == "ape" || ext == "vqf";
    row.description = "未知音频文件格式         ";
    row.state = known ? "预定的   " : "未预定的   ";
    return row;
}

}  // namespace vlk
