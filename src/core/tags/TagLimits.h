// SPDX-License-Identifier: GPL-3.0-or-later
// What a tag may bring along when it is read: the limits, and the scan of a file's own tag
// headers that hides from TagLib every item past them before TagLib reads anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tags/FdStream.h"
#include "tags/TagFormat.h"

namespace vlk::tags {

struct TagLimits {
    // One picture: a scanned cover at print resolution stays well below this.
    uint64_t picture = 16u << 20;
    // Everything one file's tags hold together, pictures included.
    uint64_t tag = 64u << 20;
    // One text value, and all text values together: TagLib keeps text four bytes a character.
    uint64_t text = 1u << 20;
    uint64_t allText = 8u << 20;
    // What an ID3v2 tag can say about its own size: 28 bits.
    uint64_t id3v2 = (uint64_t(1) << 28) - 1;

    static const TagLimits& Default();
};

// The patches that hide the oversized items of a file, and a warning when there were any.
struct TagVetting {
    std::vector<BytePatch> patches;
    std::string warning;
};

// Reads the headers of the tags of a file of the given format from fd (a regular file) and
// decides what TagLib may see. Never reads a tag's body into memory whole.
TagVetting VetTags(int fd, TagFormat format, const TagLimits& limits);

}  // namespace vlk::tags
