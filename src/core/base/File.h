// SPDX-License-Identifier: GPL-3.0-or-later
// RAII POSIX file handle and the few file-system queries the core needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vlk {

class File {
  public:
    File() = default;
    ~File() { Close(); }
    File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Why OpenRead gave no file. Resources: the process or the system is out of descriptors or
    // memory, which says nothing about the file.
    enum class OpenError { None, NotRegular, Resources, System };

    // Opens an existing regular file for reading. Anything else (a FIFO, a device, a folder) is
    // refused without blocking, so a user's odd file can neither hang nor feed us forever.
    static File OpenRead(const std::string& path, OpenError* error = nullptr);
    // Creates the file anew (truncating an old one) for writing; never waits on a FIFO.
    static File Create(const std::string& path);
    // A descriptor of its own for what fd refers to (a pipe end handed to a step).
    static File Duplicate(int fd);
    // Takes over an open descriptor.
    static File Adopt(int fd) { return File(fd); }

    bool IsOpen() const { return fd_ >= 0; }
    explicit operator bool() const { return IsOpen(); }
    int Descriptor() const { return fd_; }

    // Reads up to n bytes, retrying short reads; returns how many arrived (0 at the end or on
    // error).
    size_t Read(void* buffer, size_t n);
    // Writes all n bytes; false on any short write or error.
    bool Write(const void* buffer, size_t n);
    bool Seek(uint64_t offset);
    // Nothing for a pipe, which can only be read or written in order.
    std::optional<uint64_t> Tell() const;
    std::optional<uint64_t> Size() const;
    // Closes the file; false when the final flush to the file system reported an error.
    bool Close();

  private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Whether an errno says the process or the system ran out of descriptors or memory.
bool IsResourceError(int error);

// True when anything exists at path (also a file we may not read).
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// True when path names (links followed) something that is there but is not a regular file.
bool IsSpecialFile(const std::string& path);
std::optional<uint64_t> FileSize(const std::string& path);
bool RemoveFile(const std::string& path);
std::string CurrentDirectory();

}  // namespace vlk
