// SPDX-License-Identifier: GPL-3.0-or-later
// Exclusive temporary files held open, file identities and stamps, flushing, and no-replace
// renames.
#include "base/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace vlk {

namespace {

// Seconds and nanoseconds folded into one count, so a stamp compares as plain integers: 3 s and
// 250 ns give 3000000250.
int64_t Nanoseconds(const timespec& time) {
    return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

std::optional<FileId> IdOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> EntryIdOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// A closed File gives no identity without calling fstat at all.
std::optional<FileId> IdOf(const File& file) {
    struct stat st {};
    if (!file || ::fstat(file.Descriptor(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{{st.st_dev, st.st_ino},
                     uint64_t(st.st_size),
                     Nanoseconds(st.st_mtim),
                     Nanoseconds(st.st_ctim)};
}

std::string HeldPath(const File& file) {
    return "/proc/self/fd/" + std::to_string(file.Descriptor());
}

File OpenCreatedFile(const std::string& path, const FileId& expected, int flags) {
    // Only the access mode and O_TRUNC survive, so O_CREAT or anything else a caller passes is
    // dropped and this call can never create a file.
    flags &= O_ACCMODE | O_TRUNC;
    // Without O_TRUNC first: a file that turns out not to be ours must be left as it was.
    File file = File::Adopt(
        ::open(path.c_str(), (flags & O_ACCMODE) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) return file;
    // The identity is checked before anything is changed: a file that is not the expected one is
    // closed untouched, and the caller sees ESTALE.
    if (IdOf(file) != std::optional<FileId>(expected)) {
        file.Close();
        errno = ESTALE;
        return file;
    }
    // O_NONBLOCK was there only so the open itself could not hang; it is cleared so later reads
    // and writes block normally, and truncation waits until the file is known to be ours.
    const int status = ::fcntl(file.Descriptor(), F_GETFL);
    if (status < 0 || ::fcntl(file.Descriptor(), F_SETFL, status & ~O_NONBLOCK) != 0 ||
        ((flags & O_TRUNC) && ::ftruncate(file.Descriptor(), 0) != 0)) {
        return File();
    }
    return file;
}

bool NamesFile(const std::string& path, const FileId& id) {
    return EntryIdOf(path) == std::optional<FileId>(id);
}

bool SyncFile(const File& file) {
    return file && ::fsync(file.Descriptor()) == 0;
}

// An empty folder means the current directory, matching how CreateTemporaryFile builds paths.
bool SyncFolder(const std::string& folder) {
    const File directory = File::Adopt(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory && ::fsync(directory.Descriptor()) == 0;
}

TemporaryFile CreateTemporaryFile(const std::string& folder) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread, seeded once, so workers creating temporaries at the same time
    // share no generator state.
    thread_local std::mt19937_64 random(std::random_device{}());
    std::string base = folder.empty() ? "./" : folder;
    if (base.back() != '/') base += '/';
    base += kTemporaryPrefix;
    base += '-';
    int error = EEXIST;
    // Only a name collision (EEXIST) earns another try, up to 100 of them; any other error ends
    // the loop and is returned as it is.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        std::string path = base;
        // Ten characters drawn from the 62 letters and digits make the random tail of the name.
        for (int i = 0; i < 10; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
        // O_EXCL with O_CREAT never follows a link at the last component; O_NOFOLLOW says so.
        File file = File::Adopt(
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file) {
            const auto id = IdOf(file);
            // Without an identity the file could never be committed safely, so it is removed at
            // once.
            if (!id) {
                ::unlink(path.c_str());
                return {{}, errno, File(), {}};
            }
            return {std::move(path), 0, std::move(file), *id};
        }
        error = errno;
    }
    return {{}, error, File(), {}};
}

int MoveIntoPlace(const std::string& from, const std::string& to, bool replace) {
    if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // Only the errors that mean the file system lacks RENAME_NOREPLACE fall back to a hard link;
    // EEXIST and the rest are returned.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
    // A file system without no-replace renames: a hard link fails on an existing name just the
    // same, and the temporary name is dropped after it.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

int CommitCreatedFile(const std::string& from, const FileId& id, const std::string& to,
                      bool replace) {
    // The name is checked before the move and the destination after it; both checks use lstat, so
    // a link put in place of the file fails them.
    if (!NamesFile(from, id)) return ESTALE;
    if (const int error = MoveIntoPlace(from, to, replace)) return error;
    return NamesFile(to, id) ? 0 : ESTALE;
}

}  // namespace vlk
