// SPDX-License-Identifier: GPL-3.0-or-later
// The MP3 decoder's sample conversion, shared with its tests.
#pragma once

#include <cstdint>

namespace vlk {

// The dither state every MP3 decoding run starts from, so that two runs give the same output.
inline constexpr uint32_t kMp3DitherSeed = 0xA8B9FF7Eu;

// One libmad fixed-point sample (28 fraction bits) to 16-bit PCM: rounds, adds triangular noise
// of one output step from a linear congruential generator, clips and drops the 13 low bits.
// Advances state.
int16_t DitherToPcm16(int32_t sample, uint32_t& state);

}  // namespace vlk
