// SPDX-License-Identifier: GPL-3.0-or-later
// The LAME encoder engine's configuration record, shared with its tests.
#pragma once

#include <cstdint>

#include "BladeEncInterface.h"
#include "settings/ConverterSettings.h"

namespace vlk {

// The LAME-kind configuration for a source at sourceRate: the zero-filled record with the
// settings' bitrate mode, the low-rate cap (at most 160 kbit/s at 24 kHz and below) and the
// channel, MPEG version and resample mappings. Codes outside their lists leave their fields 0.
BE_CONFIG MakeLameConfig(const Mp3LameSettings& settings, uint32_t sourceRate);

}  // namespace vlk
