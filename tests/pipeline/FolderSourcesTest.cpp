// SPDX-License-Identifier: GPL-3.0-or-later
// A folder's sources, as both front ends add a folder: hidden entries, links, order and what could
// not be read.
#include "pipeline/FolderSources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace vlk {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::WriteBytes;

TEST(FolderSources, SupportedVisibleFilesInPathOrderAndUnreadableEntriesNamed) {
    ScratchDir dir;
    const fs::path root = dir.Path() / "music";
    for (const char* folder : {"b", "a/deep", ".hidden", "a/.cache", "empty"}) {
        fs::create_directories(root / folder);
    }
    for (const char* file : {"b/2.MP3", "a/deep/1.ogg", "a/z.wav", "notes.txt", "a/.hidden.wav",
                             ".hidden/x.wav", "a/.cache/y.mp3", "b/cover.jpg"}) {
        WriteBytes((root / file).string(), {1, 2, 3});
    }
    // A link to a file is its file; a link to a folder is not walked into, so no loop.
    fs::create_symlink(root / "a/z.wav", root / "b/link.wav");
    fs::create_directory_symlink(root, root / "b/loop");
    fs::create_symlink(root / "gone.wav", root / "b/dangling.wav");
    fs::create_symlink(root / "gone.txt", root / "b/dangling.txt");

    const FolderSources found = FindFolderSources(root.string());
    const std::vector<std::string> expected{
        (root / "a/deep/1.ogg").string(), (root / "a/z.wav").string(), (root / "b/2.MP3").string(),
        (root / "b/link.wav").string()};
    EXPECT_EQ(found.files, expected);
    // Only what would have been a source is worth naming.
    EXPECT_EQ(found.unreadable, std::vector<std::string>{(root / "b/dangling.wav").string()});

    if (::geteuid() != 0) {
        // A folder we may not list: skipped and named, the walk goes on.
        fs::permissions(root / "b", fs::perms::none);
        const FolderSources partial = FindFolderSources(root.string());
        fs::permissions(root / "b", fs::perms::owner_all);
        EXPECT_EQ(partial.files.size(), 2u);
        EXPECT_EQ(partial.unreadable, std::vector<std::string>{(root / "b").string()});
    }
    EXPECT_EQ(FindFolderSources((root / "missing").string()).unreadable.size(), 1u);
}

}  // namespace
}  // namespace vlk
