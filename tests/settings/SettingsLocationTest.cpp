// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings live: the configuration folder from XDG_CONFIG_HOME or HOME, the one-time
// import from the start folder, vlkconvert's order of choice, and writes that replace a file
// whole, never through a link, and say when they fail.
#include "settings/SettingsLocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "base/File.h"
#include "base/ReplaceFile.h"
#include "settings/ConverterSettings.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// Sets or clears an environment variable for one test and puts the old value back after it.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

std::vector<uint8_t> Image(const ConverterSettings& s) {
    const auto image = EncodeSettings(s);
    return {image.begin(), image.end()};
}

ConverterSettings Custom(int32_t target) {
    ConverterSettings s = DefaultSettings();
    s.targetFormat = target;
    s.checkValue = ComputeSettingsCheckValue(s);
    return s;
}

TEST(SettingsLocation, ConfigFolderFollowsXdgThenHome) {
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/elsewhere/cfg");
        EXPECT_EQ(ConfigFolder(), "/elsewhere/cfg/vlk");
        EXPECT_EQ(UserSettingsPath(), "/elsewhere/cfg/vlk/Settings.dat");
    }
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
        ScopedEnv xdg("XDG_CONFIG_HOME", unusable);
        EXPECT_EQ(ConfigFolder(), "/home/someone/.config/vlk") << (unusable ? unusable : "unset");
    }
    EXPECT_EQ(ConfFileBeside("/a/b/Settings.dat"), "/a/b/vlk.conf");
}

TEST(SettingsLocation, FirstStartCopiesTheStartFoldersFileOnce) {
    ScratchDir config, start;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.Path().c_str());
    const std::string user = config / "vlk/Settings.dat";

    // Nothing anywhere: the user's path, nothing made yet.
    EXPECT_EQ(ProgramSettingsPath(start.Path(), nullptr), user);
    EXPECT_FALSE(PathExists(user));

    // A file in the start folder is copied, and stays where it was.
    WriteBytes(start / "Settings.dat", Image(Custom(4)));
    std::string warning;
    EXPECT_EQ(ProgramSettingsPath(start.Path(), &warning), user);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(ReadBytes(user), Image(Custom(4)));
    EXPECT_EQ(ReadBytes(start / "Settings.dat"), Image(Custom(4)));

    // Once the user's file exists, the start folder no longer counts.
    WriteBytes(start / "Settings.dat", Image(Custom(5)));
    EXPECT_EQ(ProgramSettingsPath(start.Path(), nullptr), user);
    EXPECT_EQ(ReadBytes(user), Image(Custom(4)));
    SettingsStore store(user);
    EXPECT_TRUE(store.LoadSettings(true));
    EXPECT_EQ(store.Record().targetFormat, 4);
}

TEST(SettingsLocation, CommandLineTakesTheGivenFileThenTheCurrentFoldersThenTheUsers) {
    ScratchDir config, cwd;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.Path().c_str());
    EXPECT_EQ(CommandLineSettingsPath("/x/given.dat", cwd.Path()), "/x/given.dat");
    EXPECT_EQ(CommandLineSettingsPath("", cwd.Path()), config / "vlk/Settings.dat");
    WriteBytes(cwd / "Settings.dat", {});
    EXPECT_EQ(CommandLineSettingsPath("", cwd.Path()), cwd / "Settings.dat");
}

TEST(ReplaceFile, ReplacesWholeNeverFollowsALinkAndReportsFailures) {
    ScratchDir dir;
    const std::string path = dir / "Settings.dat";
    std::string error;
    ASSERT_TRUE(ReplaceFileContents(path, "new", 3, &error)) << error;
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'n', 'e', 'w'}));

    // A link at the name is replaced by the file; what it pointed to is untouched.
    WriteBytes(dir / "victim.txt", {'v'});
    ASSERT_EQ(::symlink((dir / "victim.txt").c_str(), (dir / "link.dat").c_str()), 0);
    ASSERT_TRUE(ReplaceFileContents(dir / "link.dat", "xy", 2, &error)) << error;
    EXPECT_EQ(ReadBytes(dir / "victim.txt"), (std::vector<uint8_t>{'v'}));
    struct stat info {};
    ASSERT_EQ(::lstat((dir / "link.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    // A folder that cannot hold the file: false, the reason names the place, nothing left.
    WriteBytes(dir / "a-file", {'f'});
    EXPECT_FALSE(ReplaceFileContents(dir / "a-file/Settings.dat", "x", 1, &error));
    EXPECT_NE(error.find(dir / "a-file"), std::string::npos) << error;
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
}

TEST(SettingsStoreFiles, SaveReportsAFolderThatCannotBeMadeAndKeepsUnknownConfKeys) {
    ScratchDir dir;
    WriteBytes(dir / "a-file", {'f'});
    SettingsStore blocked(dir / "a-file/vlk/Settings.dat");
    blocked.LoadSettings(true);
    std::string error;
    EXPECT_FALSE(blocked.SaveSettings(2, &error));
    EXPECT_NE(error.find("a-file"), std::string::npos) << error;

    // vlk.conf beside the settings file: read, a bad value warned about, unknown keys kept.
    const std::string conf = dir / "cfg/vlk.conf";
    std::filesystem::create_directories(dir / "cfg");
    const std::string text = "[cli]\nlang = klingon\n\n[future]\nknob = 7\n";
    WriteBytes(conf, std::vector<uint8_t>(text.begin(), text.end()));
    SettingsStore store(dir / "cfg/Settings.dat");
    EXPECT_FALSE(store.LoadSettings(true));
    ASSERT_EQ(store.Warnings().size(), 1u);
    EXPECT_NE(store.Warnings()[0].find("cli.lang: zh or en, not klingon; using zh"),
              std::string::npos);
    // An unchanged conf is not rewritten; a changed one keeps the keys it does not know.
    ASSERT_TRUE(store.SaveSettings(3, &error)) << error;
    EXPECT_EQ(ReadBytes(conf), std::vector<uint8_t>(text.begin(), text.end()));
    store.Conf().Set("cli.lang", "en");
    ASSERT_TRUE(store.SaveSettings(3, &error)) << error;
    const auto saved = ReadBytes(conf);
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "[cli]\nlang = en\n\n[future]\nknob = 7\n");
    SettingsStore again(dir / "cfg/Settings.dat");
    EXPECT_TRUE(again.LoadSettings(true));
    EXPECT_TRUE(again.Warnings().empty());
    EXPECT_EQ(again.Record().targetFormat, 3);
}

}  // namespace
}  // namespace vlk
