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

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    parts.folder = std::string(path.substr(0, nameStart));
    const std::string_view name = path.substr(nameStart);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) {
        parts.baseName = std::string(name);
        return parts;
    }
    parts.baseName = std::string(name.substr(0, dot));
    parts.extension = LowerAscii(std::string(name.substr(dot)));
    return parts;
}

std::string NumberedName(const std::string& path, unsigned long long n) {
    if (n == 0) return path;
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A leading dot starts a hidden name, not an extension.
    const size_t split = dot != std::string::npos && dot > nameStart ? dot : path.size();
    return path.substr(0, split) + "(" + std::to_string(n) + ")" + path.substr(split);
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
