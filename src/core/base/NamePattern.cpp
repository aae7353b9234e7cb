// SPDX-License-Identifier: GPL-3.0-or-later
// Checking and expanding output name patterns, and the rules that make a value a safe name.
#include "base/NamePattern.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vlk {
namespace {

// Room kept after the last part's text for the extension's numbering, "(99999)".
constexpr size_t kNumberingRoom = 7;

bool IsPlaceholder(std::string_view name) {
    return std::find(std::begin(kNamePlaceholders), std::end(kNamePlaceholders), name) !=
           std::end(kNamePlaceholders);
}

std::string OrElse(const std::string& text, std::string_view fallback) {
    return text.empty() ? std::string(fallback) : text;
}

std::string TwoDigits(unsigned number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u", number);
    return text;
}

// A year stands at the start of a date ("1997-05-21"); any other date is used as it is.
std::string YearOf(const std::string& date) {
    const bool leadingYear =
        date.size() >= 4 &&
        std::all_of(date.begin(), date.begin() + 4, [](char c) { return c >= '0' && c <= '9'; });
    return leadingYear ? date.substr(0, 4) : date;
}

// A value with its fallback. Fallbacks are plain words, so a missing tag shows in the name
// instead of leaving a gap such as " - .mp3".
std::string Value(std::string_view name, const NameValues& v) {
    if (name == "artist") return OrElse(v.artist, "Unknown Artist");
    if (name == "albumartist") return OrElse(OrElse(v.albumArtist, v.artist), "Unknown Artist");
    if (name == "album") return OrElse(v.album, "Unknown Album");
    if (name == "title") return OrElse(v.title, v.baseName);
    if (name == "genre") return OrElse(v.genre, "Unknown Genre");
    if (name == "year") return OrElse(YearOf(v.date), "Unknown Year");
    // An album without a disc number is taken for a single disc.
    if (name == "track") return TwoDigits(v.track);
    if (name == "disc") return TwoDigits(v.disc == 0 ? 1 : v.disc);
    if (name == "name") return v.baseName;
    return {};
}

// Walks a pattern: literal text, "%%" and placeholders. visit(text, placeholder) is called for
// each piece; false when a '%' is left open or names nothing we know, with *bad set to it.
template <class Visit>
bool Walk(std::string_view pattern, Visit visit, std::string* bad = nullptr) {
    size_t i = 0;
    while (i < pattern.size()) {
        const size_t percent = pattern.find('%', i);
        if (percent == std::string_view::npos) {
            visit(pattern.substr(i), false);
            break;
        }
        if (percent > i) visit(pattern.substr(i, percent - i), false);
        const size_t close = pattern.find('%', percent + 1);
        if (close == std::string_view::npos) {
            if (bad) *bad = "a '%' without its closing '%'";
            return false;
        }
        const std::string_view name = pattern.substr(percent + 1, close - percent - 1);
        if (name.empty()) {
            visit("%", false);
        } else if (IsPlaceholder(name)) {
            visit(name, true);
        } else {
            if (bad) *bad = "unknown placeholder %" + std::string(name) + "%";
            return false;
        }
        i = close + 1;
    }
    return true;
}

}  // namespace

std::string CheckNamePattern(std::string_view pattern) {
    std::string bad;
    if (!Walk(
            pattern, [](std::string_view, bool) {}, &bad))
        return bad;
    if (pattern.find_first_not_of('/') == std::string_view::npos) return "an empty pattern";
    return {};
}

bool PatternReadsTags(std::string_view pattern) {
    bool tags = false;
    Walk(pattern, [&](std::string_view text, bool placeholder) {
        tags = tags || (placeholder && text != "name" && text != "folder");
    });
    return tags;
}

std::string SafeNamePart(std::string_view text, size_t maxBytes) {
    std::string part;
    part.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        part += byte < 0x20 || byte == 0x7F || c == '/' ? '_' : c;
    }
    // A leading dot would hide the file, or make "." and "..".
    if (!part.empty() && part.front() == '.') part.front() = '_';
    if (part.size() > maxBytes) {
        size_t cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(part[cut]) & 0xC0) == 0x80) --cut;
        part.resize(cut);
    }
    return part;
}

std::string ExpandNamePattern(std::string_view pattern, const NameValues& values,
                              std::string_view extension) {
    std::vector<std::string> parts(1);
    Walk(pattern, [&](std::string_view text, bool placeholder) {
        if (placeholder && text == "folder") {
            // The one value whose '/' separates folders: it names folders that exist.
            for (const char c : values.relativeFolder) {
                if (c == '/') {
                    parts.emplace_back();
                } else {
                    parts.back() += c;
                }
            }
            return;
        }
        if (placeholder) {
            for (const char c : Value(text, values)) parts.back() += c == '/' ? '_' : c;
            return;
        }
        for (const char c : text) {
            if (c == '/') {
                parts.emplace_back();
            } else {
                parts.back() += c;
            }
        }
    });
    std::vector<std::string> safe;
    for (const auto& part : parts) {
        if (!part.empty()) safe.push_back(SafeNamePart(part));
    }
    if (safe.empty()) safe.push_back(SafeNamePart(values.baseName));
    const size_t nameRoom = 255 - std::min<size_t>(255 - 1, extension.size() + kNumberingRoom);
    safe.back() = SafeNamePart(safe.back(), nameRoom);
    if (safe.back().empty()) safe.back() = "_";
    std::string path;
    for (const auto& part : safe) {
        if (!path.empty()) path += '/';
        path += part;
    }
    return path;
}

}  // namespace vlk
