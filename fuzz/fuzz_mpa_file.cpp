// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the MPEG frame library's first-frame search and VBR header reading.
#include <cstdlib>

#include "FuzzFile.h"
#include "library/MPAFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vlk::fuzz::FuzzFile file;
    const std::string& path = file.Hold(data, size);
    try {
        const vlk::CMPAFile mpa(path, 0, file.Descriptor());
        const vlk::CMPAFrameHeader& frame = mpa.firstFrame();
        // What the search promises about the frame it returns.
        if (frame.offset > vlk::CMPAFrameHeader::kSearchWindow || frame.frameLength == 0 ||
            frame.sampleRate == 0 || frame.bitRate == 0 || frame.emphasis == 2) {
            std::abort();
        }
        if (const vlk::CVBRHeader* vbr = mpa.vbrHeader()) {
            if (!mpa.isVbr() || vbr->toc.size() != vbr->tocEntries || vbr->frameCount == 0 ||
                vbr->byteCount == 0) {
                std::abort();
            }
        }
    } catch (const vlk::CMPAException& e) {
        if (e.Describe().empty()) std::abort();
    }
    return 0;
}
