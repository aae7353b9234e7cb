// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a whole buffer to a descriptor, for the plug-ins that write into the engine's file.
#pragma once

#include <errno.h>
#include <stddef.h>
#include <unistd.h>

namespace vlk {

// False when the descriptor refused part of it (a full disk, a file-size limit).
inline bool WriteAll(int fd, const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= size_t(n);
    }
    return true;
}

}  // namespace vlk
