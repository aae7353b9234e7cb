// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: GetOggVorbisFileInfo and the duration read on arbitrary file content.
#include <cstdlib>

#include "FuzzFile.h"
#include "inspection/InfoReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vlk::fuzz::FuzzFile file;
    // Every outcome is a one-line text; an empty one would leave the list cell blank.
    const std::string& path = file.Hold(data, size);
    if (vlk::GetOggVorbisFileInfo(path).empty()) std::abort();
    if (vlk::OggVorbisDurationMs(path) < -1) std::abort();
    return 0;
}
