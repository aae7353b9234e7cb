// SPDX-License-Identifier: GPL-3.0-or-later
// The options of vlk.conf that decide how a run treats a music library: where outputs go under
// the output folder, which files are converted at all, and whether outputs are checked.
#pragma once

#include <cstdint>
#include <string>

#include "settings/ConfFile.h"

namespace vlk {

enum class NameLayout : uint8_t {
    KeepFolders,  // a file found in a folder keeps its sub-folder under the output folder
    Flat,         // every output straight in the output folder
    Pattern,      // the name pattern decides sub-folders and name
};

enum class VerifyWhen : uint8_t { WhenDeleting, Always, Never };

struct LibraryOptions {
    NameLayout layout = NameLayout::KeepFolders;
    std::string pattern;
    bool update = false;          // outputs newer than their sources are left alone
    bool copySameFormat = false;  // a source in the target's own format is copied
    bool copyLossy = false;       // any lossy source is copied rather than converted
    VerifyWhen verify = VerifyWhen::WhenDeleting;
};

// The options as the conf holds them, each falling back to its default.
LibraryOptions ReadLibraryOptions(const ConfFile& conf);

}  // namespace vlk
