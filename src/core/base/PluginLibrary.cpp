// SPDX-License-Identifier: GPL-3.0-or-later
// dlopen-based plug-in loading.
#include "base/PluginLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/File.h"

#ifndef VLK_PLUGINS_FROM_BINDIR
#define VLK_PLUGINS_FROM_BINDIR "../lib/vlk/Plugins"
#endif

namespace vlk {
namespace {

std::string ExecutableDirectory() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    buffer.resize(size_t(n));
    const size_t slash = buffer.find_last_of('/');
    return slash == std::string::npos ? std::string() : buffer.substr(0, slash);
}

}  // namespace

std::string PluginDirectory() {
    if (const char* chosen = std::getenv("VLK_PLUGIN_DIR"); chosen && *chosen) return chosen;
    static const std::string directory = [] {
        const std::string exe = ExecutableDirectory();
        const std::string beside = exe + "/Plugins";
        if (IsDirectory(beside)) return beside;
        // The installed layout of this build (the multiarch folder, as the package has it),
        // then the one older installations used.
        for (const char* relative : {VLK_PLUGINS_FROM_BINDIR, "../lib/vlk/Plugins"}) {
            const std::string installed = exe + "/" + relative;
            if (IsDirectory(installed)) return installed;
        }
        return beside;
    }();
    return directory;
}

PluginLibrary::PluginLibrary(std::string_view baseName, const std::string& folder) {
    const std::string path = folder + "/" + std::string(baseName) + ".so";
    // RTLD_LOCAL keeps one plug-in's symbols from satisfying another's. RTLD_NODELETE keeps a
    // library mapped after its last handle closes: with several files converted at once, one
    // step's close and another's open would otherwise unload and load it again, tearing down the
    // plug-in's process-wide state under a step that is about to use it.
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_) {
        const char* text = ::dlerror();
        error_ = text ? text : path;
    }
}

PluginLibrary::~PluginLibrary() {
    if (handle_) ::dlclose(handle_);
}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_) ::dlclose(handle_);
        handle_ = other.handle_;
        error_ = std::move(other.error_);
        other.handle_ = nullptr;
    }
    return *this;
}

void* PluginLibrary::Symbol(const char* name) const {
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}

}  // namespace vlk
