// SPDX-License-Identifier: GPL-3.0-or-later
// MD5 message digest (RFC 1321), streaming; Monkey's Audio stores one in its descriptor.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vlk::ape {

class Md5 {
  public:
    Md5();
    void Update(const void* data, size_t size);
    std::array<uint8_t, 16> Final();

  private:
    // Runs the compression function over `count` consecutive 64-byte blocks.
    void Blocks(const uint8_t* p, size_t count);
    uint32_t state_[4];
    uint64_t length_ = 0;
    uint8_t buffer_[64];
    size_t used_ = 0;
};

}  // namespace vlk::ape
