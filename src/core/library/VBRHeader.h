// SPDX-License-Identifier: GPL-3.0-or-later
// A Xing/Info or VBRI header in the first MPEG audio frame, and the average byte rate it gives.
#pragma once

#include <cstdint>
#include <vector>

namespace vlk {

class CMPAFile;

enum VbrHeaderType : int { kVbrNone = 0, kVbrXing = 1, kVbrVbri = 2 };

// Bytes from a frame's first byte to its Xing/Info tag: the tag follows the header and the side
// information, whose size depends on the version (MPEG 1 or the low-sampling-frequency ones) and
// on whether the frame has a single channel.
constexpr uint32_t XingTagPosition(bool isLsf, bool singleChannel) {
    return isLsf ? (singleChannel ? 13 : 21) : (singleChannel ? 21 : 36);
}
// A VBRI tag sits at the same place in every frame.
inline constexpr uint32_t kVbriTagPosition = 36;
// Bytes of the optional Xing fields that follow the name and the flags, by the flags: frame
// count, byte count, seek table, quality.
constexpr uint32_t XingFieldBytes(uint32_t flags) {
    return ((flags & 1u) ? 4 : 0) + ((flags & 2u) ? 4 : 0) + ((flags & 4u) ? 100 : 0) +
           ((flags & 8u) ? 4 : 0);
}

class CVBRHeader {
  public:
    // Looks for "Xing"/"Info" (where the frame's version and channel count put it), then for
    // "VBRI", in the frame at firstFrameOffset. On success sets type and moves offset to the tag.
    static bool DetectVbrHeader(CMPAFile& file, VbrHeaderType& type, uint32_t& offset);
    // Compares the 4 bytes at offset with tag, moving offset past them.
    static bool MatchTag(CMPAFile& file, const char tag[4], uint32_t& offset);

    // Reads the header at the tag. Raises CMPAException VbrHeaderMissing when no tag of the type
    // is there, VbrHeaderIncomplete when a count is missing or the frames cover less than one
    // second (no average rate can be formed from them).
    CVBRHeader(CMPAFile& file, VbrHeaderType type, uint32_t tagOffset);

    bool ReadXingFields(uint32_t tagOffset);
    bool ReadVbriFields(uint32_t tagOffset);

    VbrHeaderType type = kVbrNone;
    uint32_t offset = 0;  // data offset of the tag
    uint32_t frameCount = 0;
    uint32_t byteCount = 0;
    uint32_t bytesPerSecond = 0;
    int32_t quality = -1;
    std::vector<uint32_t> toc;
    uint32_t tocEntries = 0;
    // VBRI only.
    uint32_t version = 0;
    float delay = 0.0f;
    uint32_t tocScale = 0;
    uint32_t bytesPerTocEntry = 0;
    uint32_t framesPerTocEntry = 0;

  private:
    CMPAFile* file_;
};

}  // namespace vlk
