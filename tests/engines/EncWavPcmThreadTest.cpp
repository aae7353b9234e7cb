// SPDX-License-Identifier: GPL-3.0-or-later
// The PCM re-format engine: every layout pair with its exact sample arithmetic, in-place mode,
// progress, cancel and the failure paths.
#include <gtest/gtest.h>

#include <cmath>

#include <atomic>
#include <thread>

#include "ByteOrder.h"
#include "engines/Engines.h"
#include "engines/WavHeader.h"
#include "settings/ConverterSettings.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using Bytes = std::vector<uint8_t>;

// A sample layout: the channel count and bytes per sample, 1 or 2.
struct Layout {
    uint16_t channels;
    uint16_t bytes;
};

// Samples as signed values in their own width; the expected output is computed from these with
// plain arithmetic, independently of the engine's byte handling.
int Widen(int u8) {
    // Unsigned 8-bit to signed 16-bit: 0 gives -32768, 128 gives 0 and 255 gives 32512.
    return (u8 - 128) * 256;
}
int Narrow(int s16) {
    // Signed 16-bit to unsigned 8-bit by dropping the low byte: -32768 gives 0, -1 gives 127, 255
    // gives 128 and 32767 gives 255.
    return (s16 >> 8) + 128;
}

// Packs samples as WAV data: 1-byte values as they are, 2-byte values little-endian. The masks
// turn a negative value into two's complement bytes, e.g. -32768 into 0x00, 0x80.
Bytes Encode(const std::vector<int>& samples, uint16_t bytes) {
    Bytes out;
    for (int v : samples) {
        if (bytes == 1) {
            out.push_back(uint8_t(v));
        } else {
            out.push_back(uint8_t(v & 0xFF));
            out.push_back(uint8_t((v >> 8) & 0xFF));
        }
    }
    return out;
}

// A deterministic, channel-dependent pattern: raw = f*37 + c*101, taken mod 256 for 8-bit, or
// spread by 263 over -32768..32767 for 16-bit. For f=1, c=1, raw is 138, giving 138, or 138*263 =
// 36294 minus 32768 = 3526.
std::vector<int> SourceSamples(Layout l, size_t frames) {
    std::vector<int> s;
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < l.channels; ++c) {
            const int raw = int(f * 37 + size_t(c) * 101);
            s.push_back(l.bytes == 1 ? raw % 256 : (raw * 263) % 65536 - 32768);
        }
    }
    return s;
}

// Walks the source one frame at a time: a mono source feeds both output channels, a stereo source
// going to mono keeps only its left sample, and a width change goes through Widen or Narrow.
std::vector<int> Expected(const std::vector<int>& src, Layout from, Layout to) {
    std::vector<int> out;
    for (size_t i = 0; i < src.size(); i += from.channels) {
        auto conv = [&](int v) {
            if (from.bytes == to.bytes) return v;
            return to.bytes == 2 ? Widen(v) : Narrow(v);
        };
        const int left = conv(src[i]);
        const int right = conv(from.channels == 2 ? src[i + 1] : src[i]);
        out.push_back(left);
        if (to.channels == 2) out.push_back(right);
    }
    return out;
}

// Null settings leave task.settings as StepPlan constructs it, which a test below expects to mean
// 16-bit stereo.
StepPlan MakeTask(const std::string& source, const std::string& destination,
                  const WavPcmSettings* settings, int32_t base = 0, int32_t span = 100) {
    StepPlan task;
    task.source = source;
    task.destination = destination;
    if (settings) task.settings = *settings;
    task.base = base;
    task.span = span;
    task.engineId = "ENCWAVPCM";
    return task;
}

// All 16 source/target pairs. The output file must equal, byte for byte, a WAV built by MakeWav
// from the independently computed samples, header included.
TEST(EncWavPcmThread, ConvertsEveryLayoutPairExactly) {
    const Layout layouts[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}};
    test::ScratchDir dir;
    for (Layout from : layouts) {
        for (Layout to : layouts) {
            const size_t frames = 5000;  // several passes
            const auto samples = SourceSamples(from, frames);
            test::WriteBytes(dir / "in.wav", test::MakeWav(from.channels, 22050, from.bytes * 8,
                                                           Encode(samples, from.bytes)));
            const WavPcmSettings settings{to.channels, to.bytes};
            ConversionTask task(MakeTask(dir / "in.wav", dir / "out.wav", &settings));
            EncWavPcmThread(&task);
            const std::string name = std::to_string(from.channels) + "x" +
                                     std::to_string(from.bytes) + " -> " +
                                     std::to_string(to.channels) + "x" + std::to_string(to.bytes);
            EXPECT_EQ(task.Status(), StepStatus::Done) << name;
            EXPECT_EQ(task.progress, 100) << name;
            const Bytes expected = test::MakeWav(to.channels, 22050, to.bytes * 8,
                                                 Encode(Expected(samples, from, to), to.bytes));
            EXPECT_EQ(test::ReadBytes(dir / "out.wav"), expected) << name;
        }
    }
}

TEST(EncWavPcmThread, SampleArithmeticAtTheLimits) {
    test::ScratchDir dir;
    struct Case {
        Layout from, to;
        Bytes in, out;
    };
    // 0x00, 0x80 and 0xFF widen to -32768, 0 and 32512, stored as 00 80, 00 00 and 00 7F. The
    // second row narrows 32767, -32768 and 255 to 0xFF, 0x00 and 0x80.
    const Case cases[] = {
        {{1, 1}, {1, 2}, {0x00, 0x80, 0xFF}, {0x00, 0x80, 0x00, 0x00, 0x00, 0x7F}},
        {{1, 2}, {1, 1}, {0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x00}, {0xFF, 0x00, 0x80}},
        // Stereo to mono keeps the left channel, whatever the right one holds.
        {{2, 2}, {1, 2}, {0, 0, 0x34, 0x12, 0, 0, 0xFF, 0x7F}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        test::WriteBytes(dir / "in.wav",
                         test::MakeWav(c.from.channels, 8000, c.from.bytes * 8, c.in));
        const WavPcmSettings settings{c.to.channels, c.to.bytes};
        ConversionTask task(MakeTask(dir / "in.wav", dir / "out.wav", &settings));
        EncWavPcmThread(&task);
        const Bytes out = test::ReadBytes(dir / "out.wav");
        // Only the bytes after the 44-byte output header are compared.
        EXPECT_EQ(Bytes(out.begin() + 44, out.end()), c.out);
    }
}

// 1000 bytes of 8-bit mono become 1000 frames of 16-bit stereo, 4000 bytes. 0x90 widens to 4096,
// stored as 00 10, so the last byte is 0x10; a LIST filler byte 0x20 would end in 0xA0 instead.
TEST(EncWavPcmThread, NullSettingsMeanSixteenBitStereoAndOnlyTheDataChunkIsAudio) {
    test::ScratchDir dir;
    // 8-bit mono, a LIST chunk after the data: four times as long, the LIST bytes left out.
    Bytes file = test::MakeWav(1, 8000, 8, Bytes(1000, 0x90));
    const Bytes list{'L', 'I', 'S', 'T', 192, 0, 0, 0};
    file.insert(file.end(), list.begin(), list.end());
    file.insert(file.end(), 192, 0x20);
    // The RIFF size is patched to include the 200 added bytes.
    StoreLe32(&file[4], uint32_t(file.size() - 8));
    test::WriteBytes(dir / "in.wav", file);
    ConversionTask task(MakeTask(dir / "in.wav", dir / "out.wav", nullptr));
    EncWavPcmThread(&task);
    EXPECT_EQ(task.Status(), StepStatus::Done);
    const Bytes out = test::ReadBytes(dir / "out.wav");
    ASSERT_EQ(out.size(), 44u + 4000u);
    // Bytes 40, 22 and 34 of the written header are the data size, the channel count and the bits
    // per sample.
    EXPECT_EQ(LoadLe32(&out[40]), 4000u);
    EXPECT_EQ(LoadLe16(&out[22]), 2);
    EXPECT_EQ(LoadLe16(&out[34]), 16);
    EXPECT_EQ(out.back(), 0x10);
}

// With nothing to convert, the output must be exactly the file MakeWav writes for no data, and the
// status still Done.
TEST(EncWavPcmThread, EmptyDataGivesAHeaderOnlyFile) {
    test::ScratchDir dir;
    test::WriteBytes(dir / "in.wav", test::MakeWav(2, 44100, 16, {}));
    ConversionTask task(MakeTask(dir / "in.wav", dir / "out.wav", nullptr, 40, 60));
    EncWavPcmThread(&task);
    EXPECT_EQ(task.Status(), StepStatus::Done);
    EXPECT_EQ(test::ReadBytes(dir / "out.wav"), test::MakeWav(2, 44100, 16, {}));
}

TEST(EncWavPcmThread, ProgressStaysWithinItsRangeAndCancelStopsAfterOnePass) {
    test::ScratchDir dir;
    test::WriteBytes(dir / "in.wav", test::MakeWav(2, 44100, 16, Bytes(200000, 1)));
    ConversionTask task(MakeTask(dir / "in.wav", dir / "out.wav", nullptr, 40, 60));
    // Cancel is raised before the call, so the engine is expected to stop after its first pass,
    // report Cancelled and leave progress within its range but below 100.
    task.cancel = 1;
    EncWavPcmThread(&task);
    EXPECT_EQ(task.Status(), StepStatus::Cancelled);
    EXPECT_GE(task.progress, 40);
    EXPECT_LT(task.progress, 100);
    // The header and at most one pass of 64 KiB were written.
    EXPECT_LE(test::ReadBytes(dir / "out.wav").size(), 44u + 65536u);

    // This run is not cancelled, and a watcher thread samples progress as often as it can while
    // the engine runs on this thread. low starts at 100 and high at 0, so both range checks still
    // hold if the watcher sees no value.
    ConversionTask full(MakeTask(dir / "in.wav", dir / "out.wav", nullptr, 40, 60));
    std::thread watcher;
    std::atomic<bool> done{false};
    std::atomic<int> low{100}, high{0};
    watcher = std::thread([&] {
        while (!done) {
            const int p = full.progress.load();
            low = std::min(low.load(), p);
            high = std::max(high.load(), p);
        }
    });
    EncWavPcmThread(&full);
    done = true;
    watcher.join();
    EXPECT_GE(low, 40);
    EXPECT_LE(high, 100);
    EXPECT_EQ(full.progress, 100);
}

// Deeper, float, extensible and multichannel WAVs as sox and ffmpeg write them, reduced to 16-bit
// stereo: against ffmpeg's own reading of the source, the only difference is the dither.
TEST(EncWavPcmThread, ReducesEveryPcmWavWithDither) {
    // Skipped unless both sox and ffmpeg are found.
    if (!test::HaveTool("sox") || !test::HaveTool("ffmpeg")) GTEST_SKIP() << "no sox/ffmpeg";
    test::ScratchDir dir;
    const std::string tone = "synth 1 sine 440 sine 1250 vol 0.7";
    struct Case {
        const char* name;
        std::string command;  // {out} is the source to make
        double snrFloor;      // dB; 16-bit TPDF dither leaves about 85 at this level
    };
    const Case cases[] = {
        {"24-bit", "sox -n -r 48000 -c 2 -b 24 {out} " + tone, 80},
        {"32-bit integer", "sox -n -r 44100 -c 2 -b 32 -e signed {out} " + tone, 80},
        {"32-bit float", "sox -n -r 44100 -c 2 -b 32 -e floating-point {out} " + tone, 80},
        {"64-bit float", "sox -n -r 96000 -c 2 -b 64 -e floating-point {out} " + tone, 80},
        {"ffmpeg's extensible 24-bit",
         "sox -n -r 44100 -c 2 -b 16 {out}.plain.wav " + tone +
             " && ffmpeg -v error -y -i {out}.plain.wav -c:a pcm_s24le {out}",
         80},
        // Front left and right carry the tones, the other four channels are silent: the
        // down-mix is the front pair, at the normalised mix's level (7.7 dB down, so the dither
        // weighs that much more).
        {"six channels",
         "sox -n -r 48000 -c 2 -b 24 {out}.front.wav " + tone +
             " && sox {out}.front.wav {out} remix 1 2 0 0 0 0"
             " && ffmpeg -v error -y -i {out} -ac 2 -c:a pcm_s24le {out}.mixed.wav",
         70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir / "source.wav";
        std::string command = c.command;
        // Each pass replaces the first remaining {out}, five characters, with the quoted source
        // path. Suffixed files such as .plain.wav are made beside the source.
        for (size_t at; (at = command.find("{out}")) != std::string::npos;)
            command.replace(at, 5, test::ShellQuote(source));
        ASSERT_EQ(test::RunCommand(command), 0) << command;
        const WavPcmSettings stereo16{2, 2};
        ConversionTask task(MakeTask(source, dir / "out.wav", &stereo16));
        EncWavPcmThread(&task);
        ASSERT_EQ(task.Status(), StepStatus::Done) << task.Outcome().Text();
        // For six channels, against ffmpeg's own normalised down-mix.
        const std::string reference =
            std::string(c.name) == "six channels" ? dir / "source.wav.mixed.wav" : source;
        const auto want = test::FfmpegRaw(reference, "s16le");
        const auto got = test::FfmpegRaw(dir / "out.wav", "s16le");
        ASSERT_EQ(got.size(), want.size());
        // SNR over all 16-bit samples: the reference's energy over the squared difference. The
        // noise is floored at 1, so identical outputs give a finite value instead of a division by
        // zero.
        double signal = 0, noise = 0;
        // Each sample is rebuilt from two little-endian bytes, and i + 1 < size keeps an odd
        // trailing byte out.
        for (size_t i = 0; i + 1 < got.size(); i += 2) {
            const double w = int16_t(want[i] | want[i + 1] << 8);
            const double g = int16_t(got[i] | got[i + 1] << 8);
            signal += w * w;
            noise += (w - g) * (w - g);
        }
        EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), c.snrFloor);
    }
}

// Each failing source or destination must give Failed with its own reason. Only /dev/full, which
// exists before the run, is expected to exist afterwards.
TEST(EncWavPcmThread, FailuresHaveTheirReasonsAndTouchNothingElse) {
    test::ScratchDir dir;
    test::WriteBytes(dir / "text.wav", Bytes{'h', 'e', 'l', 'l', 'o'});
    test::WriteBytes(dir / "12bit.wav", test::MakeWav(2, 44100, 12, Bytes(600, 0)));
    test::WriteBytes(dir / "ok.wav", test::MakeWav(2, 44100, 16, Bytes(600, 0)));
    struct Case {
        const char* name;
        std::string source, destination;
        bool outputExpected;
        FailReason reason;
    };
    const Case cases[] = {
        {"missing source", dir / "none.wav", dir / "o1.wav", false, FailReason::SourceUnreadable},
        {"not a WAV", dir / "text.wav", dir / "o2.wav", false, FailReason::NotThisFormat},
        {"12-bit layout", dir / "12bit.wav", dir / "o3.wav", false, FailReason::LayoutNotSupported},
        {"output folder missing", dir / "ok.wav", dir / "no/o4.wav", false,
         FailReason::WriteFailed},
        // A full disk: the short write must not pass for success.
        {"short write", dir / "ok.wav", "/dev/full", true, FailReason::WriteFailed},
    };
    for (const Case& c : cases) {
        ConversionTask task(MakeTask(c.source, c.destination, nullptr));
        EncWavPcmThread(&task);
        EXPECT_EQ(task.Status(), StepStatus::Failed) << c.name;
        EXPECT_EQ(task.outcome.reason, c.reason) << c.name << ": " << task.Outcome().Text();
        EXPECT_EQ(PathExists(c.destination), c.outputExpected) << c.name;
    }
    // An unknown layout converts nothing and leaves the task as it was, but running cleared.
    const WavPcmSettings bad{3, 2};
    ConversionTask task(MakeTask(dir / "ok.wav", dir / "o5.wav", &bad, 30, 10));
    EncWavPcmThread(&task);
    EXPECT_EQ(task.outcome.reason, FailReason::LayoutNotSupported);
    EXPECT_EQ(task.progress, 30);
    EXPECT_FALSE(PathExists(dir / "o5.wav"));
}

}  // namespace
}  // namespace vlk
