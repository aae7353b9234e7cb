// SPDX-License-Identifier: GPL-3.0-or-later
// vlk.conf: a small INI file of "key = value" lines in [sections], kept line for line so that a
// rewrite changes only the values it sets and keeps comments and keys it does not know.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vlk {

class ConfFile {
  public:
    // Reads path; a missing file is an empty one. False with *error when the file is there but
    // cannot be read.
    bool Load(const std::string& path, std::string* error = nullptr);
    // Writes every line through a temporary file and a rename (see ReplaceFileContents).
    bool Save(const std::string& path, std::string* error) const;

    void Parse(std::string_view text);
    std::string Text() const;

    // "section.key" as the option table spells it; the part before the last dot is the section
    // (none for a key without a dot).
    std::optional<std::string> Get(std::string_view dottedKey) const;
    void Set(std::string_view dottedKey, std::string_view value);

  private:
    struct Line {
        std::string text;     // as read, or as Set made it
        std::string section;  // the section the line stands in
        std::string key;      // empty for comments, blank lines and section headers
        std::string value;
    };
    std::vector<Line> lines_;
};

}  // namespace vlk
