// The NN filter's vector kernels (SSE2, AVX2, AVX-512) against the plain C++ ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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
        }
    }
}

}  // namespace
}  // namespace vlk::ape
