// SPDX-License-Identifier: GPL-3.0-or-later
// Each codec engine fails with "plug-in missing" and the loader's own words, without output, when
// one of its plug-ins or one of their entry points is missing. Each case runs this test binary
// again with VLK_PLUGIN_DIR naming a folder with its own plug-in set, so no library stays loaded
// from one case to the next.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>

#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

using namespace vlk::test;
namespace fs = std::filesystem;

// In a child run: runs the engine named by VLK_CHILD_ENGINE and prints its outcome.
TEST(MissingPluginChild, RunsOneEngine) {
    const char* engine = std::getenv("VLK_CHILD_ENGINE");
    if (!engine) GTEST_SKIP() << "runs only as a child of MissingPlugin tests";
    static ConverterSettings settings = DefaultSettings();
    ConversionTask task;
    EngineSettings engineSettings;
    if (std::string(engine) == "ENCMP3LAME") engineSettings = settings.mp3Lame;
    if (std::string(engine) == "ENCOGGVORBIS") engineSettings = settings.oggVorbis;
    Prepare(task, std::getenv("VLK_CHILD_SOURCE"), std::getenv("VLK_CHILD_DEST"), engineSettings);
    const EngineRoutine routine = FindEngineRoutine(engine);
    ASSERT_NE(routine, nullptr);
    routine(&task);
    std::cout << "OUTCOME " << task.Outcome().Text() << std::endl;
}

class MissingPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("lame") || !HaveTool("oggenc") || !HaveOracles())
            GTEST_SKIP() << "lame/oggenc/ffmpeg missing";
        WriteWavFile(dir / "in.wav", 2, 44100, Sines(44100, 20000, {440.0, 550.0}));
        ASSERT_EQ(RunCommand("lame --quiet " + ShellQuote(dir / "in.wav") + " " +
                             ShellQuote(dir / "in.mp3")),
                  0);
        ASSERT_EQ(RunCommand("oggenc -Q -o " + ShellQuote(dir / "in.ogg") + " " +
                             ShellQuote(dir / "in.wav")),
                  0);
        ASSERT_EQ(RunCommand("ffmpeg -v error -i " + ShellQuote(dir / "in.wav") + " " +
                             ShellQuote(dir / "in.flac")),
                  0);
    }

    // Runs the engine in a child whose plug-in folder holds the real plug-ins with the given
    // replacements (an empty target drops the plug-in); returns the child's outcome line.
    std::string RunWith(const std::string& engine, const std::string& source,
                        const std::map<std::string, std::string>& replace) {
        const fs::path folder = dir.Path() / "Plugins";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* name : {"libMAD", "Ogg", "Vorbis", "VorbisEnc", "Lame_Enc", "FFmpegDec"}) {
            std::string target = fs::canonical(BinaryDir() + "/Plugins/" + name + ".so");
            if (const auto it = replace.find(name); it != replace.end()) target = it->second;
            if (!target.empty()) fs::create_symlink(target, folder / (std::string(name) + ".so"));
        }
        std::string out;
        RunCommand("VLK_PLUGIN_DIR=" + ShellQuote(folder.string()) + " VLK_CHILD_ENGINE=" + engine +
                       " VLK_CHILD_SOURCE=" + ShellQuote(source) +
                       " VLK_CHILD_DEST=" + ShellQuote(dir / "out") + " " +
                       ShellQuote(fs::read_symlink("/proc/self/exe").string()) +
                       " --gtest_filter=MissingPluginChild.RunsOneEngine 2>&1",
                   &out);
        const auto at = out.find("OUTCOME ");
        return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
    }

    ScratchDir dir;
};

TEST_F(MissingPlugin, FailsTheStepWithTheLoadersWords) {
    const std::string lib = "/usr/lib/x86_64-linux-gnu/";
    struct Case {
        const char* engine;
        std::string source;
        std::map<std::string, std::string> replace;
        std::string outcome;  // how the child's outcome line starts
    };
    const std::string done = "OUTCOME done";
    const std::string missing = "OUTCOME plug-in missing: ";
    // A library of another codec stands in for a plug-in that lacks the entry points (not one
    // that depends on the right library: dlsym searches the dependencies too).
    const Case cases[] = {
        {"DECMP3", dir / "in.mp3", {}, done},
        {"DECMP3", dir / "in.mp3", {{"libMAD", ""}}, missing + (dir / "Plugins/libMAD.so") + ": "},
        {"DECMP3",
         dir / "in.mp3",
         {{"libMAD", lib + "libogg.so.0"}},
         missing + "no entry point mad_"},
        {"DECOGGVORBIS", dir / "in.ogg", {}, done},
        {"DECOGGVORBIS", dir / "in.ogg", {{"Ogg", ""}}, missing + (dir / "Plugins/Ogg.so") + ": "},
        {"DECOGGVORBIS",
         dir / "in.ogg",
         {{"Vorbis", lib + "libmad.so.0"}},
         missing + "no entry point "},
        {"DECFFMPEG", dir / "in.flac", {}, done},
        {"DECFFMPEG",
         dir / "in.flac",
         {{"FFmpegDec", ""}},
         missing + (dir / "Plugins/FFmpegDec.so") + ": "},
        {"DECFFMPEG",
         dir / "in.flac",
         {{"FFmpegDec", lib + "libmad.so.0"}},
         missing + "no entry point ffdec"},
        {"ENCMP3LAME", dir / "in.wav", {}, done},
        {"ENCMP3LAME",
         dir / "in.wav",
         {{"Lame_Enc", ""}},
         missing + (dir / "Plugins/Lame_Enc.so") + ": "},
        {"ENCMP3LAME",
         dir / "in.wav",
         {{"Lame_Enc", lib + "libmp3lame.so.0"}},
         missing + "no entry point be"},
        {"ENCOGGVORBIS", dir / "in.wav", {}, done},
        {"ENCOGGVORBIS",
         dir / "in.wav",
         {{"VorbisEnc", ""}},
         missing + (dir / "Plugins/VorbisEnc.so") + ": "},
        {"ENCOGGVORBIS",
         dir / "in.wav",
         {{"VorbisEnc", lib + "libvorbis.so.0"}},
         missing + "no entry point vorbis_encode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " +
                     (c.replace.empty() ? "all present" : c.replace.begin()->first));
        fs::remove(dir / "out");
        const std::string outcome = RunWith(c.engine, c.source, c.replace);
        EXPECT_EQ(outcome.substr(0, c.outcome.size()), c.outcome) << outcome;
        if (c.outcome != done) {
            EXPECT_TRUE(!PathExists(dir / "out") || ReadBytes(dir / "out").empty());
        }
    }
}

}  // namespace
}  // namespace vlk
