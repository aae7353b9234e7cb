// SPDX-License-Identifier: GPL-3.0-or-later
// printf-style composition of the readers' one-line texts.
#pragma once

#include <cstdio>
#include <string>

namespace vlk {

// Only integer conversions are used, so the result does not depend on the locale.
template <typename... Args>
std::string InfoText(const char* format, Args... args) {
    char text[160];
    const int n = std::snprintf(text, sizeof text, format, args...);
    if (n < 0) return {};
    return std::string(text, size_t(n) < sizeof text ? size_t(n) : sizeof text - 1);
}

}  // namespace vlk
