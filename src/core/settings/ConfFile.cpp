// SPDX-License-Identifier: GPL-3.0-or-later
// Reading, editing and writing vlk.conf.
#include "settings/ConfFile.h"

#include <cerrno>
#include <cstring>

#include "base/File.h"
#include "base/ReplaceFile.h"

namespace vlk {
namespace {

// The file holds a few dozen short lines; anything near this is not ours to read.
constexpr size_t kMaxConfBytes = 1 << 20;

// A trailing carriage return is dropped as well, so CRLF lines parse like LF ones; a leading '\r'
// is kept.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Splits at the last dot: "a.b.c" gives section "a.b" and key "c", and "name" gives an empty
// section, the one lines before the first header stand in.
std::pair<std::string, std::string> SplitKey(std::string_view dottedKey) {
    const size_t dot = dottedKey.rfind('.');
    if (dot == std::string_view::npos) return {{}, std::string(dottedKey)};
    return {std::string(dottedKey.substr(0, dot)), std::string(dottedKey.substr(dot + 1))};
}

}  // namespace

// Clearing first means a failed load leaves no lines.
bool ConfFile::Load(const std::string& path, std::string* error) {
    lines_.clear();
    if (!PathExists(path)) return true;
    File::OpenError why = File::OpenError::None;
    File in = File::OpenRead(path, &why);
    std::string text(kMaxConfBytes, '\0');
    const size_t got = in ? in.Read(text.data(), text.size()) : 0;
    // A read that fills the whole buffer is taken as too large, so a file of exactly kMaxConfBytes
    // is refused too.
    if (!in || got == text.size()) {
        const char* reason = in                                   ? "too large"
                             : why == File::OpenError::NotRegular ? "not a regular file"
                                                                  : std::strerror(errno);
        if (error) *error = path + ": " + reason;
        return false;
    }
    text.resize(got);
    Parse(text);
    return true;
}

// Each line keeps its raw text, '\r' included, so Text writes it back unchanged; a line without
// '=' and a comment get an empty key and are never matched.
void ConfFile::Parse(std::string_view text) {
    lines_.clear();
    std::string section;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        Line line{std::string(raw), section, {}, {}};
        const std::string_view body = Trim(raw);
        if (body.starts_with('[') && body.ends_with(']')) {
            // The header line itself is counted in the new section, which lets Set find the end of
            // a section that has only its header.
            section = std::string(Trim(body.substr(1, body.size() - 2)));
            line.section = section;
        } else if (!body.empty() && body[0] != '#' && body[0] != ';') {
            if (const size_t eq = body.find('='); eq != std::string_view::npos) {
                line.key = std::string(Trim(body.substr(0, eq)));
                line.value = std::string(Trim(body.substr(eq + 1)));
            }
        }
        lines_.push_back(std::move(line));
    }
}

std::string ConfFile::Text() const {
    std::string text;
    // Every line ends in '\n' on output, so a file read without a final newline gains one.
    for (const auto& line : lines_) text += line.text + '\n';
    return text;
}

bool ConfFile::Save(const std::string& path, std::string* error) const {
    const std::string text = Text();
    return ReplaceFileContents(path, text.data(), text.size(), error);
}

std::optional<std::string> ConfFile::Get(std::string_view dottedKey) const {
    const auto [section, key] = SplitKey(dottedKey);
    // The last one counts, as when a user appends a line to change a value.
    std::optional<std::string> found;
    for (const auto& line : lines_) {
        // The empty-key test keeps comments, blank lines and headers from matching a dotted key
        // that ends in a dot.
        if (!line.key.empty() && line.section == section && line.key == key) found = line.value;
    }
    return found;
}

// An existing key has its last line rewritten as "key = value", losing any other spacing it had;
// otherwise the line goes after the section's last non-blank line, so blank lines that close the
// section stay after it.
void ConfFile::Set(std::string_view dottedKey, std::string_view value) {
    const auto [section, key] = SplitKey(dottedKey);
    const std::string text = key + " = " + std::string(value);
    Line* last = nullptr;
    size_t sectionEnd = std::string::npos;  // after the last line of the section
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        if (line.section != section) continue;
        if (!line.key.empty() && line.key == key) last = &line;
        if (!Trim(line.text).empty()) sectionEnd = i + 1;
    }
    if (last) {
        last->text = text, last->value = std::string(value);
        return;
    }
    Line added{text, section, key, std::string(value)};
    if (sectionEnd != std::string::npos) {
        lines_.insert(lines_.begin() + std::ptrdiff_t(sectionEnd), std::move(added));
        return;
    }
    // A new section goes at the end, a key without a section before the first section.
    if (section.empty()) {
        lines_.insert(lines_.begin(), std::move(added));
        return;
    }
    // A blank line separates the new section from the previous text unless the file is empty or
    // already ends blank.
    if (!lines_.empty() && !Trim(lines_.back().text).empty())
        lines_.push_back({"", lines_.back().section, {}, {}});
    lines_.push_back({"[" + section + "]", section, {}, {}});
    lines_.push_back(std::move(added));
}

}  // namespace vlk
