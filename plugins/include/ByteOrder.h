// SPDX-License-Identifier: GPL-3.0-or-later
// Explicit little- and big-endian loads and stores for parsing and writing file headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vlk {

inline uint16_t LoadLe16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t LoadLe64(const uint8_t* p) {
    return uint64_t(LoadLe32(p)) | (uint64_t(LoadLe32(p + 4)) << 32);
}
inline uint16_t LoadBe16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}
inline uint32_t LoadBe32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void StoreLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreLe64(uint8_t* p, uint64_t v) {
    StoreLe32(p, uint32_t(v));
    StoreLe32(p + 4, uint32_t(v >> 32));
}
inline void StoreBe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void StoreBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Sequential reader over bytes a file actually delivered. Reading past the end yields zeros and
// sets a flag instead of touching memory beyond the buffer, so a truncated header can never
// expose stale bytes.
class ByteCursor {
  public:
    explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool Ok() const { return !overrun_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
    void Skip(size_t n) { Take(n); }

    uint8_t U8() { return Field<1>()[0]; }
    uint16_t Le16() { return LoadLe16(Field<2>().data()); }
    uint32_t Le32() { return LoadLe32(Field<4>().data()); }
    uint64_t Le64() { return LoadLe64(Field<8>().data()); }
    uint16_t Be16() { return LoadBe16(Field<2>().data()); }
    uint32_t Be32() { return LoadBe32(Field<4>().data()); }
    // Copies n bytes (zero-filled past the end) into out.
    void Bytes(void* out, size_t n) {
        const uint8_t* src = Take(n);
        if (src) {
            std::memcpy(out, src, n);
        } else {
            std::memset(out, 0, n);
        }
    }

  private:
    template <size_t N>
    std::array<uint8_t, N> Field() {
        std::array<uint8_t, N> out{};
        Bytes(out.data(), N);
        return out;
    }
    const uint8_t* Take(size_t n) {
        if (n > Remaining()) {
            overrun_ = true;
            pos_ = bytes_.size();
            return nullptr;
        }
        const uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

}  // namespace vlk
