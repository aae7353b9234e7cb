// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: telling a file's content from its first bytes, on arbitrary file content.
#include <cstdlib>

#include "FuzzFile.h"
#include "inspection/SourceContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vlk::fuzz::FuzzFile file;
    const vlk::Content content = vlk::SniffFile(file.Hold(data, size));
    // Only an empty file is empty.
    if ((content == vlk::Content::Empty) != (size == 0)) std::abort();
    return 0;
}
