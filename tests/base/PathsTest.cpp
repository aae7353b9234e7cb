// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting paths and numbering output names.
#include "base/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace vlk {
namespace {

TEST(SplitPath, FolderBaseAndLowerCasedExtension) {
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
        const char* extension;
    };
    // Only the last dot of the name splits off the extension, and only that extension is
    // lowercased. A dot in a folder does not count, a leading dot is part of the base, and a
    // trailing slash leaves both base and extension empty.
    for (const Case& c :
         {Case{"/a/b/Song.MP3", "/a/b/", "Song", ".mp3"}, Case{"x.tar.Wav", "", "x.tar", ".wav"},
          Case{"/a.b/readme", "/a.b/", "readme", ""}, Case{"/d/.wav", "/d/", ".wav", ""},
          Case{"/d/", "/d/", "", ""}}) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.baseName, c.base) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

TEST(MakeUniqueFileName, NumbersTheFirstFreeSibling) {
    test::ScratchDir dir;
    // These files only occupy names. "x(1).wav" is among them, so numbering "x.wav" has to go on
    // to 2.
    for (const char* name : {"x.wav", "x(1).wav", "a.b.c", "Temp-VLK-File", ".wav", "abc."}) {
        test::WriteBytes(dir / name, {});
    }
    struct Case {
        const char* in;
        const char* out;
    };
    // The number goes before the last extension ("a.b.c" gives "a.b(1).c"). A name with no
    // extension gets it at the end, and so does ".wav", whose dot starts the base. "abc." keeps
    // its bare dot after the number.
    for (const Case& c : {Case{"new.wav", "new.wav"}, Case{"x.wav", "x(2).wav"},
                          Case{"a.b.c", "a.b(1).c"}, Case{"Temp-VLK-File", "Temp-VLK-File(1)"},
                          Case{".wav", ".wav(1)"}, Case{"abc.", "abc(1)."}}) {
        EXPECT_EQ(MakeUniqueFileName(dir / c.in), dir / c.out) << c.in;
    }
    // A file we may not read still exists.
    test::WriteBytes(dir / "locked.wav", {});
    // With every permission removed, the name still has to count as taken, so the existence check
    // cannot rely on reading the file.
    std::filesystem::permissions(dir / "locked.wav", std::filesystem::perms::none);
    EXPECT_EQ(MakeUniqueFileName(dir / "locked.wav"), dir / "locked(1).wav");
    // Names claimed by the caller count as taken too.
    EXPECT_EQ(
        MakeUniqueFileName(dir / "y.mp3", [&](const std::string& p) { return p == dir / "y.mp3"; }),
        dir / "y(1).mp3");
}

// Names that numbering could make equal share a family; others never do.
TEST(NameFamily, GroupsEveryNameNumberingCanReach) {
    // The family drops trailing "(digits)" groups from the base name, however many there are.
    // Empty or non-digit parentheses stay, and so does a number on the folder.
    const std::pair<const char*, const char*> cases[] = {
        {"/o/y.ogg", "/o/y.ogg"},        {"/o/y(1).ogg", "/o/y.ogg"},
        {"/o/y(1)(12).ogg", "/o/y.ogg"}, {"/o/y().ogg", "/o/y().ogg"},
        {"/o/y(a).ogg", "/o/y(a).ogg"},  {"/o/.y(2)", "/o/.y"},
        {"/o(1)/y", "/o(1)/y"},
    };
    for (const auto& [path, family] : cases) EXPECT_EQ(NameFamily(path), family) << path;
    // Numbering a name that is already numbered, whatever n is, has to stay in the same family.
    for (unsigned long long n : {1ull, 7ull, 100ull}) {
        EXPECT_EQ(NameFamily(NumberedName("/o/y(1).ogg", n)), NameFamily("/o/y.ogg"));
    }
}

}  // namespace
}  // namespace vlk
