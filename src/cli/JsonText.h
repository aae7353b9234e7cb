// SPDX-License-Identifier: GPL-3.0-or-later
// JSON string literals for vlkconvert --json, built from the raw bytes of paths and texts.
#pragma once

#include <string>
#include <string_view>

namespace vlk {

// The bytes as a quoted JSON string. Well-formed UTF-8 passes as it is; control characters,
// '"' and '\' are escaped; each byte that is not part of well-formed UTF-8 (file names are
// bytes, not text) becomes \udcXX, the lone low surrogate that Python's "surrogateescape"
// maps back to the same byte, so such a name stays valid JSON and can be turned back into the
// exact path.
std::string JsonString(std::string_view bytes);

// Appends the escape that C and JSON both write for '\\', '"', newline, tab and carriage return;
// false (and nothing appended) for any other character.
bool AppendShortEscape(std::string& out, char c);

}  // namespace vlk
