// The file-system side of committed outputs: exclusive temporary files beside the output, file
// identities, and moving a finished file under its final name with or without replacing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vlk {

// Every temporary file of ours starts with this, so a user who finds one knows where it came from.
inline constexpr std::string_view kTemporaryPrefix = "Temp-VLK-File";

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// What a source looked like when its conversion started; compared again when it ends.
struct FileStamp {
    FileId id;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The identity of whatever the path names (links followed); none when nothing is there.
std::optional<FileId> IdOf(const std::string& path);
std::optional<FileStamp> StampOf(const std::string& path);

struct TemporaryFile {
    std::string path;  // empty on failure
    int error = 0;     // errno of the failure
};

// A new, empty, regular file "<folder>/Temp-VLK-File-<random>" created exclusively: never
// through a link and never over anything that exists. folder may end with '/'.
TemporaryFile CreateTemporaryFile(const std::string& folder);

// Moves from to to. Without replace, an existing "to" is never touched: the call fails with
// EEXIST. With replace, an existing "to" is swapped out in one step. Returns 0 or an errno.
int MoveIntoPlace(const std::string& from, const std::string& to, bool replace);

}  // namespace vlk
