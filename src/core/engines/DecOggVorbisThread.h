// SPDX-License-Identifier: GPL-3.0-or-later
// The Ogg Vorbis decoder's sample conversion, shared with its tests.
#pragma once

#include <cstdint>

namespace vlk {

// One decoded float sample (nominally -1..1) to 16-bit PCM: scaled by 32767 and truncated toward
// zero, clipped to the 16-bit range; NaN gives silence.
int16_t FloatToPcm16(float value);

}  // namespace vlk
