// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: an output name pattern and the tag values it is expanded over. The input is split
// at NUL bytes into the pattern, then artist, album artist, album, title, genre, date, base name
// and relative folder. Whatever they hold, a pattern that passes the check must expand to a
// relative path whose every part is a usable file name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/NamePattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            fields.emplace_back();
        } else {
            fields.back() += char(data[i]);
        }
    }
    fields.resize(9);
    if (!vlk::CheckNamePattern(fields[0]).empty()) return 0;
    vlk::NameValues v;
    v.artist = fields[1];
    v.albumArtist = fields[2];
    v.album = fields[3];
    v.title = fields[4];
    v.genre = fields[5];
    v.date = fields[6];
    v.baseName = fields[7].empty() ? "x" : fields[7];
    v.relativeFolder = fields[8];
    v.track = size;
    v.disc = size % 3;
    const std::string path = vlk::ExpandNamePattern(fields[0], v, ".ogg");
    if (path.empty() || path.front() == '/' || path.back() == '/') std::abort();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string_view part(path.data() + start, end - start);
        if (part.empty() || part.size() > 255) std::abort();
        const bool last = end == path.size();
        if (last && part.size() + 4 + 7 > 255) std::abort();
        for (const char c : part) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        }
        if (part.front() == '.') std::abort();
        start = end + 1;
    }
    return 0;
}
