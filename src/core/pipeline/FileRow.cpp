// SPDX-License-Identifier: GPL-3.0-or-later
// File-list row texts: size, the reader of the file's content, scheduled state and why not,
// hidden flag.
#include "pipeline/FileRow.h"

#include <charconv>
#include <cstdint>

#include "base/File.h"
#include "pipeline/SourceKinds.h"

namespace vlk {

std::string FormatFileSize(uint64_t bytes) {
    // to_chars rounds like "%.2f" but never takes a decimal comma from the process locale.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, double(bytes) / 1048576.0,
                                      std::chars_format::fixed, 2);
    return std::string(text, result.ptr) + " MB";
}

FileRow MakeFileRow(const std::string& path, bool describe) {
    FileRow row;
    row.path = path;
    const auto size = FileSize(path);
    row.size = size ? FormatFileSize(*size) : "---";

    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    row.hidden = nameStart < path.size() && path[nameStart] == '.';

    // A FIFO or a device named like audio could never be converted (and a reader might wait on
    // it): it is not scheduled, and the row says why.
    if (SourceKindForPath(path) && IsSpecialFile(path)) {
        row.description = "未知音频文件格式         ";
        row.state = FileState::NotScheduled;
        row.reason = "source unreadable: not a regular file";
        return row;
    }
    // A file that is gone keeps the row it had by its name; converting it reports it missing.
    const SourceChoice choice =
        size ? SourceKindForFile(path) : SourceChoice{SourceKindForPath(path), {}, {}};
    if (const SourceKind* kind = choice.kind) {
        row.kind = kind;
        if (describe) {
            row.description = kind->reader(path);
            if (!choice.misnamedAs.empty()) row.description += " (named " + choice.misnamedAs + ")";
        }
        if (choice.content != Content::Unknown && !IsAudio(choice.content)) {
            // Only the name chose the kind: the decoder could do nothing but fail on it.
            row.reason = "not this format: " + std::string(NotAudioText(choice.content));
        } else if (kind->decoding == SourceDecoding::ListedOnly) {
            row.reason = std::string(kind->listedOnlyWhy);
        } else {
            row.state = FileState::Scheduled;
        }
        return row;
    }
    // A file named like audio that holds something else keeps its reader's description.
    const SourceKind* named = SourceKindForPath(path);
    row.description = named && describe ? named->reader(path)
                      : named           ? std::string()
                                        : std::string("未知音频文件格式         ");
    row.reason = choice.why;
    row.state = FileState::NotScheduled;
    return row;
}

}  // namespace vlk
