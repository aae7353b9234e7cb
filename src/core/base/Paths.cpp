// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting paths and numbering output names.
#include "base/Paths.h"

#include "base/File.h"

namespace vlk {

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

namespace {

// Where a name's extension starts in path: its last dot, unless that dot opens the name (a
// hidden name such as ".wav" has no extension); path's size when there is none. The one rule
// for splitting names, numbering them and telling kinds apart by extension.
size_t ExtensionStart(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    return dot != std::string_view::npos && dot > nameStart ? dot : path.size();
}

}  // namespace

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = ExtensionStart(path);
    parts.folder = std::string(path.substr(0, nameStart));
    parts.baseName = std::string(path.substr(nameStart, dot - nameStart));
    parts.extension = LowerAscii(std::string(path.substr(dot)));
    return parts;
}

std::string NumberedName(const std::string& path, unsigned long long n) {
    if (n == 0) return path;
    const size_t split = ExtensionStart(path);
    return path.substr(0, split) + "(" + std::to_string(n) + ")" + path.substr(split);
}

std::string NameFamily(const std::string& path) {
    const size_t split = ExtensionStart(path);
    std::string stem = path.substr(0, split);
    for (;;) {
        if (stem.empty() || stem.back() != ')') break;
        const size_t open = stem.find_last_of('(');
        if (open == std::string::npos || open + 2 > stem.size() - 1) break;
        bool digits = true;
        for (size_t i = open + 1; i + 1 < stem.size(); ++i)
            digits = digits && stem[i] >= '0' && stem[i] <= '9';
        if (!digits) break;
        stem.resize(open);
    }
    return stem + path.substr(split);
}

std::string MakeUniqueFileName(const std::string& path,
                               const std::function<bool(const std::string&)>& alsoTaken) {
    auto taken = [&](const std::string& candidate) {
        return PathExists(candidate) || (alsoTaken && alsoTaken(candidate));
    };
    std::string candidate = path;
    for (unsigned long long counter = 1; taken(candidate); ++counter) {
        candidate = NumberedName(path, counter);
    }
    return candidate;
}

}  // namespace vlk
