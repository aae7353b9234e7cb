// SPDX-License-Identifier: GPL-3.0-or-later
// Every encoder engine over the ways a step can fail: the reason it gives, the progress it leaves
// inside its range, and no output that looks like a result.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"

namespace vlk {
namespace {

using namespace vlk::test;

// Encoder pairs an engine routine with its default settings and its output extension, so each case
// lists the encoders it applies to by pointer instead of repeating them.
struct Encoder {
    const char* name;
    EngineRoutine routine;
    EngineSettings defaults;
    const char* extension;
};

// Each case runs every encoder it lists on a fresh task prepared with 20 and 30, and every run,
// failed or cancelled, must leave progress between 20 and 50.
TEST(EncoderFailure, EachFailureHasItsReason) {
    ScratchDir dir;
    WriteWavFile(dir / "ok.wav", 2, 44100, Sines(44100, 44100, {440.0, 440.0}));
    // Zeroed data behind a real header: 6000 bytes are 1000 frames of 24-bit stereo, and the 12000
    // bytes below are 1000 frames of six 16-bit channels, so only the layout can cause the
    // LayoutNotSupported failure.
    WriteBytes(dir / "24bit.wav", MakeWav(2, 44100, 24, std::vector<uint8_t>(6000, 0)));
    WriteBytes(dir / "six.wav", MakeWav(6, 44100, 16, std::vector<uint8_t>(12000, 0)));
    WriteBytes(dir / "notwav.wav", {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0});
    // A file of text only, tried on the Ogg and LAME engines alone, must also fail as
    // NotThisFormat.
    WriteBytes(dir / "text.wav", std::vector<uint8_t>(3000, 'x'));

    const ConverterSettings d = DefaultSettings();
    const Encoder blade{"Blade", &EncMp3BladeThread, d.mp3Blade, ".mp3"};
    const Encoder gogo{"GoGo", &EncMp3GoGoThread, d.mp3GoGo, ".mp3"};
    const Encoder lame{"LAME", &EncMp3LameThread, d.mp3Lame, ".mp3"};
    const Encoder ogg{"Ogg", &EncOggVorbisThread, d.oggVorbis, ".ogg"};

    // Settings variants each expected to fail as CodecError: a Blade bitrate of 144, an Ogg
    // bitrate mode of 4, and mode 2 with an ABR bitrate of 2000.
    Mp3BladeSettings bladeBitrate = d.mp3Blade;
    bladeBitrate.bitrate = 144;
    OggVorbisSettings oggMode = d.oggVorbis;
    oggMode.bitrateMode = 4;
    OggVorbisSettings oggBitrate = d.oggVorbis;
    oggBitrate.bitrateMode = 2;
    oggBitrate.abrBitrate = 2000;

    struct Case {
        const char* name;
        std::vector<const Encoder*> encoders;
        std::string source;
        std::string destination;  // empty: out.<extension> in the scratch folder
        // No value means the encoder's own defaults, taken through value_or.
        std::optional<EngineSettings> settings;
        // When true, the cancel flag is set before the routine starts and the case expects
        // Cancelled with FailReason::None.
        bool cancel;
        StepStatus status;
        FailReason reason;
    };
    const std::vector<const Encoder*> all{&blade, &gogo, &lame, &ogg};
    const Case cases[] = {
        {"missing source",
         all,
         dir / "missing.wav",
         "",
         {},
         false,
         StepStatus::Failed,
         FailReason::SourceUnreadable},
        {"not a WAV",
         all,
         dir / "notwav.wav",
         "",
         {},
         false,
         StepStatus::Failed,
         FailReason::NotThisFormat},
        {"text named .wav",
         {&ogg, &lame},
         dir / "text.wav",
         "",
         {},
         false,
         StepStatus::Failed,
         FailReason::NotThisFormat},
        {"24-bit PCM",
         all,
         dir / "24bit.wav",
         "",
         {},
         false,
         StepStatus::Failed,
         FailReason::LayoutNotSupported},
        {"six channels",
         all,
         dir / "six.wav",
         "",
         {},
         false,
         StepStatus::Failed,
         FailReason::LayoutNotSupported},
        {"destination cannot be created",
         {&blade, &lame, &ogg},
         dir / "ok.wav",
         dir / "no/such/out",
         {},
         false,
         StepStatus::Failed,
         FailReason::WriteFailed},
        {"bitrate the plain interface lacks",
         {&blade},
         dir / "ok.wav",
         "",
         bladeBitrate,
         false,
         StepStatus::Failed,
         FailReason::CodecError},
        {"unknown bitrate mode",
         {&ogg},
         dir / "ok.wav",
         "",
         oggMode,
         false,
         StepStatus::Failed,
         FailReason::CodecError},
        {"bitrate the library refuses",
         {&ogg},
         dir / "ok.wav",
         "",
         oggBitrate,
         false,
         StepStatus::Failed,
         FailReason::CodecError},
        {"cancel", all, dir / "ok.wav", "", {}, true, StepStatus::Cancelled, FailReason::None},
    };
    for (const Case& c : cases) {
        for (const Encoder* e : c.encoders) {
            SCOPED_TRACE(std::string(e->name) + ": " + c.name);
            const std::string out =
                c.destination.empty() ? dir / (std::string("out") + e->extension) : c.destination;
            // Removing the output first means any file found afterwards came from this run.
            std::filesystem::remove(out);
            ConversionTask task;
            Prepare(task, c.source, out, c.settings.value_or(e->defaults), 20, 30);
            task.cancel.store(c.cancel ? 1 : 0);
            e->routine(&task);
            EXPECT_EQ(task.Status(), c.status);
            // On a mismatch the engine's own outcome text is printed beside the reason.
            EXPECT_EQ(task.outcome.reason, c.reason) << task.Outcome().Text();
            EXPECT_GE(task.progress.load(), 20);
            EXPECT_LE(task.progress.load(), 50);
            // A failed step may leave its output file in place, but it must be empty; cancelled
            // runs skip this check.
            if (!c.cancel && PathExists(out)) {
                EXPECT_TRUE(ReadBytes(out).empty());
            }
        }
    }
}

}  // namespace
}  // namespace vlk
