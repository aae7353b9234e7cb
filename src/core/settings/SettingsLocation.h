// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings files live: the user's configuration folder, and which file a run reads.
#pragma once

#include <string>

namespace vlk {

inline constexpr const char* kSettingsFileName = "Settings.dat";
inline constexpr const char* kConfFileName = "vlk.conf";

// $XDG_CONFIG_HOME/vlk (an absolute XDG_CONFIG_HOME only, as the base-directory rules say), else
// $HOME/.config/vlk; no trailing separator.
std::string ConfigFolder();
// The desktop program's settings file in that folder.
std::string UserSettingsPath();
// The options file beside a settings file.
std::string ConfFileBeside(const std::string& settingsPath);

// The desktop program's settings file: the one in the configuration folder. On the first start
// (no file there yet) a Settings.dat in startFolder is copied there once, never moved, so a user
// who kept settings beside the program keeps them. Creates the folder. A failed import leaves
// the message in *warning and the path is returned all the same (the program runs on defaults).
std::string ProgramSettingsPath(const std::string& startFolder, std::string* warning);

// vlkconvert's settings file: the one given, else ./Settings.dat when there is one (scripts rely
// on it), else the desktop program's file.
std::string CommandLineSettingsPath(const std::string& given, const std::string& currentFolder);

// Creates the folder of path and its parents (0700 for new ones, as the base-directory rules
// ask); false with the reason in *error when it cannot.
bool MakeFolderFor(const std::string& path, std::string* error);

}  // namespace vlk
