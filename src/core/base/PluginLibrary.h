// SPDX-License-Identifier: GPL-3.0-or-later
// The one plug-in loader: a codec library from the plug-in folder, owned for the length of one
// engine run or one description for the file list.
#pragma once

#include <string>
#include <string_view>

namespace vlk {

// The folder named by the environment variable VLK_PLUGIN_DIR when it is set (tests and packagers
// use it); otherwise Plugins/ beside the running executable, or for an installed layout the
// plug-in folder this build installs to (../lib/<multiarch>/vlk/Plugins on Debian) or
// ../lib/vlk/Plugins, relative to it. Never relative to the current directory, which is wherever
// the program happened to be started.
std::string PluginDirectory();

class PluginLibrary {
  public:
    PluginLibrary() = default;
    // Loads "<folder>/<baseName>.so"; check IsLoaded().
    explicit PluginLibrary(std::string_view baseName,
                           const std::string& folder = PluginDirectory());
    ~PluginLibrary();
    PluginLibrary(PluginLibrary&& other) noexcept
        : handle_(other.handle_), error_(std::move(other.error_)) {
        other.handle_ = nullptr;
    }
    PluginLibrary& operator=(PluginLibrary&& other) noexcept;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool IsLoaded() const { return handle_ != nullptr; }
    // What the dynamic loader said about the last load or lookup that failed; empty when none did.
    const std::string& Error() const { return error_; }

    // Looks up one entry point; false (and fn null) when the library lacks it.
    template <class Fn>
    bool Resolve(const char* name, Fn*& fn) const {
        fn = reinterpret_cast<Fn*>(Symbol(name));
        if (!fn && error_.empty()) error_ = std::string("no entry point ") + name;
        return fn != nullptr;
    }

  private:
    void* Symbol(const char* name) const;
    void* handle_ = nullptr;
    mutable std::string error_;
};

}  // namespace vlk
