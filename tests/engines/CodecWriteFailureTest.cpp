// SPDX-License-Identifier: GPL-3.0-or-later
// A codec step whose output cannot be written (a full disk) ends with result 0 in every engine.
#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

using namespace vlk::test;

TEST(CodecWriteFailure, FullDiskFailsTheStep) {
    // /dev/full opens normally but every write to it fails with "no space left on device", so it
    // stands in for a full disk without filling one.
    if (!PathExists("/dev/full") || !HaveTool("lame") || !HaveTool("oggenc")) {
        GTEST_SKIP() << "no /dev/full or lame/oggenc";
    }
    ScratchDir dir;
    // One second of stereo sines feeds both encoders and is turned into the MP3 and Ogg sources
    // the two decoders read.
    WriteWavFile(dir / "in.wav", 2, 44100, Sines(44100, 44100, {440.0, 550.0}));
    ASSERT_EQ(
        RunCommand("lame --quiet " + ShellQuote(dir / "in.wav") + " " + ShellQuote(dir / "in.mp3")),
        0);
    ASSERT_EQ(
        RunCommand("oggenc -Q -o " + ShellQuote(dir / "in.ogg") + " " + ShellQuote(dir / "in.wav")),
        0);
    ConverterSettings settings = DefaultSettings();
    struct Case {
        const char* name;
        EngineRoutine routine;
        std::string source;
        EngineSettings settings;
    };
    // Each engine gets a valid source in its own input format, so writing is the only step that
    // can fail; the decoders need no settings.
    const Case cases[] = {
        {"DECMP3", &DecMp3Thread, dir / "in.mp3", {}},
        {"DECOGGVORBIS", &DecOggVorbisThread, dir / "in.ogg", {}},
        {"ENCMP3LAME", &EncMp3LameThread, dir / "in.wav", settings.mp3Lame},
        {"ENCOGGVORBIS", &EncOggVorbisThread, dir / "in.wav", settings.oggVorbis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionTask task;
        // Every case writes to /dev/full.
        Prepare(task, c.source, "/dev/full", c.settings);
        c.routine(&task);
        EXPECT_EQ(task.Status(), StepStatus::Failed);
        // On a mismatch, the outcome's detail text is printed to show where the step stopped.
        EXPECT_EQ(task.outcome.reason, FailReason::WriteFailed) << task.outcome.detail;
    }
}

}  // namespace
}  // namespace vlk
