// File-list row texts: size, reader chosen by extension, scheduled state, hidden flag.
#include "inspection/FileRow.h"

#include <charconv>
#include <cstdint>

#include "base/File.h"
#include "inspection/InfoReaders.h"

namespace vlk {
namespace {

using Reader = std::string (*)(const std::string&);

struct KnownKind {
    const char* extension;
    Reader reader;
};

constexpr KnownKind kKnownKinds[] = {
    {"wav", GetWavFileInfo},       {"mp3", GetMpegFileInfo}, {"mp2", GetMpegFileInfo},
    {"ogg", GetOggVorbisFileInfo}, {"ape", GetApeFileInfo},  {"vqf", GetTwinVqFileInfo},
};

// ASCII only: the extensions we know are ASCII, and other bytes of a UTF-8 path must not be
// altered by a locale's idea of case.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::string FormatFileSize(uint64_t bytes) {
    // to_chars rounds like "%.2f" but never takes a decimal comma from the process locale.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, double(bytes) / 1048576.0,
                                      std::chars_format::fixed, 2);
    return std::string(text, result.ptr) + " MB";
}

FileRow MakeFileRow(const std::string& path) {
    FileRow row;
    row.path = path;
    const auto size = FileSize(path);
    row.size = size ? FormatFileSize(*size) : "---";

    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    row.hidden = nameStart < path.size() && path[nameStart] == '.';

    // The text after the last '.' of the whole path; without any '.', the whole path, which
    // matches no known extension.
    const size_t dot = path.find_last_of('.');
    const std::string extension =
        LowerAscii(dot == std::string::npos ? path : path.substr(dot + 1));
    for (const KnownKind& kind : kKnownKinds) {
        if (extension == kind.extension) {
            row.description = kind.reader(path);
            row.state = "预定的   ";
            return row;
        }
    }
    row.description = "未知音频文件格式         ";
    row.state = "未预定的   ";
    return row;
}

}  // namespace vlk
