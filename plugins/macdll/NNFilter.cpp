// The sign-sign LMS filters and their dot-product/adaption kernels (plain C++, SSE2, AVX2).
#include "NNFilter.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VLK_APE_X86 1
#endif

namespace vlk::ape {
namespace {

// How many samples the rolling windows take before they slide back; larger means fewer copies.
constexpr int kWindow = 4096;

// ---- plain C++ (the portable fallback; also the baseline the benchmark compares against) ----
// Sums go through uint32 so the modulo-2^32 wrap the format relies on is defined behaviour.
#if defined(__GNUC__) && !defined(__clang__)
#define VLK_NO_VECTORIZE __attribute__((optimize("no-tree-vectorize")))
#else
#define VLK_NO_VECTORIZE
#endif

VLK_NO_VECTORIZE int32_t ScalarDot(const int16_t* c, const int16_t* h, int n) {
    uint32_t sum = 0;
#if defined(__clang__)
#pragma clang loop vectorize(disable)
#endif
    for (int j = 0; j < n; ++j) sum += uint32_t(int32_t(c[j]) * h[j]);
    return int32_t(sum);
}

VLK_NO_VECTORIZE void ScalarAdapt(int16_t* c, const int16_t* g, int n, int direction) {
    if (direction == 0) return;
#if defined(__clang__)
#pragma clang loop vectorize(disable)
#endif
    for (int j = 0; j < n; ++j) c[j] = int16_t(c[j] + direction * g[j]);
}

VLK_NO_VECTORIZE int32_t ScalarDotAdapt(int16_t* c, const int16_t* h, const int16_t* g, int n,
                                        int direction) {
    uint32_t sum = 0;
#if defined(__clang__)
#pragma clang loop vectorize(disable)
#endif
    for (int j = 0; j < n; ++j) {
        sum += uint32_t(int32_t(c[j]) * h[j]);
        c[j] = int16_t(c[j] + direction * g[j]);
    }
    return int32_t(sum);
}

#ifdef VLK_APE_X86
// ---- SSE2: eight coefficients per step; pmaddwd forms pairwise int32 sums that wrap like the
// scalar code (only -32768 * -32768 twice can exceed int32, and it wraps identically). ----
int32_t HorizontalSum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
}

// The adaption adds g, subtracts g, or does nothing; a sign mask turns that into one xor/sub.
__m128i SignedStep(__m128i g, __m128i negate) { return _mm_sub_epi16(_mm_xor_si128(g, negate), negate); }

int32_t Sse2Dot(const int16_t* c, const int16_t* h, int n) {
    __m128i s0 = _mm_setzero_si128(), s1 = _mm_setzero_si128();
    for (int j = 0; j < n; j += 16) {
        s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_loadu_si128((const __m128i*)(c + j)),
                                              _mm_loadu_si128((const __m128i*)(h + j))));
        s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_loadu_si128((const __m128i*)(c + j + 8)),
                                              _mm_loadu_si128((const __m128i*)(h + j + 8))));
    }
    return HorizontalSum(_mm_add_epi32(s0, s1));
}

void Sse2Adapt(int16_t* c, const int16_t* g, int n, int direction) {
    if (direction == 0) return;
    const __m128i negate = _mm_set1_epi16(direction < 0 ? -1 : 0);
    for (int j = 0; j < n; j += 8) {
        __m128i cv = _mm_loadu_si128((const __m128i*)(c + j));
        __m128i gv = _mm_loadu_si128((const __m128i*)(g + j));
        _mm_storeu_si128((__m128i*)(c + j), _mm_add_epi16(cv, SignedStep(gv, negate)));
    }
}

int32_t Sse2DotAdapt(int16_t* c, const int16_t* h, const int16_t* g, int n, int direction) {
    if (direction == 0) return Sse2Dot(c, h, n);
    const __m128i negate = _mm_set1_epi16(direction < 0 ? -1 : 0);
    __m128i sum = _mm_setzero_si128();
    for (int j = 0; j < n; j += 8) {
        __m128i cv = _mm_loadu_si128((const __m128i*)(c + j));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(cv, _mm_loadu_si128((const __m128i*)(h + j))));
        __m128i gv = _mm_loadu_si128((const __m128i*)(g + j));
        _mm_storeu_si128((__m128i*)(c + j), _mm_add_epi16(cv, SignedStep(gv, negate)));
    }
    return HorizontalSum(sum);
}

// ---- AVX2: sixteen coefficients per step, used when the processor has it. ----
#define VLK_AVX2 __attribute__((target("avx2")))

VLK_AVX2 int32_t Avx2HorizontalSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(s);
}

VLK_AVX2 int32_t Avx2Dot(const int16_t* c, const int16_t* h, int n) {
    __m256i s0 = _mm256_setzero_si256(), s1 = _mm256_setzero_si256();
    int j = 0;
    for (; j + 32 <= n; j += 32) {
        s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_loadu_si256((const __m256i*)(c + j)),
                                                     _mm256_loadu_si256((const __m256i*)(h + j))));
        s1 = _mm256_add_epi32(
            s1, _mm256_madd_epi16(_mm256_loadu_si256((const __m256i*)(c + j + 16)),
                                  _mm256_loadu_si256((const __m256i*)(h + j + 16))));
    }
    if (j < n)
        s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_loadu_si256((const __m256i*)(c + j)),
                                                     _mm256_loadu_si256((const __m256i*)(h + j))));
    return Avx2HorizontalSum(_mm256_add_epi32(s0, s1));
}

VLK_AVX2 void Avx2Adapt(int16_t* c, const int16_t* g, int n, int direction) {
    if (direction == 0) return;
    const __m256i negate = _mm256_set1_epi16(direction < 0 ? -1 : 0);
    for (int j = 0; j < n; j += 16) {
        __m256i cv = _mm256_loadu_si256((const __m256i*)(c + j));
        __m256i gv = _mm256_loadu_si256((const __m256i*)(g + j));
        gv = _mm256_sub_epi16(_mm256_xor_si256(gv, negate), negate);
        _mm256_storeu_si256((__m256i*)(c + j), _mm256_add_epi16(cv, gv));
    }
}

VLK_AVX2 int32_t Avx2DotAdapt(int16_t* c, const int16_t* h, const int16_t* g, int n,
                              int direction) {
    if (direction == 0) return Avx2Dot(c, h, n);
    const __m256i negate = _mm256_set1_epi16(direction < 0 ? -1 : 0);
    __m256i sum = _mm256_setzero_si256();
    for (int j = 0; j < n; j += 16) {
        __m256i cv = _mm256_loadu_si256((const __m256i*)(c + j));
        sum = _mm256_add_epi32(sum,
                               _mm256_madd_epi16(cv, _mm256_loadu_si256((const __m256i*)(h + j))));
        __m256i gv = _mm256_loadu_si256((const __m256i*)(g + j));
        gv = _mm256_sub_epi16(_mm256_xor_si256(gv, negate), negate);
        _mm256_storeu_si256((__m256i*)(c + j), _mm256_add_epi16(cv, gv));
    }
    return Avx2HorizontalSum(sum);
}
#endif

const NNKernels kScalar{ScalarDot, ScalarAdapt, ScalarDotAdapt, "scalar"};
#ifdef VLK_APE_X86
const NNKernels kSse2{Sse2Dot, Sse2Adapt, Sse2DotAdapt, "sse2"};
const NNKernels kAvx2{Avx2Dot, Avx2Adapt, Avx2DotAdapt, "avx2"};
#endif

const NNKernels* g_selected = nullptr;

}  // namespace

const NNKernels& ScalarNNKernels() { return kScalar; }

const NNKernels& BestNNKernels() {
#ifdef VLK_APE_X86
    static const NNKernels* best = __builtin_cpu_supports("avx2") ? &kAvx2 : &kSse2;
    return *best;
#else
    return kScalar;
#endif
}

void SelectNNKernels(const NNKernels* kernels) { g_selected = kernels; }

NNFilter::NNFilter(int order, int shift)
    : order_(order),
      shift_(shift),
      round_(int32_t(1) << (shift - 1)),
      kernels_(g_selected ? g_selected : &BestNNKernels()),
      coeffs_(order),
      history_(order + kWindow),
      adapt_(order + kWindow) {
    Reset();
}

void NNFilter::Reset() {
    std::fill(coeffs_.begin(), coeffs_.end(), 0);
    std::fill(history_.begin(), history_.begin() + order_, 0);
    std::fill(adapt_.begin(), adapt_.begin() + order_, 0);
    pos_ = order_;
    average_ = 0;
}

// Records the filter input: its clamped value, and an adaption step scaled by how large it is
// against the running average of magnitudes; steps of recent inputs are damped.
inline void NNFilter::Push(int32_t value) {
    const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    int16_t step = 0;
    if (magnitude != 0) {
        const int big = (int64_t(magnitude) > int64_t(average_) * 3) +
                        (magnitude > uint32_t(int64_t(average_) + average_ / 3));
        step = int16_t((value < 0 ? -8 : 8) << big);
    }
    adapt_[pos_] = step;
    average_ += int32_t(magnitude - uint32_t(average_)) / 16;
    adapt_[pos_ - 1] >>= 1;
    adapt_[pos_ - 2] >>= 1;
    adapt_[pos_ - 8] >>= 1;
    history_[pos_] = int16_t(std::clamp<int32_t>(value, -32768, 32767));
    if (++pos_ == order_ + kWindow) {
        std::memmove(history_.data(), history_.data() + kWindow, order_ * sizeof(int16_t));
        std::memmove(adapt_.data(), adapt_.data() + kWindow, order_ * sizeof(int16_t));
        pos_ = order_;
    }
}

static inline int Sign(int32_t v) { return (v > 0) - (v < 0); }

int32_t NNFilter::Compress(int32_t input) {
    const int32_t dot = kernels_->dot(coeffs_.data(), history_.data() + pos_ - order_, order_);
    // The rounding add is 64-bit: with 32 bits loud 24-bit material decodes differently.
    const int32_t output = int32_t(uint32_t(input) - uint32_t((int64_t(dot) + round_) >> shift_));
    kernels_->adapt(coeffs_.data(), adapt_.data() + pos_ - order_, order_, Sign(output));
    Push(input);
    return output;
}

int32_t NNFilter::Decompress(int32_t input) {
    const int32_t dot = kernels_->dot_adapt(coeffs_.data(), history_.data() + pos_ - order_,
                                            adapt_.data() + pos_ - order_, order_, Sign(input));
    const int32_t output = int32_t(uint32_t(input) + uint32_t((int64_t(dot) + round_) >> shift_));
    Push(output);
    return output;
}

}  // namespace vlk::ape
