// The sign-sign LMS ("NN") filters of Monkey's Audio: state, per-sample steps, vector kernels.
#pragma once

#include <cstdint>
#include <vector>

namespace vlk::ape {

// The two inner loops of a filter of order N (a multiple of 16). Both read N int16 values.
struct NNKernels {
    // Returns the dot product of coefficients and history, summed modulo 2^32.
    int32_t (*dot)(const int16_t* coeffs, const int16_t* history, int order);
    // coeffs[j] += direction * adapt[j] (int16 wraparound); direction is -1, 0 or +1.
    void (*adapt)(int16_t* coeffs, const int16_t* adapt, int order, int direction);
    // The decoder's fused loop: dot product with the old coefficients, then adapts them.
    int32_t (*dot_adapt)(int16_t* coeffs, const int16_t* history, const int16_t* adapt, int order,
                         int direction);
    const char* name;
};

// The best kernels this processor runs (AVX2, SSE2 or plain C++), chosen once.
const NNKernels& BestNNKernels();
// The plain C++ kernels, compiled without auto-vectorisation (the benchmark's baseline).
const NNKernels& ScalarNNKernels();
// Overrides the kernels every new filter uses (benchmarks only; not thread-safe).
void SelectNNKernels(const NNKernels* kernels);

class NNFilter {
public:
    NNFilter(int order, int shift);
    void Reset();
    // Encoder direction: takes the predictor residual, returns what is coded.
    int32_t Compress(int32_t input);
    // Decoder direction: takes the coded value, returns the predictor residual.
    int32_t Decompress(int32_t input);

private:
    void Push(int32_t value);

    int order_;
    int shift_;
    int32_t round_;
    int32_t average_ = 0;
    const NNKernels* kernels_;
    // Coefficients, and two rolling windows (history of clamped inputs, adaption steps) kept
    // contiguous so the kernels read one straight run of `order_` values; the windows slide back
    // to the start when they reach the end of their buffers.
    std::vector<int16_t> coeffs_;
    std::vector<int16_t> history_;
    std::vector<int16_t> adapt_;
    int pos_ = 0;
};

}  // namespace vlk::ape
