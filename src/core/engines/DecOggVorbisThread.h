// SPDX-License-Identifier: GPL-3.0-or-later
// The Ogg Vorbis decoder's sample conversion, shared with its tests.
#pragma once

// The conversion itself lives with the other PCM frame helpers.
#include "engines/PcmFrames.h"
