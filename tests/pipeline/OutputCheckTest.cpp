// SPDX-License-Identifier: GPL-3.0-or-later
// Comparing an output with the audio it was made from: lossless sample for sample, lossy by
// length and by not being silent, and an output that does not decode.
#include "pipeline/OutputCheck.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace vlk {
namespace {

// Mono 16-bit at 8 kHz: frames samples of value, little-endian.
std::vector<uint8_t> Tone(size_t frames, int16_t value) {
    std::vector<uint8_t> pcm;
    for (size_t i = 0; i < frames; ++i) {
        const auto sample = uint16_t(i % 2 ? value : -value);
        pcm.push_back(uint8_t(sample & 0xFF));
        pcm.push_back(uint8_t(sample >> 8));
    }
    return test::MakeWav(1, 8000, 16, pcm);
}

TEST(OutputCheckTest, ComparesWhatTheTargetPromises) {
    test::ScratchDir dir;
    const std::string reference = dir / "in.wav";
    test::WriteBytes(reference, Tone(8000, 8000));
    std::vector<uint8_t> changed = Tone(8000, 8000);
    changed[44 + 2 * 4321] ^= 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> output;
        bool lossless;
        std::string problem;  // what the answer starts with; empty: the output passes
    };
    const Case cases[] = {
        {"the same audio", Tone(8000, 8000), true, ""},
        {"one sample changed", changed, true, "the output differs from its audio at frame 4321"},
        {"one sample short", Tone(7999, 8000), true, "the output holds 7999 frames, not 8000"},
        {"lossy: a little longer and quieter", Tone(8400, 3000), false, ""},
        {"lossy: half the length", Tone(4000, 8000), false, "the output lasts 0.50 s"},
        {"lossy: silent", Tone(8000, 0), false, "the output is silent"},
        {"not audio at all", {'n', 'o', 'p', 'e'}, false, "the output does not decode to PCM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string output = dir / "out.wav";
        test::WriteBytes(output, c.output);
        OutputCheck check;
        check.output = output;
        check.reference = reference;
        check.lossless = c.lossless;
        const std::string problem = CheckOutput(check);
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
        }
    }
}

}  // namespace
}  // namespace vlk
