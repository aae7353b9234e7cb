// SPDX-License-Identifier: GPL-3.0-or-later
// Every encoder, and the plug-ins that open the output themselves (GoGo, Monkey's Audio, the LAME
// header rewrite), writes through the held temporary file it is handed, even when someone has
// put a link to another file in place of the temporary's name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/OutputFiles.h"
#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

using namespace vlk::test;

TEST(HeldOutput, EncodersWriteTheFileCreatedNotWhatItsNameNowLinksTo) {
    if (!HaveOracles()) GTEST_SKIP() << "ffmpeg missing";
    ScratchDir dir;
    WriteWavFile(dir / "in.wav", 2, 44100, Sines(44100, 44100, {440.0, 550.0}));
    const std::vector<uint8_t> victim = {'k', 'e', 'e', 'p'};
    test::WriteBytes(dir / "victim", victim);
    ConverterSettings settings = DefaultSettings();
    Mp3LameSettings vbr = settings.mp3Lame;
    vbr.bitrateMode = 3;
    vbr.xingVbrHeader = 1;
    struct Case {
        const char* name;
        EngineRoutine routine;
        EngineSettings settings;
        const char* format;  // as ffprobe names it
    };
    const Case cases[] = {
        {"ENCWAVPCM", &EncWavPcmThread, settings.wavPcm, "wav"},
        {"ENCMP3LAME", &EncMp3LameThread, vbr, "mp3"},
        {"ENCMP3BLADE", &EncMp3BladeThread, settings.mp3Blade, "mp3"},
        {"ENCMP3GOGO", &EncMp3GoGoThread, settings.mp3GoGo, "mp3"},
        {"ENCOGGVORBIS", &EncOggVorbisThread, settings.oggVorbis, "ogg"},
        {"ENCAPEMONKEY", &EncApeMonkeyThread, settings.apeMonkey, "ape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFile temporary = CreateTemporaryFile(dir.Path().string());
        ASSERT_TRUE(temporary.file);
        std::filesystem::remove(temporary.path);
        std::filesystem::create_symlink(dir / "victim", temporary.path);
        ConversionTask task;
        Prepare(task, dir / "in.wav", HeldPath(temporary.file), c.settings);
        c.routine(&task);
        ASSERT_EQ(task.Status(), StepStatus::Done) << task.outcome.detail;
        EXPECT_EQ(test::ReadBytes(dir / "victim"), victim);
        // What was written is a whole file of its kind, read through our descriptor.
        const std::string held = "/proc/" + std::to_string(::getpid()) + "/fd/" +
                                 std::to_string(temporary.file.Descriptor());
        std::string format;
        ASSERT_EQ(RunCommand("ffprobe -v error -show_entries format=format_name -of csv=p=0 " +
                                 ShellQuote(held),
                             &format),
                  0);
        EXPECT_NE(format.find(c.format), std::string::npos) << format;
        std::filesystem::remove(temporary.path);
    }
}

}  // namespace
}  // namespace vlk
