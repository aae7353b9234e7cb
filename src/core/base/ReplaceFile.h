// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a small file whole: the new contents appear under the name all at once or not at all.
#pragma once

#include <cstddef>
#include <string>

namespace vlk {

// Writes the bytes into a new temporary file in path's folder, flushes it to the disk, renames
// it over path and flushes the folder. A reader sees the old contents or the new ones, never a
// part; a full disk or a file-size limit leaves the old file as it was; a symbolic link at path
// is replaced by the file, never followed, so the write cannot land in a file the link points
// to. On failure returns false with the reason in *error (what failed, then strerror).
bool ReplaceFileContents(const std::string& path, const void* data, size_t size,
                         std::string* error);

}  // namespace vlk
