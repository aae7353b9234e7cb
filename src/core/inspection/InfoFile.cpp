// SPDX-License-Identifier: GPL-3.0-or-later
// Non-blocking, regular-files-only opening and positioned reads for the info readers.
#include "inspection/InfoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace vlk {

InfoFile::InfoFile(const std::string& path) {
    // O_NONBLOCK so that opening a FIFO named like an audio file cannot hang the list.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = uint64_t(st.st_size);
}

InfoFile::~InfoFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<uint8_t> InfoFile::ReadAt(uint64_t offset, size_t n) const {
    std::vector<uint8_t> bytes;
    if (fd_ < 0 || offset >= size_ || offset > uint64_t(LLONG_MAX)) return bytes;
    if (n > size_ - offset) n = size_t(size_ - offset);
    bytes.resize(n);
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, bytes.data() + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace vlk
