// SPDX-License-Identifier: GPL-3.0-or-later
// Output name patterns: "%albumartist%/%album%/%track% %title%" and the like, checked, expanded
// over one source's values and made safe to use as a relative path.
#pragma once

#include <string>
#include <string_view>

namespace vlk {

// The values a pattern can name, as one source gives them. Text is UTF-8; an empty text or a
// number 0 is absent and gets its fallback.
struct NameValues {
    std::string artist, albumArtist, album, title, genre, date;
    unsigned track = 0, disc = 0;
    std::string baseName;        // the source's name without its extension
    std::string relativeFolder;  // where a folder walk found it, "a/cd1"; empty for a lone file
};

// The placeholders, each between two '%': artist, albumartist, album, title, track, disc, year,
// genre, name (the source's base name) and folder (its relative folder). "%%" is one '%' and
// '/' starts a sub-folder.
inline constexpr std::string_view kNamePlaceholders[] = {
    "artist", "albumartist", "album", "title", "track", "disc", "year", "genre", "name", "folder"};

// The pattern a new user gets, and the ones the settings window offers.
inline constexpr std::string_view kDefaultNamePattern = "%albumartist%/%album%/%track% %title%";
inline constexpr std::string_view kCommonNamePatterns[] = {
    kDefaultNamePattern,
    "%artist%/%album%/%disc%-%track% %title%",
    "%artist%/%year% - %album%/%track% - %title%",
    "%artist% - %title%",
    "%folder%/%track% %title%",
};

// What is wrong with a pattern ("unknown placeholder %foo%"), or empty when it can be used.
std::string CheckNamePattern(std::string_view pattern);

// Whether the pattern names a value only the source's tags can give.
bool PatternReadsTags(std::string_view pattern);

// The relative path a pattern gives for these values, without an extension: every part safe as
// a file name, the last one short enough for extension and numbering to follow. Never empty;
// the pattern must have passed CheckNamePattern.
std::string ExpandNamePattern(std::string_view pattern, const NameValues& values,
                              std::string_view extension);

// One part of a path made safe: no '/', no control character, no leading dot, at most
// maxBytes bytes cut on a UTF-8 character boundary.
std::string SafeNamePart(std::string_view text, size_t maxBytes = 255);

}  // namespace vlk
