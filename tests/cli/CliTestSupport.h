// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the vlkconvert suites: where the program is and how its output splits.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vlk::test {

inline std::string Vlkconvert() {
    return BinaryDir() + "/vlkconvert";
}

// Creates dir/out and a dir/Settings.dat that sends outputs there, replacing what is there.
inline void WriteOutFolderSettings(const ScratchDir& dir) {
    std::filesystem::create_directory(dir / "out");
    ConverterSettings s = DefaultSettings();
    s.general.outputLocation = OutputLocation::OutputFolder;
    s.general.existingFilePolicy = ExistingFilePolicy::Overwrite;
    SetOutputFolder(s.general, dir / "out/");
    WriteSettingsFile(dir / "Settings.dat", s);
}

// A file's bytes as text: captured standard error, a source file.
inline std::string ReadText(const std::string& path) {
    const auto bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> Columns(const std::string& line) {
    std::vector<std::string> cols;
    std::istringstream in(line);
    for (std::string col; std::getline(in, col, '\t');) cols.push_back(col);
    return cols;
}

}  // namespace vlk::test
