// SPDX-License-Identifier: GPL-3.0-or-later
// Opening an MPEG audio file, its growing read buffer, and locating its first frame and VBR header.
#include "library/MPAFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vlk {

CMPAFile::CMPAFile(const std::string& fileName, uint64_t dataBegin, int handle)
    : handle_(handle), fileName_(fileName), dataBegin_(dataBegin) {
    if (handle_ == kInvalidHandle) {
        OpenByName(fileName);
        ownsHandle_ = true;
    }
    struct stat st {};
    const uint64_t fileSize = ::fstat(handle_, &st) == 0 ? uint64_t(st.st_size) : 0;
    // Keep dataEnd at or after dataBegin so that the data size is never negative.
    dataEnd_ = std::max(fileSize, dataBegin_);

    firstFrame_ = std::make_unique<CMPAFrameHeader>(*this, 0, false);

    VbrHeaderType type = kVbrNone;
    uint32_t tagOffset = firstFrame_->offset;
    if (CVBRHeader::DetectVbrHeader(*this, type, tagOffset)) {
        try {
            vbrHeader_ = std::make_unique<CVBRHeader>(*this, type, tagOffset);
        } catch (const CMPAException& e) {
            // An unusable VBR header only costs the average rate; the frame is still good.
            vbrHeaderDiagnostic_ = e.Describe();
        }
    }
    if (vbrHeader_) {
        isVbr_ = true;
        bytesPerSecond_ = vbrHeader_->bytesPerSecond;
        if (vbrHeader_->byteCount > 0) dataEnd_ = dataBegin_ + vbrHeader_->byteCount;
    } else {
        bytesPerSecond_ = firstFrame_->bitRate / 8;
    }
}

void CMPAFile::OpenByName(const std::string& name) {
    ownedFile_ = File::OpenRead(name);
    if (!ownedFile_) {
        // The operation names in diagnostics are the same on every platform.
        throw CMPAException(MpaErrorCode::OpenFailed, fileName_, "CreateFile", true);
    }
    handle_ = ownedFile_.Descriptor();
}

void CMPAFile::SeekTo(uint64_t offset) {
    if (offset > uint64_t(INT64_MAX) || ::lseek(handle_, off_t(offset), SEEK_SET) < 0) {
        throw CMPAException(MpaErrorCode::SeekFailed, fileName_, "SetFilePointer", true);
    }
}

uint32_t CMPAFile::ReadRaw(uint8_t* destination, uint32_t count, uint32_t dataOffset) {
    SeekTo(dataBegin_ + dataOffset);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t got = ::read(handle_, destination + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            throw CMPAException(MpaErrorCode::ReadFailed, fileName_, "ReadFile", true);
        }
        if (got == 0) break;
        done += uint32_t(got);
    }
    return done;
}

void CMPAFile::GrowBuffer(uint64_t needed) {
    uint64_t newSize = bufferSize_ == 0 ? 1024 : 2 * uint64_t(bufferSize_);
    if (newSize < needed) newSize = needed;
    // Never hold room for more than the file can deliver.
    newSize = std::min(newSize, dataEnd_ - dataBegin_);
    newSize = std::min<uint64_t>(newSize, UINT32_MAX);
    if (newSize <= bufferSize_) {
        endReached_ = true;
        return;
    }
    buffer_.resize(newSize);
    const uint32_t wanted = uint32_t(newSize) - bufferSize_;
    const uint32_t got = ReadRaw(buffer_.data() + bufferSize_, wanted, bufferSize_);
    bufferSize_ += got;
    if (got < wanted) endReached_ = true;
}

uint32_t CMPAFile::FetchBigEndian(uint32_t& offset, uint32_t count, bool advance) {
    if (count < 1 || count > 4) return 0;
    const uint64_t end = uint64_t(offset) + count;
    if (!endReached_ && end > bufferSize_) GrowBuffer(end);
    uint32_t value = 0;
    for (uint64_t i = offset; i < end; ++i) {
        value = (value << 8) | (i < bufferSize_ ? buffer_[i] : 0u);
    }
    if (advance) offset += count;
    return value;
}

}  // namespace vlk
