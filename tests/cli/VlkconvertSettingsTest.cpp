// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert and its settings files: which file a run reads, --write-settings with and without a
// file, writes that fail loudly and never follow a link, --set, --list-options, --list-targets
// and vlk.conf.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "cli/CliTestSupport.h"
#include "settings/ConverterSettings.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::RunCommand;
using test::ShellQuote;
using test::Vlkconvert;

class VlkconvertSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(dir_ / "work"); }
    // Runs vlkconvert in dir_/work with dir_/config as the configuration folder; standard error
    // goes to dir_/err.
    int Run(const std::string& args, std::string* out = nullptr, const std::string& before = {}) {
        if (out) out->clear();
        return RunCommand("cd " + ShellQuote(dir_ / "work") + " && " + before +
                              "XDG_CONFIG_HOME=" + ShellQuote(dir_ / "config") + " " +
                              Vlkconvert() + " " + args + " 2>" + ShellQuote(dir_ / "err"),
                          out);
    }
    std::string Err() { return test::ReadText(dir_ / "err"); }
    // The current value of one option, as --list-options prints it.
    std::string Current(const std::string& key, const std::string& args = {}) {
        std::string out;
        EXPECT_EQ(Run("--list-options " + args, &out), 0) << Err();
        for (const auto& line : Lines(out)) {
            const auto columns = test::Columns(line);
            if (columns.at(0) == key) return columns.at(4);
        }
        return "(missing)";
    }
    std::string UserFile() const { return dir_ / "config/vlk/Settings.dat"; }

    test::ScratchDir dir_;
};

TEST_F(VlkconvertSettingsTest, TheGivenFileThenTheCurrentFoldersThenTheUsers) {
    EXPECT_EQ(Current("target"), "wav");  // nothing anywhere: the defaults
    EXPECT_FALSE(fs::exists(dir_ / "config"));

    // --write-settings without a file writes the user's file, making its folder.
    ASSERT_EQ(Run("--target ape --write-settings"), 0) << Err();
    EXPECT_EQ(fs::file_size(UserFile()), kSettingsFileSize);
    EXPECT_EQ(Current("target"), "ape");

    // A Settings.dat in the current folder wins over the user's, as scripts expect.
    ASSERT_EQ(Run("--target ogg --write-settings Settings.dat"), 0) << Err();
    EXPECT_EQ(Current("target"), "ogg");
    // And a file given with --settings over both.
    ASSERT_EQ(Run("--target lame --write-settings ../given.dat"), 0) << Err();
    EXPECT_EQ(Current("target", "--settings ../given.dat"), "lame");
    EXPECT_EQ(Current("target"), "ogg");
}

TEST_F(VlkconvertSettingsTest, AFailedWriteSaysSoAndKeepsTheOldFile) {
    ASSERT_EQ(Run("--target ape --write-settings S2.dat"), 0) << Err();
    const auto before = test::ReadBytes(dir_ / "work/S2.dat");

    // A file-size limit below the file's size: the old file stays whole.
    EXPECT_EQ(Run("--target ogg --write-settings S2.dat", nullptr, "ulimit -f 1; "), 1);
    EXPECT_TRUE(Err().starts_with("vlkconvert: cannot write S2.dat: ")) << Err();
    EXPECT_EQ(test::ReadBytes(dir_ / "work/S2.dat"), before);

    // A link in place of the file is replaced, never written through.
    test::WriteBytes(dir_ / "victim.txt", {'k', 'e', 'e', 'p'});
    ASSERT_EQ(::symlink((dir_ / "victim.txt").c_str(), (dir_ / "work/link.dat").c_str()), 0);
    ASSERT_EQ(Run("--target ogg --write-settings link.dat"), 0) << Err();
    EXPECT_EQ(test::ReadText(dir_ / "victim.txt"), "keep");
    EXPECT_EQ(fs::file_size(dir_ / "work/link.dat"), kSettingsFileSize);
    EXPECT_FALSE(fs::is_symlink(dir_ / "work/link.dat"));

    // A settings file that is not one is said once, and the run goes on with the defaults.
    test::WriteBytes(dir_ / "work/Settings.dat", {'x'});
    EXPECT_EQ(Current("target"), "wav");
    EXPECT_NE(Err().find("Settings.dat: not a settings file; using the defaults"),
              std::string::npos)
        << Err();
}

TEST_F(VlkconvertSettingsTest, SetChangesAnyOptionForOneRunAndListsShowIt) {
    EXPECT_EQ(Current("lame.bitrate", "--set lame.bitrate=192"), "192");
    // --set comes after the shorthands, whatever the order they were given in.
    EXPECT_EQ(Current("lame.bitrate", "--set lame.bitrate=192 --target lame --bitrate 256"), "192");
    EXPECT_EQ(Current("lame.bitrate_mode", "--target lame --quality 2"), "vbr");
    EXPECT_EQ(Current("general.existing", "--set general.existing=skip"), "skip");
    EXPECT_EQ(Current("ogg.quality", "--target ogg --quality 7"), "0.7");
    EXPECT_EQ(Current("ape.level", "--target ape --level 4"), "4000");
    EXPECT_FALSE(fs::exists(dir_ / "config"));  // a listing writes nothing

    const std::pair<std::string, std::string> refused[] = {
        {"--set bogus=1 --list-options", "--set: no option bogus (see --list-options)"},
        {"--set lame.bitrate --list-options", "--set: KEY=VALUE, not lame.bitrate"},
        {"--set lame.bitrate=100 --list-options",
         "--set: lame.bitrate takes 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, "
         "224, 256 or 320, not 100"},
        {"--set general.existing=maybe --list-options",
         "--set: general.existing takes overwrite, rename or skip, not maybe"},
    };
    for (const auto& [args, message] : refused) {
        EXPECT_EQ(Run(args), 2) << args;
        EXPECT_EQ(Err(), "vlkconvert: " + message + "\n") << args;
    }

    std::string out;
    ASSERT_EQ(Run("--list-options", &out), 0) << Err();
    bool sawFolder = false;
    for (const auto& line : Lines(out)) {
        const auto c = test::Columns(line);
        ASSERT_EQ(c.size(), 8u) << line;
        if (c[0] == "lame.bitrate") {
            EXPECT_EQ(line,
                      "lame.bitrate\tchoice\t128\t8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, "
                      "128, 160, 192, 224, 256 or 320\t128\tSettings.dat\t--bitrate\tconstant "
                      "bitrate (CBR)");
        }
        if (c[0] == "cli.lang") EXPECT_EQ(c[5], "vlk.conf");
        sawFolder |= c[0] == "general.output_folder";
    }
    EXPECT_TRUE(sawFolder);
}

TEST_F(VlkconvertSettingsTest, ListTargetsNamesEveryTargetWithItsKnobs) {
    std::string out;
    ASSERT_EQ(Run("--list-targets", &out), 0) << Err();
    EXPECT_EQ(Lines(out),
              (std::vector<std::string>{
                  "wav\t1\t.wav\tlossless\tWav\t--channels --bits",
                  "gogo\t2\t.mp3\tlossy\tMp3 (GoGo)\t--bitrate --quality --channels --rate",
                  "lame\t3\t.mp3\tlossy\tMp3 (Lame)\t--bitrate --quality --channels --rate",
                  "blade\t4\t.mp3\tlossy\tMp3 (Blade)\t--bitrate --channels --rate",
                  "ogg\t5\t.ogg\tlossy\tOgg\t--bitrate --quality --channels --rate",
                  "ape\t6\t.ape\tlossless\tApe\t--level --channels --bits",
                  "flac\t7\t.flac\tlossless\tFlac\t--level --channels --bits",
                  "opus\t8\t.opus\tlossy\tOpus\t--bitrate --level --channels",
                  "aac\t9\t.m4a\tlossy\tM4a (AAC)\t--bitrate --channels",
              }));
}

TEST_F(VlkconvertSettingsTest, ConfOptionsAreWrittenBesideTheSettingsAndRead) {
    if (!test::HaveTool("sox")) GTEST_SKIP() << "no sox";
    ASSERT_EQ(RunCommand("sox -n -r 8000 -c 1 -b 16 " + ShellQuote(dir_ / "work/a.wav") +
                         " synth 0.1 sine 440"),
              0);
    ASSERT_EQ(Run("--set cli.lang=en --write-settings"), 0) << Err();
    EXPECT_EQ(test::ReadText(dir_ / "config/vlk/vlk.conf"), "[cli]\nlang = en\n");
    std::string out;
    ASSERT_EQ(Run("--info a.wav", &out), 0) << Err();
    EXPECT_EQ(test::Columns(Lines(out).at(0)).at(3), "scheduled");
    // --lang still picks for one run.
    ASSERT_EQ(Run("--info --lang zh a.wav", &out), 0) << Err();
    EXPECT_NE(test::Columns(Lines(out).at(0)).at(3), "scheduled");

    // A bad value in the file: a warning, and the default.
    test::WriteBytes(dir_ / "config/vlk/vlk.conf",
                     {'[', 'c', 'l', 'i', ']', '\n', 'l', 'a', 'n', 'g', '=', 'x', '\n'});
    EXPECT_EQ(Current("cli.lang"), "zh");
    EXPECT_NE(Err().find("cli.lang: zh or en, not x; using zh"), std::string::npos) << Err();
}

}  // namespace
}  // namespace vlk
