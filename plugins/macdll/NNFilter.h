// SPDX-License-Identifier: GPL-3.0-or-later
// The sign-sign LMS ("NN") filters of Monkey's Audio: state and whole-array filtering.
#pragma once

#include <cstdint>
#include <vector>

namespace vlk::ape {

// What a set of kernels works on: coefficients and two rolling windows (history of clamped
// inputs, adaption steps) kept contiguous so each sample reads one straight run of `order`
// values; the windows slide back to the start of their buffers when they reach the end.
struct NNState {
    int16_t* coeffs;
    int16_t* history;
    int16_t* adapt;
    int pos;
    int32_t average;
    int order;  // a multiple of 16
    int shift;
    // The encoder applies each sample's adaption together with the next sample's dot product;
    // what is still to apply: the direction, and whether the damping of the steps is pending.
    int direction;
    bool damp_pending;
};

// Filters a whole array in place, one implementation per instruction set.
struct NNKernels {
    void (*compress)(NNState& state, int32_t* data, uint32_t count);
    void (*decompress)(NNState& state, int32_t* data, uint32_t count);
    // Two filters with the same order over two arrays of `count` values, interleaved.
    void (*compress_pair)(NNState& state0, int32_t* data0, NNState& state1, int32_t* data1,
                          uint32_t count);
    void (*decompress_pair)(NNState& state0, int32_t* data0, NNState& state1, int32_t* data1,
                            uint32_t count);
    const char* name;
};

// The best kernels this processor runs (AVX-512, AVX2, SSE2 or plain C++), chosen once.
const NNKernels& BestNNKernels();
// The plain C++ kernels, compiled without auto-vectorisation (the benchmark's baseline).
const NNKernels& ScalarNNKernels();
// Every set this processor runs, plain C++ first.
std::vector<const NNKernels*> SupportedNNKernels();
// Overrides the kernels every new filter uses (benchmarks only; call before any coding).
void SelectNNKernels(const NNKernels* kernels);
// The set new filters use: the one selected, or else the best.
const NNKernels& SelectedNNKernels();

class NNFilter {
  public:
    // `kernels` null: the selected or best set.
    NNFilter(int order, int shift, const NNKernels* kernels = nullptr);
    NNFilter(const NNFilter& other) = delete;
    NNFilter(NNFilter&& other) noexcept;
    NNFilter& operator=(const NNFilter&) = delete;
    void Reset();
    // Encoder direction: predictor residuals in, coded values out.
    void Compress(int32_t* data, uint32_t count) { kernels_->compress(state_, data, count); }
    // Decoder direction: coded values in, predictor residuals out.
    void Decompress(int32_t* data, uint32_t count) { kernels_->decompress(state_, data, count); }
    // Both directions for two filters of the same order and kernels at once (the two channels
    // of a stereo frame): the same results as one call each, in less time.
    static void CompressPair(NNFilter& a, int32_t* dataA, NNFilter& b, int32_t* dataB,
                             uint32_t count) {
        a.kernels_->compress_pair(a.state_, dataA, b.state_, dataB, count);
    }
    static void DecompressPair(NNFilter& a, int32_t* dataA, NNFilter& b, int32_t* dataB,
                               uint32_t count) {
        a.kernels_->decompress_pair(a.state_, dataA, b.state_, dataB, count);
    }

  private:
    void Bind();
    const NNKernels* kernels_;
    std::vector<int16_t> coeffs_;
    std::vector<int16_t> history_;
    std::vector<int16_t> adapt_;
    NNState state_;
};

// How many samples the rolling windows take before they slide back.
constexpr int kNNWindow = 4096;
// Entries kept in front of the current window: the deferred adaption reads one entry further
// back, the damping eight.
constexpr int kNNSlack = 16;

}  // namespace vlk::ape
