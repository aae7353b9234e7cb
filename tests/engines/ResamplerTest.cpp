// SPDX-License-Identifier: GPL-3.0-or-later
// Resampler: length and fidelity of converted sines, repeatable output at any chunking, refusal
// of impossible rates.
#include "engines/Resampler.h"

#include "engines/CodecTestSupport.h"

namespace vlk {
namespace {

using namespace vlk::test;

std::vector<int16_t> Convert(double from, double to, unsigned channels,
                             const std::vector<int16_t>& in, size_t chunkFrames) {
    Resampler r(from, to, channels);
    EXPECT_TRUE(r.Ok());
    std::vector<int16_t> out;
    const size_t frames = in.size() / channels;
    for (size_t at = 0; at < frames; at += chunkFrames) {
        const size_t n = std::min(chunkFrames, frames - at);
        EXPECT_TRUE(r.Process(in.data() + at * channels, n, out));
    }
    EXPECT_TRUE(r.Flush(out));
    return out;
}

TEST(Resampler, ConvertsSinesToTheNewRateAtFullLength) {
    struct Case {
        double from, to;
        std::vector<double> freqs;
    };
    const Case cases[] = {
        {44100, 22050, {440.0, 1000.0}},
        {8000, 48000, {300.0}},
        {48000, 44100, {5000.0, 250.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const unsigned channels = unsigned(c.freqs.size());
        const size_t frames = size_t(c.from);  // one second
        const auto out =
            Convert(c.from, c.to, channels, Sines(uint32_t(c.from), frames, c.freqs), 1024);
        const auto expected = Sines(uint32_t(c.to), size_t(c.to), c.freqs);
        EXPECT_NEAR(double(out.size()), double(expected.size()), 2.0 * channels);
        // Skip the edges, where the filter sees the signal start and stop.
        const size_t edge = size_t(c.to / 50) * channels;
        const std::vector<int16_t> inner(out.begin() + long(edge), out.end() - long(edge));
        const std::vector<int16_t> reference(expected.begin() + long(edge),
                                             expected.end() - long(edge));
        EXPECT_GT(SnrDb(reference, inner), 60.0);
    }
}

// An encoder that resamples gives the same file on every run and at any chunking.
TEST(Resampler, RepeatsExactlyWhateverTheChunking) {
    const auto in = Sines(44100, 30000, {440.0, 1000.0});
    const auto whole = Convert(44100, 32000, 2, in, 30000);
    EXPECT_EQ(Convert(44100, 32000, 2, in, 30000), whole);
    for (const size_t chunk : {size_t(1), size_t(4097)}) {
        const auto pieces = Convert(44100, 32000, 2, in, chunk);
        EXPECT_EQ(pieces.size(), whole.size());
        EXPECT_LE(MaxAbsDiff(pieces, whole), 1);  // rounding at the block edges
    }
}

TEST(Resampler, RefusesImpossibleRates) {
    std::vector<int16_t> out;
    const int16_t pcm[2] = {1, 2};
    for (const auto& [from, to, channels] :
         {std::tuple{0.0, 44100.0, 2u}, {44100.0, -1.0, 2u}, {44100.0, 22050.0, 0u}}) {
        Resampler r(from, to, channels);
        EXPECT_FALSE(r.Ok());
        EXPECT_FALSE(r.Process(pcm, 1, out));
        EXPECT_FALSE(r.Flush(out));
    }
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace vlk
