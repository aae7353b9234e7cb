// SPDX-License-Identifier: GPL-3.0-or-later
// Output names: the table of layouts and patterns (missing tags, unsafe and very long values),
// pattern checking, tags read from a real file, and the up-to-date test.
#include "pipeline/OutputNaming.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <vector>

#include "support/TestSupport.h"

namespace vlk {
namespace {

// Starts from the default settings so every other general option keeps its default; only the
// location and folder change, so each expected path below depends only on the layout, the pattern
// and the values.
GeneralOptions ToFolder(const std::string& folder) {
    GeneralOptions general = DefaultSettings().general;
    general.outputLocation = OutputLocation::OutputFolder;
    SetOutputFolder(general, folder);
    return general;
}

// Every tag is filled, so a fallback text in an output means a tag was dropped. The cases show
// %year% taking "1965" from the date, %disc%-%track% giving "02-10" from 2 and 10, %name% giving
// the base name and %folder% the relative folder.
NameValues Tagged() {
    NameValues v;
    v.artist = "Nina Simone";
    v.albumArtist = "Various";
    v.album = "Pastel Blues";
    v.title = "Sinnerman";
    v.genre = "Jazz";
    v.date = "1965-10-01";
    v.track = 10;
    v.disc = 2;
    v.baseName = "10 sinnerman";
    v.relativeFolder = "jazz/1965";
    return v;
}

TEST(OutputNamingTest, LayoutsAndPatterns) {
    const std::string kSource = "/music/jazz/1965/10 sinnerman.flac";
    NameValues untagged;
    untagged.baseName = "01";
    untagged.relativeFolder = "a/cd1";
    // The expected "AC_DC/_./_hidden_tab_line" shows a slash inside a value, a leading dot and the
    // tab and newline each becoming an underscore, so no value can climb out of the output folder
    // or make a hidden name.
    NameValues unsafe = Tagged();
    unsafe.artist = "AC/DC";
    unsafe.album = "..";
    unsafe.title = ".hidden\ttab\nline";
    NameValues longTitle = Tagged();
    // Three-byte characters, so a cut at a byte count lands inside one.
    longTitle.title.clear();
    // 200 copies of a three-byte character make 600 bytes, well past the 255-byte limit checked
    // below for a folder and for a file name.
    for (int i = 0; i < 200; ++i) longTitle.title += "\xE6\xBC\xA2";
    // With no relative folder the tree layout puts the file straight under the output folder, and
    // a pattern's %folder% part drops out with its slash.
    NameValues lone = Tagged();
    lone.relativeFolder.clear();

    struct Case {
        const char* what;
        NameLayout layout;
        std::string pattern;
        NameValues values;
        std::string expected;  // under /out/
    };
    const Case cases[] = {
        {"tree kept", NameLayout::KeepFolders, "", Tagged(), "jazz/1965/10 sinnerman.ogg"},
        {"a lone file in the tree layout", NameLayout::KeepFolders, "", lone, "10 sinnerman.ogg"},
        {"flat", NameLayout::Flat, "", Tagged(), "10 sinnerman.ogg"},
        {"every placeholder", NameLayout::Pattern,
         "%albumartist%/%artist%/%year% %album%/%disc%-%track% %title% [%genre%] %name% 100%%",
         Tagged(),
         "Various/Nina Simone/1965 Pastel Blues/02-10 Sinnerman [Jazz] 10 sinnerman 100%.ogg"},
        {"relative folder as sub-folders", NameLayout::Pattern, "%folder%/%track%", Tagged(),
         "jazz/1965/10.ogg"},
        {"no relative folder: the part drops out", NameLayout::Pattern, "%folder%/%title%", lone,
         "Sinnerman.ogg"},
        {"missing tags get their fallbacks", NameLayout::Pattern,
         "%albumartist%/%album%/%disc%-%track% %title% %year% %genre%", untagged,
         "Unknown Artist/Unknown Album/01-00 01 Unknown Year Unknown Genre.ogg"},
        {"unsafe characters", NameLayout::Pattern, "%artist%/%album%/%title%", unsafe,
         "AC_DC/_./_hidden_tab_line.ogg"},
        {"literal dots and empty parts", NameLayout::Pattern, "./..//%track%", Tagged(),
         "_/_./10.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryOptions library;
        library.layout = c.layout;
        library.pattern = c.pattern;
        // Each case builds its own naming from its own layout and pattern, so no case depends on
        // an earlier one.
        const OutputNaming naming(ToFolder("/out/"), library);
        EXPECT_EQ(naming.WantedPath(kSource, c.values, ".ogg"), "/out/" + c.expected);
    }

    // A long value is cut on a character boundary, leaving room for extension and numbering.
    LibraryOptions library;
    library.layout = NameLayout::Pattern;
    // The same long title names a folder and a file, so both cuts are checked: the folder's and
    // the file's, which must also leave room for a number.
    library.pattern = "%title%/%title%";
    const std::string path =
        OutputNaming(ToFolder("/out/"), library).WantedPath(kSource, longTitle, ".ogg");
    const std::filesystem::path p(path);
    // 255 bytes is exactly 85 whole three-byte characters.
    EXPECT_EQ(p.parent_path().filename().string().size(), 255u);
    const std::string name = p.filename().string();
    EXPECT_LE(name.size() + std::string("(99999)").size(), 255u);
    // A name of whole characters plus ".ogg" has a size with the same remainder as 4. For example,
    // 81 characters make 243 bytes, plus 4 is 247, and 247 % 3 == 1 == 4 % 3; with "(99999)" that
    // is 254, within 255.
    EXPECT_EQ(name.size() % 3, std::string(".ogg").size() % 3) << "a character was split";
}

TEST(OutputNamingTest, BesideTheSourceTheTreeIsAlreadyKept) {
    LibraryOptions library;
    // The default general options place the output beside its source: the tree layout keeps the
    // source's folder, and a pattern's folders are made inside it.
    const OutputNaming tree(DefaultSettings().general, library);
    EXPECT_EQ(tree.WantedPath("/music/a/cd1/01.wav", Tagged(), ".mp3"), "/music/a/cd1/01.mp3");
    library.layout = NameLayout::Pattern;
    library.pattern = "%artist%/%title%";
    const OutputNaming pattern(DefaultSettings().general, library);
    EXPECT_EQ(pattern.WantedPath("/music/a/cd1/01.wav", Tagged(), ".mp3"),
              "/music/a/cd1/Nina Simone/Sinnerman.mp3");
}

TEST(OutputNamingTest, PatternsAreChecked) {
    // An empty answer means the pattern is accepted; "%%" is a literal percent sign. The three
    // after it get a message: an unknown placeholder, an unclosed one, and an empty part.
    EXPECT_EQ(CheckNamePattern("%artist%/%track% %title% 100%%"), "");
    EXPECT_NE(CheckNamePattern("%artst%"), "");
    EXPECT_NE(CheckNamePattern("%title"), "");
    EXPECT_NE(CheckNamePattern("//"), "");
    // Only tag placeholders need the source's tags read; %folder% and %name% come from the path.
    EXPECT_TRUE(PatternReadsTags("%folder%/%title%"));
    EXPECT_FALSE(PatternReadsTags("%folder%/%name% 100%%"));
    // A pattern the conf file got wrong names outputs with the default pattern instead.
    LibraryOptions library;
    library.layout = NameLayout::Pattern;
    library.pattern = "%nope%";
    // The expected path shows the default pattern's shape: album artist, album, then track and
    // title.
    EXPECT_EQ(OutputNaming(ToFolder("/out/"), library).WantedPath("/m/x.wav", Tagged(), ".ogg"),
              "/out/Various/Pastel Blues/10 Sinnerman.ogg");
}

TEST(OutputNamingTest, ReadsTheSourcesTagsOnlyWhenThePatternNeedsThem) {
    // ffmpeg writes a real Vorbis file with tags, so the reading goes through the actual tag
    // reader.
    if (!test::HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    test::ScratchDir dir;
    const std::string source = dir / "t.ogg";
    ASSERT_EQ(test::RunCommand("ffmpeg -v error -f lavfi -i sine=d=0.2 -c:a libvorbis "
                               "-metadata artist=Björk -metadata album=Post -metadata track=3 "
                               "-metadata title='Army of Me' " +
                               test::ShellQuote(source)),
              0);
    // The third argument asks for the tags; the relative folder is passed through as given, and
    // the base name is the file name without its extension.
    const NameValues read = NameValuesOf(source, "x", true);
    EXPECT_EQ(read.artist, "Björk");
    EXPECT_EQ(read.album, "Post");
    EXPECT_EQ(read.title, "Army of Me");
    EXPECT_EQ(read.track, 3u);
    EXPECT_EQ(read.baseName, "t");
    EXPECT_EQ(read.relativeFolder, "x");
    // With false no tags are read, so the artist stays empty even though the file has one.
    EXPECT_EQ(NameValuesOf(source, "", false).artist, "");
}

TEST(OutputNamingTest, AnOutputIsUpToDateOnlyWhenNewerThanItsSource) {
    test::ScratchDir dir;
    const std::string source = dir / "a.wav";
    const std::string output = dir / "a.ogg";
    test::WriteBytes(source, {1});
    // A missing output is never up to date.
    EXPECT_FALSE(OutputNaming::UpToDate(output, source));
    test::WriteBytes(output, {2});
    namespace fs = std::filesystem;
    const auto now = fs::last_write_time(source);
    // The output is set one second after the source's time, so it is strictly newer.
    fs::last_write_time(output, now + std::chrono::seconds(1));
    EXPECT_TRUE(OutputNaming::UpToDate(output, source));
    // Equal times count as not up to date, so an output written in the same second as its source
    // is made again.
    fs::last_write_time(output, now);
    EXPECT_FALSE(OutputNaming::UpToDate(output, source));
    // A source that cannot be found never makes an output up to date.
    EXPECT_FALSE(OutputNaming::UpToDate(output, dir / "gone.wav"));
}

// The existing-file policy over a folder where some names are taken: what is replaced, which
// numbered name is tried next, where a "skip" stops, and an error that ends the walk.
TEST(OutputNamingTest, PlacesAnOutputByTheExistingFilePolicy) {
    using P = ExistingFilePolicy;
    struct Case {
        P policy;
        bool replacesOlder;
        std::set<std::string> taken, kept;  // kept: taken and never to be replaced
        std::string placed;
        int error;
        bool replaced;
    };
    const Case cases[] = {
        {P::Overwrite, false, {}, {}, "/o/a.ogg", 0, false},
        {P::Overwrite, false, {"/o/a.ogg"}, {}, "/o/a.ogg", 0, true},
        // Another listed source is never overwritten: the output is numbered instead.
        {P::Overwrite, false, {"/o/a.ogg"}, {"/o/a.ogg"}, "/o/a(1).ogg", 0, false},
        {P::Rename, false, {"/o/a.ogg", "/o/a(1).ogg"}, {}, "/o/a(2).ogg", 0, false},
        // An update replaces its own older output, and only under the name it wants.
        {P::Rename, true, {"/o/a.ogg"}, {}, "/o/a.ogg", 0, true},
        {P::Skip, false, {"/o/a.ogg"}, {}, "", EEXIST, false},
        {P::Rename, false, {"/o/a.ogg", "/o/a(1).ogg"}, {"/o/a(1).ogg"}, "/o/a(2).ogg", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.policy));
        SCOPED_TRACE(c.placed);
        bool replaced = false;
        std::vector<std::string> tried;
        // Place asks the first callback whether a name may be replaced, and the second to create
        // the file, with or without replacing. Here the second returns EEXIST when a name is taken
        // and replace is false. With Rename and a.ogg and a(1).ogg taken, it tries a.ogg, then
        // a(1).ogg, then succeeds with a(2).ogg.
        const auto placed = OutputNaming::Place(
            "/o/a.ogg", c.policy, c.replacesOlder,
            [&](const std::string& p) { return c.taken.count(p) && !c.kept.count(p); },
            [&](const std::string& p, bool replace) {
                tried.push_back(p);
                replaced = replace;
                return c.taken.count(p) && !replace ? EEXIST : 0;
            });
        EXPECT_EQ(placed.path, c.placed);
        EXPECT_EQ(placed.error, c.error);
        EXPECT_EQ(replaced, c.replaced);
        // Skip tries only the wanted name and gives an empty path with EEXIST.
        if (c.policy == P::Skip) EXPECT_EQ(tried.size(), 1u);
    }
    // A failure other than a taken name ends the walk at once.
    int calls = 0;
    const auto failed = OutputNaming::Place(
        "/o/a.ogg", P::Rename, false, [](const std::string&) { return false; },
        [&](const std::string&, bool) { return ++calls, EIO; });
    EXPECT_EQ(failed.error, EIO);
    // EIO on the first try returns at once, and no numbered name is tried.
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vlk
