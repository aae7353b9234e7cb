// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert's command line: the parsed options, and how they change a copy of the settings
// record (and of vlk.conf) for one run. The shorthands come from the option table's rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/ConfFile.h"
#include "settings/ConverterSettings.h"

namespace vlk::cli {

// The encoder knobs shared by the targets; a target has a knob when one of its option rows
// names it as its flag.
enum class Knob { Bitrate, Quality, Level, Channels, Rate, Bits };
inline constexpr int kKnobCount = 6;
// The value --bits and --channels take as "source": keep what the source has.
inline constexpr int kSourceKnobValue = INT32_MIN;

struct Options {
    std::vector<std::string> files;  // as given; folders are expanded later
    std::string settingsPath;
    std::optional<std::string> writeSettingsPath;  // empty: the user's settings file
    // Values for option rows from shorthands (--target, -o, --skip ...), in command-line order.
    std::vector<std::pair<std::string, std::string>> shorthands;
    // --set KEY=VALUE, in command-line order; applied after the shorthands, so they win.
    std::vector<std::pair<std::string, std::string>> assignments;
    std::optional<int> jobs;
    // --files-from: a file naming more files, "-" for standard input; -0 when its names end
    // with NUL bytes instead of newlines.
    std::optional<std::string> filesFrom;
    bool nulSeparated = false;
    // --relative-to: files given one by one under this folder keep their sub-folder of it, as
    // files found by walking it would.
    std::optional<std::string> relativeTo;
    std::optional<int> knobs[kKnobCount];
    bool info = false;
    bool quiet = false;
    bool json = false;
    bool recursive = false;
    bool listOptions = false;
    bool listTargets = false;
    bool help = false;
    bool version = false;
    // Whether an option that only a conversion uses was given (--info refuses them).
    bool convertingOptions = false;
};

// Parses argv. On a usage error returns false with the one-line message in *error.
bool ParseOptions(int argc, char** argv, Options& options, std::string* error);

// Applies the options to the record and the conf: shorthands and --set in order, then the knobs
// of the target the run uses, then --set once more. A knob that target does not have, or a value
// it does not take, is an error (false with the message); the record is then left half-changed
// and must not be used.
bool ApplyOptions(const Options& options, ConverterSettings& settings, ConfFile& conf,
                  std::string* error);

// The help text (standard output for --help).
std::string HelpText();
// One line per option row: key, type, default, allowed values, current value, where it is
// stored, its flags and its help, tab-separated.
std::string OptionListText(const ConverterSettings& settings, const ConfFile& conf);
// One line per target: name, code, extension, lossless or lossy, label, the knobs it takes.
std::string TargetListText();

}  // namespace vlk::cli
