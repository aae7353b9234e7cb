// SPDX-License-Identifier: GPL-3.0-or-later
// Detection and reading of Xing/Info and VBRI headers.
#include "library/VBRHeader.h"

#include "library/MPAException.h"
#include "library/MPAFile.h"

namespace vlk {
namespace {

// Packs the four characters in the same big-endian order FetchBigEndian reads, so "Xing" becomes
// 0x58696E67. The uint8_t cast keeps bytes of 0x80 and above from sign-extending where char is
// signed.
uint32_t TagValue(const char tag[4]) {
    return (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) |
           (uint32_t(uint8_t(tag[2])) << 8) | uint32_t(uint8_t(tag[3]));
}

}  // namespace

// Moves offset past the four bytes whether or not they match, so a caller trying a second tag must
// reset it first. Bytes past the end of the file read as zero and never match.
bool CVBRHeader::MatchTag(CMPAFile& file, const char tag[4], uint32_t& offset) {
    return file.FetchBigEndian(offset, 4, true) == TagValue(tag);
}

// On entry offset is the first frame's data offset. On success it becomes the tag's offset and
// type is set. On failure offset is left as it was and type is kVbrNone. Xing and Info are tried
// before VBRI.
bool CVBRHeader::DetectVbrHeader(CMPAFile& file, VbrHeaderType& type, uint32_t& offset) {
    const CMPAFrameHeader& frame = file.firstFrame();
    const bool singleChannel = frame.channelMode == 3;
    const uint32_t xingAt = offset + XingTagPosition(frame.isLsf, singleChannel);
    uint32_t at = xingAt;
    bool found = MatchTag(file, "Xing", at);
    if (!found) {
        at = xingAt;
        found = MatchTag(file, "Info", at);
    }
    if (found) {
        type = kVbrXing;
        // xingAt, not at: at has moved past the tag, and the constructor matches the tag again
        // from its start.
        offset = xingAt;
        return true;
    }
    const uint32_t vbriAt = offset + kVbriTagPosition;
    at = vbriAt;
    if (MatchTag(file, "VBRI", at)) {
        type = kVbrVbri;
        offset = vbriAt;
        return true;
    }
    type = kVbrNone;
    return false;
}

// Raises VbrHeaderMissing when the tag is not found again or the type is kVbrNone. Raises
// VbrHeaderIncomplete when counts are missing or cover under a second. CMPAFile catches both.
CVBRHeader::CVBRHeader(CMPAFile& file, VbrHeaderType headerType, uint32_t tagOffset)
    : type(headerType), offset(tagOffset), file_(&file) {
    bool read = false;
    if (type == kVbrXing) {
        read = ReadXingFields(tagOffset);
    } else if (type == kVbrVbri) {
        read = ReadVbriFields(tagOffset);
    }
    if (!read) {
        throw CMPAException(MpaErrorCode::VbrHeaderMissing, file.fileName(), std::nullopt, false);
    }
    const CMPAFrameHeader& frame = file.firstFrame();
    // Frames covering less than a second leave no whole second to average over.
    if (byteCount == 0 || frameCount == 0 || frame.DurationSeconds(frameCount) == 0) {
        throw CMPAException(MpaErrorCode::VbrHeaderIncomplete, file.fileName(), std::nullopt,
                            false);
    }
    // MPEG 1 Layer III at 44100 Hz with 1000 frames gives 1000*1152/44100 = 26 s. A byteCount of
    // 4,000,000 then gives 153846 bytes per second.
    bytesPerSecond = frame.AverageByteRate(frameCount, byteCount);
}

bool CVBRHeader::ReadXingFields(uint32_t tagOffset) {
    uint32_t at = tagOffset;
    if (!MatchTag(*file_, "Xing", at)) {
        at = tagOffset;
        if (!MatchTag(*file_, "Info", at)) return false;
    }
    // The flag bits say which fields follow, in the order frames, bytes, TOC, quality. An absent
    // field takes no room, so with flags 5 the TOC starts right after the frame count.
    const uint32_t flags = file_->FetchBigEndian(at, 4, true);
    if (flags & 1u) frameCount = file_->FetchBigEndian(at, 4, true);
    if (flags & 2u) byteCount = file_->FetchBigEndian(at, 4, true);
    if (flags & 4u) {
        tocEntries = 100;
        toc.resize(tocEntries);
        for (uint32_t& entry : toc) entry = file_->FetchBigEndian(at, 1, true);
    }
    // -1 marks a header with no quality field.
    quality = -1;
    if (flags & 8u) quality = int32_t(file_->FetchBigEndian(at, 4, true));
    return true;
}

bool CVBRHeader::ReadVbriFields(uint32_t tagOffset) {
    uint32_t at = tagOffset;
    if (!MatchTag(*file_, "VBRI", at)) return false;
    // Fixed layout of 2-, 2-, 2-, 4-, 4-, 2-, 2-, 2- and 2-byte fields: 26 bytes including the
    // tag, before the TOC.
    version = file_->FetchBigEndian(at, 2, true);
    delay = float(file_->FetchBigEndian(at, 2, true));
    quality = int32_t(file_->FetchBigEndian(at, 2, true));
    byteCount = file_->FetchBigEndian(at, 4, true);
    frameCount = file_->FetchBigEndian(at, 4, true);
    // The stored count is one less than the entry count: 99 gives 100 entries, and 0xFFFF gives
    // 65536.
    tocEntries = file_->FetchBigEndian(at, 2, true) + 1;
    tocScale = file_->FetchBigEndian(at, 2, true);
    bytesPerTocEntry = file_->FetchBigEndian(at, 2, true);
    framesPerTocEntry = file_->FetchBigEndian(at, 2, true);
    if (bytesPerTocEntry < 1 || bytesPerTocEntry > 4) {
        // Entries of that width cannot be stored; the counts above are still usable.
        tocEntries = 0;
        return true;
    }
    toc.resize(tocEntries);
    for (uint32_t& entry : toc) entry = file_->FetchBigEndian(at, bytesPerTocEntry, true);
    return true;
}

}  // namespace vlk
