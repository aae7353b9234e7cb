// Each codec engine fails silently, without output, when one of its plug-ins or one of their
// entry points is missing. The engines look for Plugins/ beside the executable, so each case
// runs a hard link of this test binary in a folder with its own Plugins/ set.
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
    std::cout << "OUTCOME result=" << task.result.load() << " running=" << task.running.load()
              << std::endl;
}

class MissingPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveTool("lame") || !HaveTool("oggenc")) GTEST_SKIP() << "lame/oggenc missing";
        WriteWavFile(dir / "in.wav", 2, 44100, Sines(44100, 20000, {440.0, 550.0}));
        ASSERT_EQ(RunCommand("lame --quiet " + ShellQuote(dir / "in.wav") + " " +
                             ShellQuote(dir / "in.mp3")),
                  0);
        ASSERT_EQ(RunCommand("oggenc -Q -o " + ShellQuote(dir / "in.ogg") + " " +
                             ShellQuote(dir / "in.wav")),
                  0);
    }

    // Runs the engine from a binary whose Plugins/ holds the real plug-ins with the given
    // replacements (an empty target drops the plug-in); returns the child's outcome line.
    std::string RunWith(const std::string& engine, const std::string& source,
                        const std::map<std::string, std::string>& replace) {
        // Beside the build's own binary, so that a hard link works on the same file system.
        const fs::path root = fs::path(BinaryDir()) / ("plugin-case-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Plugins");
        std::error_code ec;
        fs::create_hard_link("/proc/self/exe", root / "vlk_core_tests", ec);
        if (ec) fs::copy_file(fs::read_symlink("/proc/self/exe"), root / "vlk_core_tests");
        for (const char* name : {"libMAD", "Ogg", "Vorbis", "VorbisEnc", "Lame_Enc"}) {
            std::string target = fs::canonical(BinaryDir() + "/Plugins/" + name + ".so");
            if (const auto it = replace.find(name); it != replace.end()) target = it->second;
            if (!target.empty())
                fs::create_symlink(target, root / "Plugins" / (std::string(name) + ".so"));
        }
        std::string out;
        RunCommand("VLK_CHILD_ENGINE=" + engine + " VLK_CHILD_SOURCE=" + ShellQuote(source) +
                       " VLK_CHILD_DEST=" + ShellQuote(dir / "out") + " " +
                       ShellQuote((root / "vlk_core_tests").string()) +
                       " --gtest_filter=MissingPluginChild.RunsOneEngine 2>&1",
                   &out);
        fs::remove_all(root);
        const auto at = out.find("OUTCOME ");
        return at == std::string::npos ? out : out.substr(at, out.find('\n', at) - at);
    }

    ScratchDir dir;
};

TEST_F(MissingPlugin, FailsTheStepSilently) {
    const std::string lib = "/usr/lib/x86_64-linux-gnu/";
    struct Case {
        const char* engine;
        std::string source;
        std::map<std::string, std::string> replace;
        int result;
    };
    // A library of another codec stands in for a plug-in that lacks the entry points (not one
    // that depends on the right library: dlsym searches the dependencies too).
    const Case cases[] = {
        {"DECMP3", dir / "in.mp3", {}, 1},
        {"DECMP3", dir / "in.mp3", {{"libMAD", ""}}, 0},
        {"DECMP3", dir / "in.mp3", {{"libMAD", lib + "libogg.so.0"}}, 0},
        {"DECOGGVORBIS", dir / "in.ogg", {}, 1},
        {"DECOGGVORBIS", dir / "in.ogg", {{"Ogg", ""}}, 0},
        {"DECOGGVORBIS", dir / "in.ogg", {{"Vorbis", lib + "libmad.so.0"}}, 0},
        {"ENCMP3LAME", dir / "in.wav", {}, 1},
        {"ENCMP3LAME", dir / "in.wav", {{"Lame_Enc", ""}}, 0},
        {"ENCMP3LAME", dir / "in.wav", {{"Lame_Enc", lib + "libmp3lame.so.0"}}, 0},
        {"ENCOGGVORBIS", dir / "in.wav", {}, 1},
        {"ENCOGGVORBIS", dir / "in.wav", {{"VorbisEnc", ""}}, 0},
        {"ENCOGGVORBIS", dir / "in.wav", {{"VorbisEnc", lib + "libvorbis.so.0"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " +
                     (c.replace.empty() ? "all present" : c.replace.begin()->first));
        fs::remove(dir / "out");
        EXPECT_EQ(RunWith(c.engine, c.source, c.replace),
                  "OUTCOME result=" + std::to_string(c.result) + " running=0");
        if (c.result == 0) {
            EXPECT_TRUE(!PathExists(dir / "out") || ReadBytes(dir / "out").empty());
        }
    }
}

}  // namespace
}  // namespace vlk
