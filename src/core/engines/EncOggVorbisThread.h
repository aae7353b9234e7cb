// SPDX-License-Identifier: GPL-3.0-or-later
// The Ogg Vorbis encoder engine's bitrate choice, shared with its tests.
#pragma once

#include <cstdint>

#include "settings/ConverterSettings.h"

namespace vlk {

// The nominal bitrate in bit/s of the ABR (2) and managed-off (3) modes at the declared rate:
// abrBitrate or trueVbrBitrate, at most 160 kbit/s at 24 kHz and below; 0 for any other mode.
int64_t OggNominalBitrate(const OggVorbisSettings& settings, uint32_t declaredRate);

}  // namespace vlk
