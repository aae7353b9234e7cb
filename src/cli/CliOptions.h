// vlkconvert's command line: the parsed options, and how they change a copy of the settings
// record for one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/ConverterSettings.h"

namespace vlk::cli {

// The encoder knobs; which target takes which is decided in ApplyOptions.
enum class Knob { Bitrate, Quality, Level, Channels, Rate, Bits };
inline constexpr int kKnobCount = 6;

struct Options {
    std::vector<std::string> files;  // as given; folders are expanded later
    std::string settingsPath;
    std::string writeSettingsPath;
    std::optional<int32_t> targetCode;
    std::optional<int> jobs;
    std::optional<OutputLocation> location;
    std::string outputDir;
    std::optional<ExistingFilePolicy> existing;
    std::optional<AfterConversion> after;
    std::optional<int> knobs[kKnobCount];
    bool info = false;
    bool noTags = false;
    bool quiet = false;
    bool json = false;
    bool recursive = false;
    bool english = false;
    bool help = false;
    bool version = false;
};

// Parses argv. On a usage error returns false with the one-line message in *error.
bool ParseOptions(int argc, char** argv, Options& options, std::string* error);

// Applies the options to the record: target, output place, existing-file policy, sources, tags
// and the knobs of the target the run uses. A knob that target does not have, or a value it
// does not take, is an error (false with the message); the record is then left half-changed
// and must not be used.
bool ApplyOptions(const Options& options, ConverterSettings& settings, std::string* error);

// The help text (standard output for --help).
std::string HelpText();

}  // namespace vlk::cli
