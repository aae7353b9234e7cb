// SPDX-License-Identifier: GPL-3.0-or-later
// The sources inside a folder, as both front ends add a folder: one walk, one rule.
#pragma once

#include <string>
#include <vector>

namespace vlk {

struct FolderSources {
    std::vector<std::string> files;  // supported files, in path order
    // By position in files: the folder each was found in, relative to the folder walked ("a/cd1";
    // empty for a file right in it). Outputs keep these sub-folders.
    std::vector<std::string> relativeFolders;
    std::vector<std::string> unreadable;  // entries that could not be looked at, in walk order
};

// Every file of a supported source kind in folder and the folders below it, links to files
// included. Hidden entries (a name starting with '.') are left out, folders with them, as a file
// manager shows the folder. A folder that cannot be listed or an entry whose type cannot be read
// is skipped, the walk goes on, and its path is reported.
FolderSources FindFolderSources(const std::string& folder);

}  // namespace vlk
