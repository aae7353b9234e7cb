// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file replacement through a temporary file, fsync and rename.
#include "base/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/File.h"

namespace vlk {
namespace {

bool Fail(std::string* error, const std::string& what, int code) {
    if (error) *error = what + ": " + std::strerror(code);
    return false;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, const void* data, size_t size,
                         std::string* error) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // A dot name keeps the half-written file out of sight of file managers.
    std::string pattern = (folder == "." ? std::string() : folder) + "." + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return Fail(error, "cannot create a file in " + folder, errno);
    File file = File::Adopt(fd);
    const std::string temporary(name.data());

    int code = 0;
    std::string what;
    // mkostemp makes the file 0600; a settings file gets the mode a new file usually has.
    if (::fchmod(fd, 0644) != 0) {
        code = errno, what = "cannot set its mode";
    } else if (!file.Write(data, size)) {
        code = errno ? errno : EIO, what = "cannot write";
    } else if (::fsync(fd) != 0) {
        code = errno, what = "cannot flush";
    } else if (!file.Close()) {
        code = errno ? errno : EIO, what = "cannot close";
    } else if (::rename(temporary.c_str(), path.c_str()) != 0) {
        code = errno, what = "cannot replace";
    }
    if (code != 0) {
        ::unlink(temporary.c_str());
        return Fail(error, what + " " + path, code);
    }
    // The rename itself is only durable once the folder is on the disk.
    if (File dir = File::Adopt(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
        ::fsync(dir.Descriptor());
    }
    return true;
}

}  // namespace vlk
