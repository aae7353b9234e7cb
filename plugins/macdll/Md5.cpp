// SPDX-License-Identifier: GPL-3.0-or-later
// MD5 (RFC 1321): four rounds of sixteen steps over 512-bit blocks.
#include "Md5.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"

namespace vlk::ape {
namespace {

// The four rounds' mixing functions, written with fewer operations than the textbook forms.
inline uint32_t F(uint32_t b, uint32_t c, uint32_t d) {
    // F picks, bit by bit, c where b is set and d where it is clear: with b = 1, d ^ (c ^ d) = c,
    // and with b = 0 the and gives 0, leaving d.
    return d ^ (b & (c ^ d));
}
inline uint32_t G(uint32_t b, uint32_t c, uint32_t d) {
    // G is the same bitwise select with the roles moved: it takes b where d is set and c where d
    // is clear.
    return c ^ (d & (b ^ c));
}
inline uint32_t H(uint32_t b, uint32_t c, uint32_t d) {
    return b ^ c ^ d;
}
inline uint32_t I(uint32_t b, uint32_t c, uint32_t d) {
    return c ^ (b | ~d);
}

// One of the 64 steps, unrolled with its message word, constant and rotate fixed, so the
// compiler emits a rotate by an immediate and keeps the four words in registers.
template <uint32_t (*Mix)(uint32_t, uint32_t, uint32_t)>
__attribute__((always_inline)) inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d,
                                                uint32_t word, uint32_t sine, int rotate) {
    const uint32_t v = a + Mix(b, c, d) + sine + word;
    // Every rotate count passed in lies between 4 and 23, so neither shift is by 0 or 32, either
    // of which would make this expression wrong or undefined.
    a = b + ((v << rotate) | (v >> (32 - rotate)));
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::Blocks(const uint8_t* p, size_t count) {
    // The state is kept in locals across all blocks and written back once after the loop; with
    // count zero the loop is skipped and the state is unchanged.
    uint32_t s0 = state_[0], s1 = state_[1], s2 = state_[2], s3 = state_[3];
    for (; count > 0; --count, p += 64) {
        uint32_t m[16];
        // Message words are read little-endian whatever the host byte order, as MD5 requires.
        for (int i = 0; i < 16; ++i) m[i] = LoadLe32(p + 4 * i);
        uint32_t a = s0, b = s1, c = s2, d = s3;
        // The four variables rotate their roles from step to step, so each step updates a
        // different word in place and no values are shuffled between steps.
        Step<F>(a, b, c, d, m[0], 0xd76aa478u, 7);
        Step<F>(d, a, b, c, m[1], 0xe8c7b756u, 12);
        Step<F>(c, d, a, b, m[2], 0x242070dbu, 17);
        Step<F>(b, c, d, a, m[3], 0xc1bdceeeu, 22);
        Step<F>(a, b, c, d, m[4], 0xf57c0fafu, 7);
        Step<F>(d, a, b, c, m[5], 0x4787c62au, 12);
        Step<F>(c, d, a, b, m[6], 0xa8304613u, 17);
        Step<F>(b, c, d, a, m[7], 0xfd469501u, 22);
        Step<F>(a, b, c, d, m[8], 0x698098d8u, 7);
        Step<F>(d, a, b, c, m[9], 0x8b44f7afu, 12);
        Step<F>(c, d, a, b, m[10], 0xffff5bb1u, 17);
        Step<F>(b, c, d, a, m[11], 0x895cd7beu, 22);
        Step<F>(a, b, c, d, m[12], 0x6b901122u, 7);
        Step<F>(d, a, b, c, m[13], 0xfd987193u, 12);
        Step<F>(c, d, a, b, m[14], 0xa679438eu, 17);
        Step<F>(b, c, d, a, m[15], 0x49b40821u, 22);

        Step<G>(a, b, c, d, m[1], 0xf61e2562u, 5);
        Step<G>(d, a, b, c, m[6], 0xc040b340u, 9);
        Step<G>(c, d, a, b, m[11], 0x265e5a51u, 14);
        Step<G>(b, c, d, a, m[0], 0xe9b6c7aau, 20);
        Step<G>(a, b, c, d, m[5], 0xd62f105du, 5);
        Step<G>(d, a, b, c, m[10], 0x02441453u, 9);
        Step<G>(c, d, a, b, m[15], 0xd8a1e681u, 14);
        Step<G>(b, c, d, a, m[4], 0xe7d3fbc8u, 20);
        Step<G>(a, b, c, d, m[9], 0x21e1cde6u, 5);
        Step<G>(d, a, b, c, m[14], 0xc33707d6u, 9);
        Step<G>(c, d, a, b, m[3], 0xf4d50d87u, 14);
        Step<G>(b, c, d, a, m[8], 0x455a14edu, 20);
        Step<G>(a, b, c, d, m[13], 0xa9e3e905u, 5);
        Step<G>(d, a, b, c, m[2], 0xfcefa3f8u, 9);
        Step<G>(c, d, a, b, m[7], 0x676f02d9u, 14);
        Step<G>(b, c, d, a, m[12], 0x8d2a4c8au, 20);

        Step<H>(a, b, c, d, m[5], 0xfffa3942u, 4);
        Step<H>(d, a, b, c, m[8], 0x8771f681u, 11);
        Step<H>(c, d, a, b, m[11], 0x6d9d6122u, 16);
        Step<H>(b, c, d, a, m[14], 0xfde5380cu, 23);
        Step<H>(a, b, c, d, m[1], 0xa4beea44u, 4);
        Step<H>(d, a, b, c, m[4], 0x4bdecfa9u, 11);
        Step<H>(c, d, a, b, m[7], 0xf6bb4b60u, 16);
        Step<H>(b, c, d, a, m[10], 0xbebfbc70u, 23);
        Step<H>(a, b, c, d, m[13], 0x289b7ec6u, 4);
        Step<H>(d, a, b, c, m[0], 0xeaa127fau, 11);
        Step<H>(c, d, a, b, m[3], 0xd4ef3085u, 16);
        Step<H>(b, c, d, a, m[6], 0x04881d05u, 23);
        Step<H>(a, b, c, d, m[9], 0xd9d4d039u, 4);
        Step<H>(d, a, b, c, m[12], 0xe6db99e5u, 11);
        Step<H>(c, d, a, b, m[15], 0x1fa27cf8u, 16);
        Step<H>(b, c, d, a, m[2], 0xc4ac5665u, 23);

        Step<I>(a, b, c, d, m[0], 0xf4292244u, 6);
        Step<I>(d, a, b, c, m[7], 0x432aff97u, 10);
        Step<I>(c, d, a, b, m[14], 0xab9423a7u, 15);
        Step<I>(b, c, d, a, m[5], 0xfc93a039u, 21);
        Step<I>(a, b, c, d, m[12], 0x655b59c3u, 6);
        Step<I>(d, a, b, c, m[3], 0x8f0ccc92u, 10);
        Step<I>(c, d, a, b, m[10], 0xffeff47du, 15);
        Step<I>(b, c, d, a, m[1], 0x85845dd1u, 21);
        Step<I>(a, b, c, d, m[8], 0x6fa87e4fu, 6);
        Step<I>(d, a, b, c, m[15], 0xfe2ce6e0u, 10);
        Step<I>(c, d, a, b, m[6], 0xa3014314u, 15);
        Step<I>(b, c, d, a, m[13], 0x4e0811a1u, 21);
        Step<I>(a, b, c, d, m[4], 0xf7537e82u, 6);
        Step<I>(d, a, b, c, m[11], 0xbd3af235u, 10);
        Step<I>(c, d, a, b, m[2], 0x2ad7d2bbu, 15);
        Step<I>(b, c, d, a, m[9], 0xeb86d391u, 21);

        // Adding the block's result to the incoming state is the feed-forward that ends each
        // block; all sums wrap modulo 2^32.
        s0 += a;
        s1 += b;
        s2 += c;
        s3 += d;
    }
    state_[0] = s0;
    state_[1] = s1;
    state_[2] = s2;
    state_[3] = s3;
}

void Md5::Update(const void* data, size_t size) {
    // A zero size returns before data is read and before length_ changes.
    if (size == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    length_ += size;
    // Bytes left over from an earlier call are topped up to a full block first. For example, with
    // used_ = 60 and size = 10, four bytes complete the buffer, it is compressed, and the other
    // six go on through the code below.
    if (used_) {
        const size_t take = std::min(size, sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, p, take);
        used_ += take;
        p += take;
        size -= take;
        if (used_ < sizeof buffer_) return;
        Blocks(buffer_, 1);
        used_ = 0;
    }
    // At this point used_ is zero, so whole blocks are compressed straight from the caller's
    // memory and only the remainder, under 64 bytes, is copied into the buffer.
    Blocks(p, size / 64);
    p += size / 64 * 64;
    size %= 64;
    std::memcpy(buffer_, p, size);
    used_ = size;
}

std::array<uint8_t, 16> Md5::Final() {
    // The bit count is taken before padding because the Update calls below add to length_; it
    // wraps modulo 2^64.
    const uint64_t bits = length_ * 8;
    const uint8_t pad = 0x80;
    Update(&pad, 1);
    const uint8_t zero[64] = {};
    // After the 0x80 byte, zeros fill up to offset 56 so that the eight length bytes end a block.
    // With used_ = 11, 45 zeros are added; with used_ = 60, 60 are added, which finish this block
    // and fill 56 bytes of the next. At most 63 zeros are needed, so the 64-byte array is enough.
    Update(zero, (used_ <= 56 ? 56 : 120) - used_);
    uint8_t tail[8];
    for (int i = 0; i < 8; ++i) tail[i] = uint8_t(bits >> (8 * i));
    Update(tail, 8);
    std::array<uint8_t, 16> out;
    // The digest is the four state words written out little-endian. Final does not reset the
    // object afterwards.
    for (int i = 0; i < 16; ++i) out[i] = uint8_t(state_[i / 4] >> (8 * (i % 4)));
    return out;
}

}  // namespace vlk::ape
