// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration folder and the choice of settings file for each front end.
#include "settings/SettingsLocation.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/File.h"
#include "base/ReplaceFile.h"

namespace vlk {

// Only an absolute XDG_CONFIG_HOME counts: "/cfg" gives "/cfg/vlk", while "cfg" falls through to
// HOME. An unset or empty HOME leaves the prefix empty, so the result becomes "/.config/vlk".
std::string ConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vlk";
    const char* home = std::getenv("HOME");
    std::string folder = (home && *home) ? home : "";
    return folder + "/.config/vlk";
}

std::string UserSettingsPath() {
    return ConfigFolder() + "/" + kSettingsFileName;
}

// "/a/b/Settings.dat" gives "/a/b/vlk.conf". A path without a slash gives the bare name, which is
// then relative to the current folder.
std::string ConfFileBeside(const std::string& settingsPath) {
    const size_t slash = settingsPath.find_last_of('/');
    if (slash == std::string::npos) return kConfFileName;
    return settingsPath.substr(0, slash + 1) + kConfFileName;
}

bool MakeFolderFor(const std::string& path, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(path).parent_path();
    // A bare file name has no parent folder, so there is nothing to create.
    if (folder.empty()) return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    if (ec) {
        if (error) *error = "cannot create " + folder.string() + ": " + ec.message();
        return false;
    }
    // This applies only to the innermost folder. A failure here is ignored and still counts as
    // success.
    fs::permissions(folder, fs::perms::owner_all, ec);
    return true;
}

std::string ProgramSettingsPath(const std::string& startFolder, std::string* warning) {
    const std::string path = UserSettingsPath();
    if (PathExists(path)) return path;
    const std::string old = startFolder + "/" + kSettingsFileName;
    File in = File::OpenRead(old);
    if (!in) return path;
    // A settings file is small; anything larger is not one and is left where it is.
    std::vector<char> bytes(4096);
    const size_t got = in.Read(bytes.data(), bytes.size());
    // An empty file is not copied. Neither is one that fills the whole buffer, since it is at
    // least 4096 bytes and cannot be a settings file.
    if (got == 0 || got == bytes.size()) return path;
    std::string error;
    // Both failures land here; the path is returned either way.
    if (!MakeFolderFor(path, &error) || !ReplaceFileContents(path, bytes.data(), got, &error)) {
        if (warning) *warning = "cannot copy " + old + ": " + error;
    }
    return path;
}

// A given path wins even when no file exists there.
std::string CommandLineSettingsPath(const std::string& given, const std::string& currentFolder) {
    if (!given.empty()) return given;
    const std::string local = currentFolder + "/" + kSettingsFileName;
    if (PathExists(local)) return local;
    return UserSettingsPath();
}

}  // namespace vlk
