// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a file for the info readers and reading its leading bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vlk {

// A regular file opened read-only for description, closed on destruction. Anything else (a
// missing path, a folder, a pipe or device that could block) does not open, so a reader answers
// "File Doesnot Exist Or In Use" for it.
class InfoFile {
  public:
    explicit InfoFile(const std::string& path);
    ~InfoFile();
    InfoFile(const InfoFile&) = delete;
    InfoFile& operator=(const InfoFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    uint64_t Size() const { return size_; }
    // The bytes from offset on, up to n; fewer (or none) where the file ends or a read fails.
    std::vector<uint8_t> ReadAt(uint64_t offset, size_t n) const;

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The text every reader returns for a file it cannot open.
inline constexpr const char* kInfoCannotOpen = "File Doesnot Exist Or In Use";

}  // namespace vlk
