// SPDX-License-Identifier: GPL-3.0-or-later
// The codec's vector kernels (NN filters, stereo predictor) against the plain C++ ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ApeFrame.h"
#include "NNFilter.h"

namespace vlk::ape {
namespace {

// Inputs that reach every branch: silence runs, 16-bit and 24-bit ranges, values beyond the
// int16 history clamp and extreme ones where the 32-bit sums wrap. Longer than the rolling
// window so it slides several times.
std::vector<int32_t> Inputs() {
    std::vector<int32_t> v(3 * kNNWindow + 777);
    uint32_t state = 99;
    for (size_t i = 0; i < v.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const int32_t r = int32_t(state);
        switch ((i / 500) % 5) {
            case 0:
                v[i] = (i % 7 == 0) ? r >> 20 : 0;
                break;
            case 1:
                v[i] = r >> 16;
                break;
            case 2:
                v[i] = r >> 8;
                break;
            case 3:
                v[i] = (r >> 4) | 1;
                break;
            default:
                v[i] = (i % 3) ? r : INT32_MIN + (r & 7);
                break;
        }
    }
    return v;
}

TEST(MacDllKernels, EveryKernelSetFiltersExactlyLikePlainCpp) {
    const std::vector<int32_t> input = Inputs();
    const struct {
        int order, shift;
    } filters[] = {{16, 11}, {32, 10}, {64, 11}, {256, 13}, {1280, 15}};
    for (const auto& f : filters) {
        std::vector<int32_t> expected = input;
        NNFilter(f.order, f.shift, &ScalarNNKernels())
            .Compress(expected.data(), uint32_t(expected.size()));
        for (const NNKernels* k : SupportedNNKernels()) {
            std::vector<int32_t> coded = input;
            NNFilter encoder(f.order, f.shift, k);
            // Two calls: the deferred adaption must carry over between them.
            encoder.Compress(coded.data(), 1000);
            encoder.Compress(coded.data() + 1000, uint32_t(coded.size() - 1000));
            EXPECT_TRUE(coded == expected) << k->name << " order " << f.order;
            NNFilter decoder(f.order, f.shift, k);
            decoder.Decompress(coded.data(), uint32_t(coded.size()));
            EXPECT_TRUE(coded == input) << k->name << " order " << f.order;

            // The paired loops (the two channels of a stereo frame) must give each filter the
            // results it gets alone; the second array is the first reversed, so the two
            // filters' states differ throughout.
            std::vector<int32_t> first = input, second(input.rbegin(), input.rend());
            std::vector<int32_t> second_expected = second;
            NNFilter(f.order, f.shift, &ScalarNNKernels())
                .Compress(second_expected.data(), uint32_t(second_expected.size()));
            NNFilter a(f.order, f.shift, k), b(f.order, f.shift, k);
            NNFilter::CompressPair(a, first.data(), b, second.data(), 1000);
            NNFilter::CompressPair(a, first.data() + 1000, b, second.data() + 1000,
                                   uint32_t(first.size() - 1000));
            EXPECT_TRUE(first == expected) << k->name << " pair order " << f.order;
            EXPECT_TRUE(second == second_expected) << k->name << " pair order " << f.order;
            NNFilter da(f.order, f.shift, k), db(f.order, f.shift, k);
            NNFilter::DecompressPair(da, first.data(), db, second.data(), uint32_t(first.size()));
            EXPECT_TRUE(first == input) << k->name << " pair order " << f.order;
            EXPECT_TRUE(std::equal(second.begin(), second.end(), input.rbegin()))
                << k->name << " pair order " << f.order;
        }
    }
}

// Whole stereo frames with each kernel set selected (the stereo predictor follows the
// selection): the coded bytes must equal those of the plain C++ loops, for 16- and 24-bit
// input whose loud and extreme stretches make the predictor's 32-bit sums wrap.
TEST(MacDllKernels, EveryKernelSetCodesStereoFramesLikePlainCpp) {
    const std::vector<int32_t> values = Inputs();
    const uint32_t blocks = uint32_t(values.size() / 2);
    for (int bits : {16, 24}) {
        std::vector<uint8_t> pcm;
        for (size_t i = 0; i < 2 * size_t(blocks); ++i) {
            // The second channel lags the first by a few samples, so mid and side both carry
            // signal.
            const int32_t v = values[i % 2 ? (i + 6) % values.size() : i] >> (32 - bits);
            for (int b = 0; b < bits / 8; ++b) pcm.push_back(uint8_t(uint32_t(v) >> (8 * b)));
        }
        for (int level : {1000, 2000, 3000, 4000, 5000}) {
            const FrameFormat format{2, bits, level};
            std::vector<uint8_t> expected;
            SelectNNKernels(&ScalarNNKernels());
            FrameCoder(format).Encode(pcm.data(), blocks, expected);
            for (const NNKernels* k : SupportedNNKernels()) {
                SelectNNKernels(k);
                std::vector<uint8_t> coded;
                FrameCoder coder(format);
                coder.Encode(pcm.data(), blocks, coded);
                EXPECT_TRUE(coded == expected) << k->name << " " << bits << "-bit level " << level;
                std::vector<uint8_t> decoded(pcm.size());
                EXPECT_EQ(coder.Decode(coded.data(), coded.size(), blocks, decoded.data()), 0);
                EXPECT_TRUE(decoded == pcm) << k->name << " " << bits << "-bit level " << level;
            }
        }
    }
    SelectNNKernels(nullptr);
}

}  // namespace
}  // namespace vlk::ape
