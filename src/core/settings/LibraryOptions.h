// SPDX-License-Identifier: GPL-3.0-or-later
// The options of vlk.conf that decide how a run treats a music library: where outputs go under
// the output folder, which files are converted at all, and whether outputs are checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/ConfFile.h"

namespace vlk {

enum class NameLayout : uint8_t {
    KeepFolders,  // a file found in a folder keeps its sub-folder under the output folder
    Flat,         // every output straight in the output folder
    Pattern,      // the name pattern decides sub-folders and name
};

enum class VerifyWhen : uint8_t { WhenDeleting, Always, Never };

enum class GainMode : uint8_t { Off, Track, Album };

struct LibraryOptions {
    NameLayout layout = NameLayout::KeepFolders;
    std::string pattern;
    bool update = false;          // outputs newer than their sources are left alone
    bool copySameFormat = false;  // a source in the target's own format is copied
    bool copyLossy = false;       // any lossy source is copied rather than converted
    VerifyWhen verify = VerifyWhen::WhenDeleting;
    // ReplayGain tags measured while converting; an album is the files of one source folder.
    GainMode gain = GainMode::Off;
    double normalizeTo = 0;  // LUFS that lossy outputs are brought to; 0: not normalised
};

// The loudness a normalize value asks for: "off" (0), or LUFS from -70 to -5.
std::optional<double> ParseNormalize(std::string_view text);

// The options as the conf holds them, each falling back to its default.
LibraryOptions ReadLibraryOptions(const ConfFile& conf);

}  // namespace vlk
