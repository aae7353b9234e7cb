// SPDX-License-Identifier: GPL-3.0-or-later
// The descriptor-backed TagLib stream: positioned reads and writes, and the tail moves TagLib
// asks for when a tag grows or shrinks in place.
#include "tags/FdStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vlk::tags {
namespace {
// Tail moves go through a buffer of this size, so a tag change in a large file costs no more
// memory than this.
constexpr size_t kMoveChunk = 1 << 20;
}  // namespace

// A read error retries on EINTR. Unlike ReadAt, reaching the end of the file (r == 0) before n
// bytes counts as failure.
bool ReadFullyAt(int fd, uint64_t at, void* to, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, static_cast<uint8_t*>(to) + got, n - got, off_t(at + got));
        if (r > 0) {
            got += size_t(r);
        } else if (r == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

FdStream::FdStream(int fd, bool writable, std::string name)
    : fd_(fd), writable_(writable), name_(std::move(name)) {}

// Reaching the end of the file returns true with got below n. Only a real error clears healthy_.
bool FdStream::ReadAt(uint64_t at, uint8_t* to, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd_, to + got, n - got, off_t(at + got));
        if (r > 0) {
            got += size_t(r);
        } else if (r == 0) {
            return true;
        } else if (errno != EINTR) {
            healthy_ = false;
            return false;
        }
    }
    return true;
}

// A pwrite that returns 0 is treated as failure rather than retried, so the loop cannot spin
// forever.
bool FdStream::WriteAt(uint64_t at, const uint8_t* from, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(fd_, from + done, n - done, off_t(at + done));
        if (w > 0) {
            done += size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            healthy_ = false;
            return false;
        }
    }
    return true;
}

TagLib::ByteVector FdStream::readBlock(unsigned long length) {
    // Never more than the file holds: a size field from the file cannot make a huge buffer.
    const long size = this->length();
    // A position at or past the end yields an empty block, as does a failed length().
    if (size <= 0 || position_ >= uint64_t(size)) return {};
    const size_t n = size_t(std::min<uint64_t>(length, uint64_t(size) - position_));
    TagLib::ByteVector block(static_cast<unsigned>(n), '\0');
    auto* data = reinterpret_cast<uint8_t*>(block.data());
    size_t got = 0;
    ReadAt(position_, data, n, got);
    block.resize(static_cast<unsigned>(got));
    // Each patch is clipped to the bytes just read. With a patch of 10 bytes at offset 100,
    // position 95 and got 8, file bytes 100 to 102 land at data[5..7]. Patches apply in order, so
    // later ones overwrite earlier ones.
    for (const BytePatch& patch : patches_) {
        const uint64_t begin = std::max(patch.offset, position_);
        const uint64_t end = std::min(patch.offset + patch.bytes.size(), position_ + got);
        for (uint64_t at = begin; at < end; ++at) {
            data[at - position_] = patch.bytes[at - patch.offset];
        }
    }
    position_ += got;
    return block;
}

void FdStream::writeBlock(const TagLib::ByteVector& data) {
    if (!writable_) return;
    // The position advances only when the whole block was written.
    if (WriteAt(position_, reinterpret_cast<const uint8_t*>(data.data()), data.size())) {
        position_ += data.size();
    }
}

// When growing, the bytes written past the old end lengthen the file, so no truncate is needed.
// When shrinking with size 1000, from 200 and to 150, the bytes are copied forward and the file is
// cut to 950.
bool FdStream::MoveTail(uint64_t from, uint64_t to) {
    const long size = length();
    if (size < 0 || from > uint64_t(size)) return false;
    const uint64_t end = uint64_t(size);
    std::vector<uint8_t> buffer(kMoveChunk);
    size_t got = 0;
    if (to > from) {
        // Growing: copy from the end backwards so nothing is overwritten before it moved.
        uint64_t at = end;
        while (at > from) {
            const size_t n = size_t(std::min<uint64_t>(kMoveChunk, at - from));
            at -= n;
            // A short read means the file changed under the move, so the move is abandoned.
            if (!ReadAt(at, buffer.data(), n, got) || got != n) return false;
            if (!WriteAt(at + (to - from), buffer.data(), n)) return false;
        }
        return true;
    }
    for (uint64_t at = from; at < end;) {
        const size_t n = size_t(std::min<uint64_t>(kMoveChunk, end - at));
        if (!ReadAt(at, buffer.data(), n, got) || got != n) return false;
        if (!WriteAt(at - (from - to), buffer.data(), n)) return false;
        at += n;
    }
    if (::ftruncate(fd_, off_t(end - (from - to))) != 0) {
        healthy_ = false;
        return false;
    }
    return true;
}

// This replaces `replace` bytes at start with data. For start 10, replace 4 and 6 bytes of data,
// the tail from 14 moves to 16, then data is written at 10. Equal sizes need no move.
void FdStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) {
    if (!writable_) return;
    if (data.size() != replace &&
        !MoveTail(uint64_t(start) + replace, uint64_t(start) + data.size())) {
        healthy_ = false;
        return;
    }
    position_ = start;
    writeBlock(data);
}

void FdStream::removeBlock(unsigned long start, unsigned long length) {
    if (!writable_) return;
    // The position is reset even when the move failed.
    if (!MoveTail(uint64_t(start) + length, start)) healthy_ = false;
    position_ = start;
}

void FdStream::seek(long offset, Position p) {
    long base = 0;
    if (p == Current) base = long(position_);
    if (p == End) base = length();
    const long at = base + offset;
    // A negative target clamps to 0; End is measured from length().
    position_ = at < 0 ? 0 : uint64_t(at);
}

long FdStream::length() {
    struct stat st {};
    // On failure the length reads as 0, which makes readBlock return nothing.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        healthy_ = false;
        return 0;
    }
    return long(st.st_size);
}

void FdStream::truncate(long length) {
    if (!writable_) return;
    // A negative length is treated as 0.
    if (::ftruncate(fd_, off_t(std::max(length, 0L))) != 0) healthy_ = false;
}

}  // namespace vlk::tags
