// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the music-library options through their option rows.
#include "settings/LibraryOptions.h"

#include <cstdlib>

#include "settings/OptionTable.h"

namespace vlk {
namespace {

// Looks the key up in the option table and reads it through ConfValue, so a missing or refused
// conf value comes back as the row's default; a key the table lacks gives an empty string, which
// every comparison below sends to its last branch.
std::string Value(std::string_view key, const ConfFile& conf) {
    const OptionRow* row = FindOption(key);
    return row ? ConfValue(*row, conf) : std::string();
}

}  // namespace

// Each choice is matched against its exact names, and any other text falls to the last branch, the
// option's default: "flat" gives Flat, anything else but "pattern" gives KeepFolders.
LibraryOptions ReadLibraryOptions(const ConfFile& conf) {
    LibraryOptions options;
    const std::string layout = Value("library.layout", conf);
    options.layout = layout == "flat"      ? NameLayout::Flat
                     : layout == "pattern" ? NameLayout::Pattern
                                           : NameLayout::KeepFolders;
    options.pattern = Value("library.name_pattern", conf);
    options.update = Value("library.update", conf) == "1";
    options.copySameFormat = Value("library.copy_same_format", conf) == "1";
    options.copyLossy = Value("library.copy_lossy", conf) == "1";
    const std::string verify = Value("library.verify", conf);
    options.verify = verify == "verify"      ? VerifyWhen::Always
                     : verify == "no-verify" ? VerifyWhen::Never
                                             : VerifyWhen::WhenDeleting;
    const std::string gain = Value("loudness.replaygain", conf);
    options.gain = gain == "track"   ? GainMode::Track
                   : gain == "album" ? GainMode::Album
                                     : GainMode::Off;
    // A refused text has already become the row's default "off" in ConfValue, and value_or(0) also
    // turns any remaining failure into 0, the not-normalised value.
    options.normalizeTo = ParseNormalize(Value("loudness.normalize", conf)).value_or(0);
    return options;
}

// "off" is checked before parsing because strtod cannot read it.
std::optional<double> ParseNormalize(std::string_view text) {
    if (text == "off") return 0.0;
    const std::string value(text);
    char* end = nullptr;
    const double lufs = std::strtod(value.c_str(), &end);
    // Empty text, trailing characters ("-14dB" stops at 'd') and values outside -70..-5 are
    // refused; the negated range test also refuses NaN, which fails both comparisons.
    if (value.empty() || end != value.c_str() + value.size() || !(lufs >= -70 && lufs <= -5))
        return std::nullopt;
    return lufs;
}

}  // namespace vlk
