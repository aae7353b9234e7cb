// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system side of committed outputs: exclusive temporary files beside the output, held
// open from creation to commit, file identities and stamps, flushing, and moving a finished file
// under its final name with or without replacing.
//
// A temporary file sits in the output folder, which other users may be able to write to: its
// name can be replaced by a link or another file at any time. So the file is only ever reached
// through the descriptor made when it was created (HeldPath for code that wants a path), or
// reopened by name with OpenCreatedFile, which refuses anything but the very file created; and
// the commit moves the name only while it still names that file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/File.h"

namespace vlk {

// Every temporary file of ours starts with this, so a user who finds one knows where it came from.
inline constexpr std::string_view kTemporaryPrefix = "Temp-VLK-File";

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// What a source looked like when it was read; compared again before its output is committed
// and before it is deleted. The change time catches an edit that put the old modification time
// back.
struct FileStamp {
    FileId id;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The identity of whatever the path names (links followed); none when nothing is there.
std::optional<FileId> IdOf(const std::string& path);
// The identity of the directory entry itself: a link is not followed.
std::optional<FileId> EntryIdOf(const std::string& path);
std::optional<FileId> IdOf(const File& file);
std::optional<FileStamp> StampOf(const std::string& path);

struct TemporaryFile {
    std::string path;  // empty on failure
    int error = 0;     // errno of the failure
    File file;         // open for reading and writing
    FileId id;         // of the file created
};

// A new, empty, regular file "<folder>/Temp-VLK-File-<random>" created exclusively: never
// through a link and never over anything that exists. folder may end with '/'. The file stays
// open in the result: keep it open until the file is committed or removed.
TemporaryFile CreateTemporaryFile(const std::string& folder);

// A name for what an open descriptor refers to ("/proc/self/fd/N"). Opening it reaches that very
// file even when its directory entry has since been renamed or replaced, so code that takes a
// path (an engine, a plug-in, a tag library) can be handed the held file instead of its name.
std::string HeldPath(const File& file);

// Reopens a file this process created, by its name, for code that cannot be handed the held
// descriptor: flags are open(2) flags (O_RDONLY, O_WRONLY or O_RDWR, optionally O_TRUNC; O_CREAT
// is ignored). The open never follows a link, never waits on a FIFO, and the result is closed
// again (giving no file, errno ESTALE) unless it is the file with identity expected; a link in
// its place gives ELOOP. A caller that needs a library to read or write the file passes it the
// descriptor of the result, or a copy of it for one that closes what it is given (TagLib's
// FileStream(int) does).
File OpenCreatedFile(const std::string& path, const FileId& expected, int flags);

// Whether path (not followed when a link) names the file with this identity.
bool NamesFile(const std::string& path, const FileId& id);

// fsync of an open file; of a folder (given by its path, which may end with '/'; empty is the
// current directory) so that renames and removals in it outlast a power cut.
bool SyncFile(const File& file);
bool SyncFolder(const std::string& folder);

// Moves from to to. Without replace, an existing "to" is never touched: the call fails with
// EEXIST. With replace, an existing "to" is swapped out in one step. Returns 0 or an errno.
int MoveIntoPlace(const std::string& from, const std::string& to, bool replace);

// MoveIntoPlace for a file this process created: moves from only while it still names the file
// with identity id, and checks afterwards that to names it. ESTALE when from or to named another
// file (something replaced the temporary name); other values as MoveIntoPlace.
int CommitCreatedFile(const std::string& from, const FileId& id, const std::string& to,
                      bool replace);

}  // namespace vlk
