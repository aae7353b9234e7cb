// SPDX-License-Identifier: GPL-3.0-or-later
// An MPEG audio file opened for inspection: its first frame, optional VBR header and stream rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/File.h"
#include "library/MPAException.h"
#include "library/MPAFrameHeader.h"
#include "library/VBRHeader.h"

namespace vlk {

class CMPAFile {
  public:
    static constexpr int kInvalidHandle = -1;

    // Opens fileName itself when handle is kInvalidHandle (and closes it again on destruction);
    // otherwise reads through the caller's descriptor, which stays the caller's. Raises
    // CMPAException when the file cannot be opened or read or holds no frame near dataBegin.
    CMPAFile(const std::string& fileName, uint64_t dataBegin, int handle = kInvalidHandle);
    CMPAFile(const CMPAFile&) = delete;
    CMPAFile& operator=(const CMPAFile&) = delete;

    const CMPAFrameHeader& firstFrame() const { return *firstFrame_; }
    const CVBRHeader* vbrHeader() const { return vbrHeader_.get(); }
    bool isVbr() const { return isVbr_; }
    uint32_t bytesPerSecond() const { return bytesPerSecond_; }
    uint64_t dataBegin() const { return dataBegin_; }
    uint64_t dataEnd() const { return dataEnd_; }
    const std::string& fileName() const { return fileName_; }
    bool ownsHandle() const { return ownsHandle_; }
    // The diagnostic of a VBR header that was found but could not be used; empty otherwise.
    const std::string& vbrHeaderDiagnostic() const { return vbrHeaderDiagnostic_; }

    // The big-endian value of count (1 to 4) bytes at the data offset, moving offset past them
    // when advance is true. Bytes the file does not have read as zero. Any other count gives 0.
    uint32_t FetchBigEndian(uint32_t& offset, uint32_t count, bool advance);
    // Number of the file's bytes held so far (from dataBegin on).
    uint32_t bufferSize() const { return bufferSize_; }

    void SeekTo(uint64_t offset);
    // Reads up to count bytes at the data offset; fewer (or 0) at the end of the file.
    uint32_t ReadRaw(uint8_t* destination, uint32_t count, uint32_t dataOffset);
    // Makes the buffer hold at least needed bytes where the file has them: doubling from 1 KB,
    // or straight to needed when doubling falls short.
    void GrowBuffer(uint64_t needed);

  private:
    void OpenByName(const std::string& name);

    File ownedFile_;
    int handle_;
    std::string fileName_;
    bool ownsHandle_ = false;
    uint64_t dataBegin_;
    uint64_t dataEnd_ = 0;
    bool isVbr_ = false;
    uint32_t bytesPerSecond_ = 0;
    std::unique_ptr<CMPAFrameHeader> firstFrame_;
    std::unique_ptr<CVBRHeader> vbrHeader_;
    std::string vbrHeaderDiagnostic_;
    std::vector<uint8_t> buffer_;
    uint32_t bufferSize_ = 0;
    bool endReached_ = false;  // a read came back short: nothing more to fetch from the file
};

}  // namespace vlk
