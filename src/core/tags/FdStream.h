// SPDX-License-Identifier: GPL-3.0-or-later
// A TagLib stream over an open file descriptor, so tags are read and written on the very file
// that was opened and checked, never on whatever a path names later.
#pragma once

#include <taglib/tiostream.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vlk::tags {

// Bytes shown in place of the file's own at an offset when the stream is read: how the tag
// limits hide an item from TagLib without changing the file.
struct BytePatch {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};

// Exactly n bytes of fd from offset at, or false (a short file, a read error).
bool ReadFullyAt(int fd, uint64_t at, void* to, size_t n);

class FdStream : public TagLib::IOStream {
  public:
    // Does not take the descriptor: its owner keeps it open for the stream's lifetime.
    FdStream(int fd, bool writable, std::string name = {});

    // Read-only streams only; later patches win where they overlap.
    void SetPatches(std::vector<BytePatch> patches) { patches_ = std::move(patches); }

    TagLib::FileName name() const override { return name_.c_str(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector& data) override;
    void insert(const TagLib::ByteVector& data, unsigned long start = 0,
                unsigned long replace = 0) override;
    void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
    bool readOnly() const override { return !writable_; }
    bool isOpen() const override { return fd_ >= 0; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return long(position_); }
    long length() override;
    void truncate(long length) override;

    // False once a read or write failed for another reason than the end of the file.
    bool Healthy() const { return healthy_; }

  private:
    bool ReadAt(uint64_t at, uint8_t* to, size_t n, size_t& got);
    bool WriteAt(uint64_t at, const uint8_t* from, size_t n);
    // Moves the bytes from `from` to the end of the file so that they start at `to`.
    bool MoveTail(uint64_t from, uint64_t to);

    int fd_;
    bool writable_;
    bool healthy_ = true;
    std::string name_;
    uint64_t position_ = 0;
    std::vector<BytePatch> patches_;
};

}  // namespace vlk::tags
