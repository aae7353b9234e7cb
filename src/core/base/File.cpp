// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX implementation of the RAII file handle.
#include "base/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace vlk {

// A self-move is skipped because Close would otherwise drop the descriptor and then copy back the
// -1 it just stored.
File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

File File::OpenRead(const std::string& path, OpenError* error) {
    // Every refusal returns an empty File; the reason is stored only when the caller passed a
    // place for it.
    auto fail = [error](OpenError why) {
        if (error) *error = why;
        return File();
    };
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    File file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file) return fail(IsResourceError(errno) ? OpenError::Resources : OpenError::System);
    struct stat st {};
    if (::fstat(file.fd_, &st) != 0) return fail(OpenError::System);
    // The open was non-blocking, so a FIFO or device gets here at once and is refused after fstat.
    if (!S_ISREG(st.st_mode)) return fail(OpenError::NotRegular);
    // Clears O_NONBLOCK again so later reads on the regular file wait for data as usual.
    const int flags = ::fcntl(file.fd_, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(OpenError::System);
    if (error) *error = OpenError::None;
    return file;
}

File File::Create(const std::string& path) {
    // O_NONBLOCK: a FIFO in the way fails at once (no reader) instead of waiting for one.
    File file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    // A failed open leaves flags at -1 and returns an empty File; if fcntl fails, the opened file
    // is closed when `file` is destroyed.
    const int flags = file ? ::fcntl(file.fd_, F_GETFL) : -1;
    if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return File();
    return file;
}

File File::Duplicate(int fd) {
    // The copy gets the lowest free descriptor with close-on-exec set; a negative fd or a failed
    // fcntl both give an empty File.
    return File(fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

size_t File::Read(void* buffer, size_t n) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (fd_ >= 0 && done < n) {
        ssize_t got = ::read(fd_, out + done, n - done);
        if (got < 0 && errno == EINTR) continue;
        // End of file and errors both stop the loop, so a short count does not say which one
        // happened.
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

bool File::Write(const void* buffer, size_t n) {
    const auto* in = static_cast<const char*>(buffer);
    size_t done = 0;
    while (fd_ >= 0 && done < n) {
        ssize_t put = ::write(fd_, in + done, n - done);
        if (put < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure rather than being retried forever.
        if (put <= 0) return false;
        done += size_t(put);
    }
    return done == n;
}

bool File::Seek(uint64_t offset) {
    // Offsets past LLONG_MAX would turn negative as off_t, so they are refused; success means
    // lseek landed exactly on the offset.
    return fd_ >= 0 && offset <= uint64_t(LLONG_MAX) &&
           ::lseek(fd_, off_t(offset), SEEK_SET) == off_t(offset);
}

std::optional<uint64_t> File::Tell() const {
    if (fd_ < 0) return std::nullopt;
    off_t pos = ::lseek(fd_, 0, SEEK_CUR);
    if (pos < 0) return std::nullopt;
    return uint64_t(pos);
}

std::optional<uint64_t> File::Size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
    return uint64_t(st.st_size);
}

bool File::Close() {
    if (fd_ < 0) return true;
    int rc = ::close(fd_);
    // The descriptor is forgotten even when close fails, so the destructor never closes it a
    // second time.
    fd_ = -1;
    return rc == 0;
}

bool IsResourceError(int error) {
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling symlink still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSpecialFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::optional<uint64_t> FileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return uint64_t(st.st_size);
}

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::string CurrentDirectory() {
    std::string buffer(4096, '\0');
    // A working directory longer than the 4096-byte buffer gives an empty string.
    if (!::getcwd(buffer.data(), buffer.size())) return {};
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

}  // namespace vlk
