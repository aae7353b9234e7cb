// SPDX-License-Identifier: GPL-3.0-or-later
// Hands a fuzz input to code that reads files: one in-memory file, rewritten for every input.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace vlk::fuzz {

class FuzzFile {
  public:
    FuzzFile() {
        fd_ = ::memfd_create("vlk-fuzz", MFD_CLOEXEC);
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    // Replaces the file's content with the input and returns a path that opens it.
    const std::string& Hold(const uint8_t* data, size_t size) {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t put = ::pwrite(fd_, data + done, size - done, off_t(done));
            if (put <= 0) std::abort();
            done += size_t(put);
        }
        return path_;
    }
    int Descriptor() const { return fd_; }

  private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace vlk::fuzz
