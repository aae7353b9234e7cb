// SPDX-License-Identifier: GPL-3.0-or-later
// Path rules shared by the planner and the engines: splitting a path and finding a free name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vlk {

struct PathParts {
    std::string folder;     // with its trailing separator; empty for a bare name
    std::string baseName;   // file name without its last extension
    std::string extension;  // ASCII lower-cased, with the dot; empty when the name has no dot
};

PathParts SplitPath(std::string_view path);

// ASCII only: extensions we know are ASCII, and other bytes of a UTF-8 path must not be altered
// by a locale's idea of case.
std::string LowerAscii(std::string text);

// The path itself when nothing exists under that name (and alsoTaken, when given, does not claim
// it), else the first free "name(n).ext". Existence is asked of the file system, so a file we
// cannot read still counts as taken.
std::string MakeUniqueFileName(const std::string& path,
                               const std::function<bool(const std::string&)>& alsoTaken = {});

// "name(n).ext" for path "name.ext"; the path itself for n = 0.
std::string NumberedName(const std::string& path, unsigned long long n);

// The path with every "(n)" that ends its name before the extension removed: two paths can only
// be given the same numbered name when their families are equal.
std::string NameFamily(const std::string& path);

}  // namespace vlk
