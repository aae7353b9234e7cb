// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert over a music library: the folder tree kept or flattened, names from a pattern,
// --update runs after nothing, a touched source or a deleted output changed, and --files-from
// lists with odd names.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "cli/CliTestSupport.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::RunCommand;
using test::ShellQuote;

class VlkconvertLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::HaveTool("sox")) GTEST_SKIP() << "no sox";
        fs::create_directory(dir_ / "out");
    }
    // A short stereo WAV at dir_/name, its folders made.
    void MakeWav(const std::string& name, int hz = 440) {
        fs::create_directories(fs::path(dir_ / name).parent_path());
        ASSERT_EQ(RunCommand("sox -n -r 8000 -c 2 -b 16 " + ShellQuote(dir_ / name) +
                             " synth 0.2 sine " + std::to_string(hz)),
                  0);
    }
    // Runs vlkconvert in dir_ with outputs into dir_/out; standard error goes to dir_/err.
    int Run(const std::string& args, std::string* out = nullptr, const std::string& input = "") {
        if (out) out->clear();
        return RunCommand("cd " + ShellQuote(dir_.Path()) + " && " + input + test::Vlkconvert() +
                              " -q --lang en -o out " + args + " 2>" + ShellQuote(dir_ / "err"),
                          out);
    }
    std::string Err() { return test::ReadText(dir_ / "err"); }
    // Every file under dir_/out, relative to it.
    std::set<std::string> Outputs() {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "out")) {
            if (entry.is_regular_file()) {
                found.insert(fs::relative(entry.path(), dir_ / "out").string());
            }
        }
        return found;
    }
    // The last column of each row, in order.
    static std::vector<std::string> States(const std::string& out) {
        std::vector<std::string> states;
        for (const auto& line : Lines(out)) states.push_back(test::Columns(line).back());
        return states;
    }
    test::ScratchDir dir_;
};

TEST_F(VlkconvertLibraryTest, FoldersKeepTheirTreeUnlessFlatOrPatterned) {
    MakeWav("tree/a/cd1/01.wav", 440);
    MakeWav("tree/b/cd1/01.wav", 660);
    MakeWav("loose.wav");
    std::string out;
    ASSERT_EQ(Run("-r --target wav tree loose.wav", &out), 0) << Err();
    EXPECT_EQ(Outputs(), (std::set<std::string>{"a/cd1/01.wav", "b/cd1/01.wav", "loose.wav"}));
    // Each output is its own source's audio, not a neighbour's.
    EXPECT_EQ(test::ReadBytes(dir_ / "out/b/cd1/01.wav"),
              test::ReadBytes(dir_ / "tree/b/cd1/01.wav"));

    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    ASSERT_EQ(Run("-r --rename --flat --target wav tree", &out), 0) << Err();
    EXPECT_EQ(Outputs(), (std::set<std::string>{"01.wav", "01(1).wav"}));

    // Two files that a pattern gives one name are numbered in list order.
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    ASSERT_EQ(
        Run("-r --rename --target wav --name-pattern '%folder%/../%album% %track%' tree", &out), 0)
        << Err();
    EXPECT_EQ(Outputs(), (std::set<std::string>{"a/cd1/_./Unknown Album 00.wav",
                                                "b/cd1/_./Unknown Album 00.wav"}));
    ASSERT_EQ(Run("-r --rename --target wav --name-pattern '%album%' tree", &out), 0) << Err();
    EXPECT_TRUE(Outputs().count("Unknown Album.wav") && Outputs().count("Unknown Album(1).wav"));
    EXPECT_EQ(test::ReadBytes(dir_ / "out/Unknown Album(1).wav"),
              test::ReadBytes(dir_ / "tree/b/cd1/01.wav"));

    // A pattern that cannot be used is a usage error before anything is touched.
    EXPECT_EQ(Run("-r --target wav --name-pattern '%titel%' tree", &out), 2);
    EXPECT_NE(Err().find("--name-pattern: a name pattern (see vlkconvert(1)), not %titel% "
                         "(unknown placeholder %titel%)"),
              std::string::npos)
        << Err();
}

TEST_F(VlkconvertLibraryTest, UpdateConvertsOnlyWhatChanged) {
    MakeWav("lib/x/1.wav", 300);
    MakeWav("lib/x/2.wav", 400);
    MakeWav("lib/y/3.wav", 500);
    std::string out;
    ASSERT_EQ(Run("-r --update --target wav lib", &out), 0) << Err();
    EXPECT_EQ(States(out), (std::vector<std::string>{"done", "done", "done"}));

    const auto stamp = [&](const std::string& name) {
        return fs::last_write_time(dir_ / ("out/" + name));
    };
    const auto before = stamp("x/2.wav");
    // Unchanged: nothing converted, nothing touched, no complaint.
    ASSERT_EQ(Run("-r --update --target wav lib", &out), 0) << Err();
    EXPECT_EQ(States(out), (std::vector<std::string>{"up to date", "up to date", "up to date"}));
    EXPECT_EQ(Err(), "");
    EXPECT_EQ(stamp("x/2.wav"), before);

    // One source changed, one output deleted: those two are made again, the changed one in its
    // old output's place even under --rename.
    MakeWav("lib/x/1.wav", 800);
    fs::last_write_time(dir_ / "lib/x/1.wav", stamp("x/1.wav") + std::chrono::seconds(5));
    fs::remove(dir_ / "out/y/3.wav");
    ASSERT_EQ(Run("-r --update --rename --json --target wav lib", &out), 0) << Err();
    const auto rows = Lines(out);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0].find("\"state\":\"done\""), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("\"state\":\"up to date\""), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("out/x/2.wav\""), std::string::npos) << "the output it kept";
    EXPECT_NE(rows[2].find("\"state\":\"done\""), std::string::npos) << rows[2];
    EXPECT_EQ(Outputs(), (std::set<std::string>{"x/1.wav", "x/2.wav", "y/3.wav"}));
    EXPECT_EQ(test::ReadBytes(dir_ / "out/x/1.wav"), test::ReadBytes(dir_ / "lib/x/1.wav"));
}

TEST_F(VlkconvertLibraryTest, VerifiedOutputsAreDecodedByOurOwnDecoders) {
    MakeWav("a.wav");
    std::string out;
    // One lossy and one lossless target, each read back through its own decoder plug-in.
    for (const char* target : {"ogg", "ape"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(
            Run(std::string("--verify --json --overwrite --target ") + target + " a.wav", &out), 0)
            << Err();
        EXPECT_NE(out.find("\"state\":\"done\""), std::string::npos) << out;
        EXPECT_NE(out.find("\"verified\":true"), std::string::npos) << out;
    }
    // Without deleting sources nothing is verified unless asked.
    ASSERT_EQ(Run("--json --overwrite --target ogg a.wav", &out), 0) << Err();
    EXPECT_NE(out.find("\"verified\":false"), std::string::npos) << out;
}

TEST_F(VlkconvertLibraryTest, FilesFromTakesNewlineAndNulListsWithOddNames) {
    const std::vector<std::string> odd = {"-dash.wav", "two  spaces.wav", "quote\"s.wav",
                                          "back\\slash.wav", "汉字.wav"};
    for (const auto& name : odd) MakeWav("in/" + name);
    MakeWav("in/new\nline.wav");
    std::string list;
    for (const auto& name : odd) list += "in/" + name + "\n";
    list += "\n";  // an empty line is no file
    test::WriteBytes(dir_ / "list.txt", {list.begin(), list.end()});
    std::string out;
    ASSERT_EQ(Run("--target wav --files-from list.txt", &out), 0) << Err();
    EXPECT_EQ(Lines(out).size(), odd.size());
    EXPECT_EQ(Outputs().size(), odd.size());

    // NUL-separated through standard input, as find -print0 gives them: a newline in a name
    // passes too.
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    ASSERT_EQ(Run("-0 --files-from - --target wav", &out, "find in -name '*.wav' -print0 | "), 0)
        << Err();
    EXPECT_EQ(Outputs().size(), odd.size() + 1);
    EXPECT_TRUE(Outputs().count("new\nline.wav"));

    // A share of a library keeps the library's tree with --relative-to.
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    MakeWav("lib/x/y/1.wav");
    ASSERT_EQ(Run("--relative-to lib --files-from - --target wav", &out,
                  "printf 'lib/x/y/1.wav\\nin/-dash.wav\\n' | "),
              0)
        << Err();
    EXPECT_EQ(Outputs(), (std::set<std::string>{"x/y/1.wav", "-dash.wav"}));

    // An empty share converts nothing and is no error; a missing list is a usage error.
    EXPECT_EQ(Run("--files-from - --target wav", &out, ": | "), 0) << Err();
    EXPECT_EQ(out, "");
    EXPECT_EQ(Run("--files-from missing.txt", &out), 2);
    EXPECT_NE(Err().find("missing.txt"), std::string::npos) << Err();
    EXPECT_EQ(Run("-0 a.wav", &out), 2);
}

}  // namespace
}  // namespace vlk
