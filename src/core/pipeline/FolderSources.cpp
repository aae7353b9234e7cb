// SPDX-License-Identifier: GPL-3.0-or-later
// Walking a folder for sources: hidden entries out, unreadable ones reported, sorted.
#include "pipeline/FolderSources.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "pipeline/SourceKinds.h"

namespace vlk {
namespace {

namespace fs = std::filesystem;

void Walk(const fs::path& folder, FolderSources& found) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        found.unreadable.push_back(folder.string());
        return;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            // The listing broke off: what it gave so far stays, the folder is reported.
            found.unreadable.push_back(folder.string());
            return;
        }
        const fs::path& entry = it->path();
        if (entry.filename().string().starts_with('.')) continue;
        std::error_code typeError;
        // Links are followed for files; a link to a folder is not walked into, so no loop.
        const fs::file_status status = it->status(typeError);
        if (typeError) {
            // A dangling link, or a name we may not look behind, that would have been a source;
            // an entry that vanished meanwhile is no loss.
            const bool vanished =
                typeError == std::errc::no_such_file_or_directory && !it->is_symlink(typeError);
            if (!vanished && SourceKindForPath(entry.string())) {
                found.unreadable.push_back(entry.string());
            }
            continue;
        }
        if (fs::is_directory(status)) {
            if (!it->is_symlink(typeError)) Walk(entry, found);
        } else if (fs::is_regular_file(status) && SourceKindForPath(entry.string())) {
            found.files.push_back(entry.string());
        }
    }
}

}  // namespace

FolderSources FindFolderSources(const std::string& folder) {
    FolderSources found;
    Walk(fs::path(folder), found);
    std::sort(found.files.begin(), found.files.end());
    fs::path root = fs::path(folder).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    for (const auto& file : found.files) {
        std::string relative =
            fs::path(file).parent_path().lexically_normal().lexically_relative(root).string();
        if (relative == "." || relative.starts_with("..")) relative.clear();
        if (relative.ends_with('/')) relative.pop_back();
        found.relativeFolders.push_back(std::move(relative));
    }
    return found;
}

}  // namespace vlk
