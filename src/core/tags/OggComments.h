// SPDX-License-Identifier: GPL-3.0-or-later
// The comment packet of an Ogg Vorbis, Opus or FLAC file, read field by field from the pages with
// the tag limits in force, so an oversized comment is skipped without ever being held.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tags/TagLimits.h"

namespace vlk::tags {

struct OggComments {
    // Upper-case keys with their values, in file order; METADATA_BLOCK_PICTURE values are still
    // base64 text.
    std::vector<std::pair<std::string, std::string>> fields;
    std::string warning;  // set when a field was left out
    bool valid = false;   // the first stream's comment header was found
};

// Which codec's comment packet the first stream carries: Vorbis ("\x03vorbis"), Opus
// ("OpusTags"), or FLAC (a VORBIS_COMMENT metadata block).
enum class OggCodec { Vorbis, Opus, Flac };
OggComments ReadOggComments(int fd, OggCodec codec, const TagLimits& limits);

}  // namespace vlk::tags
