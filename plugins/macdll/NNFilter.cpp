// SPDX-License-Identifier: GPL-3.0-or-later
// The sign-sign LMS filters: per-sample steps and their vector kernels (C++, SSE2, AVX2, AVX-512).
#include "NNFilter.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 headers trip this warning inside their own reductions.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#define VLK_APE_X86 1
#endif

namespace vlk::ape {
namespace {

#define VLK_INLINE inline __attribute__((always_inline))

VLK_INLINE int Sign(int32_t v) {
    return (v > 0) - (v < 0);
}

// Halves the adaption steps of the inputs one, two and eight samples before the newest (at g).
VLK_INLINE void Damp(int16_t* g) {
    g[-1] >>= 1;
    g[-2] >>= 1;
    g[-8] >>= 1;
}

// Records a filter input: its clamped value, and an adaption step scaled by its magnitude
// against the running average of magnitudes; the steps of recent inputs are damped.
template <bool kDamp>
VLK_INLINE void Push(NNState& s, int32_t value) {
    // Sign and zero are taken with masks: branches on them would go either way at random.
    const int32_t negative = value >> 31;  // all ones or none
    const uint32_t magnitude = (uint32_t(value) ^ uint32_t(negative)) - uint32_t(negative);
    const int big = (int64_t(magnitude) > int64_t(s.average) * 3) +
                    (magnitude > uint32_t(int64_t(s.average) + s.average / 3));
    const int32_t step = ((8 ^ negative) - negative) << big;  // +-8, +-16 or +-32
    int16_t* g = s.adapt + s.pos;
    g[0] = int16_t(step & -int32_t(magnitude != 0));
    s.average += int32_t(magnitude - uint32_t(s.average)) / 16;
    if constexpr (kDamp) Damp(g);
    s.history[s.pos] = int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
    if (++s.pos == s.order + kNNSlack + kNNWindow) {
        const size_t keep = size_t(s.order + kNNSlack) * sizeof(int16_t);
        std::memmove(s.history, s.history + kNNWindow, keep);
        std::memmove(s.adapt, s.adapt + kNNWindow, keep);
        s.pos = s.order + kNNSlack;
    }
}

// The prediction removed from (encoder) or added to (decoder) a value. The rounding add is
// 64-bit: with 32 bits, loud 24-bit material decodes differently in the decoders in use.
VLK_INLINE uint32_t Scaled(const NNState& s, int32_t dot) {
    return uint32_t((int64_t(dot) + (int64_t(1) << (s.shift - 1))) >> s.shift);
}

// The per-sample loops, stamped out once per instruction set so each is compiled with (and
// inlines) that set's kernels:
//   DOT(c, h, n)                 sum of c[j]*h[j] modulo 2^32
//   ADAPT_DOT(c, h, g, n, dir)   c[j] += dir*g[j] (int16 wraparound, dir in {-1, 0, 1}), then
//                                the dot product with the new coefficients
//   DOT_ADAPT(c, h, g, n, dir)   the dot product with the old coefficients, then the adaption
// The encoder learns the direction of a sample's adaption only after its dot product, so it
// applies it in the next sample's pass over the coefficients, one pass instead of two. The
// steps it then adds are those of one sample earlier, before that sample's damping, which is
// therefore deferred until after the pass.
//
// Each loop works on a local copy of the state, which the stores to the arrays cannot alias, so
// the compiler keeps it in registers. The pair loops run two independent filters (the two
// channels of a stereo frame) side by side: each filter's samples form one long dependency
// chain, and interleaving two chains lets the processor overlap them.
#define VLK_NN_RUN(ONE)                                             \
    NNState s = state;                                              \
    for (uint32_t i = 0; i < count; ++i) data[i] = ONE(s, data[i]); \
    state = s
#define VLK_NN_RUN_PAIR(ONE)               \
    NNState s0 = state0, s1 = state1;      \
    for (uint32_t i = 0; i < count; ++i) { \
        data0[i] = ONE(s0, data0[i]);      \
        data1[i] = ONE(s1, data1[i]);      \
    }                                      \
    state0 = s0;                           \
    state1 = s1
// Each order the format uses gets loops with the order fixed, so the kernels' loops unroll
// (the short ones away entirely) and their bounds and branches on the length fold away.
#define VLK_NN_ORDER_CASE(RUN, ONE, N) \
    case N: {                          \
        RUN(ONE<N>);                   \
        return;                        \
    }
#define VLK_NN_BY_ORDER(RUN, ONE, ORDER)  \
    switch (ORDER) {                      \
        VLK_NN_ORDER_CASE(RUN, ONE, 16)   \
        VLK_NN_ORDER_CASE(RUN, ONE, 32)   \
        VLK_NN_ORDER_CASE(RUN, ONE, 64)   \
        VLK_NN_ORDER_CASE(RUN, ONE, 256)  \
        VLK_NN_ORDER_CASE(RUN, ONE, 1280) \
        default: {                        \
            RUN(ONE<0>);                  \
            return;                       \
        }                                 \
    }
#define VLK_NN_LOOPS(ATTR, PREFIX, ADAPT_DOT, DOT_ADAPT)                                \
    template <int kOrder>                                                               \
    ATTR VLK_INLINE int32_t PREFIX##CompressOne(NNState& s, int32_t input) {            \
        const int order = kOrder ? kOrder : s.order;                                    \
        const int32_t dot = ADAPT_DOT(s.coeffs, s.history + s.pos - order,              \
                                      s.adapt + s.pos - 1 - order, order, s.direction); \
        if (s.damp_pending) Damp(s.adapt + s.pos - 1);                                  \
        const int32_t output = int32_t(uint32_t(input) - Scaled(s, dot));               \
        s.direction = Sign(output);                                                     \
        Push<false>(s, input);                                                          \
        s.damp_pending = true;                                                          \
        return output;                                                                  \
    }                                                                                   \
    template <int kOrder>                                                               \
    ATTR VLK_INLINE int32_t PREFIX##DecompressOne(NNState& s, int32_t input) {          \
        const int order = kOrder ? kOrder : s.order;                                    \
        const int32_t dot = DOT_ADAPT(s.coeffs, s.history + s.pos - order,              \
                                      s.adapt + s.pos - order, order, Sign(input));     \
        const int32_t output = int32_t(uint32_t(input) + Scaled(s, dot));               \
        Push<true>(s, output);                                                          \
        return output;                                                                  \
    }                                                                                   \
    ATTR void PREFIX##Compress(NNState& state, int32_t* data, uint32_t count) {         \
        VLK_NN_BY_ORDER(VLK_NN_RUN, PREFIX##CompressOne, state.order);                  \
    }                                                                                   \
    ATTR void PREFIX##Decompress(NNState& state, int32_t* data, uint32_t count) {       \
        VLK_NN_BY_ORDER(VLK_NN_RUN, PREFIX##DecompressOne, state.order);                \
    }                                                                                   \
    ATTR void PREFIX##CompressPair(NNState& state0, int32_t* data0, NNState& state1,    \
                                   int32_t* data1, uint32_t count) {                    \
        VLK_NN_BY_ORDER(VLK_NN_RUN_PAIR, PREFIX##CompressOne, state0.order);            \
    }                                                                                   \
    ATTR void PREFIX##DecompressPair(NNState& state0, int32_t* data0, NNState& state1,  \
                                     int32_t* data1, uint32_t count) {                  \
        VLK_NN_BY_ORDER(VLK_NN_RUN_PAIR, PREFIX##DecompressOne, state0.order);          \
    }

// ---- plain C++ (the portable fallback, and the baseline the benchmark compares against).
// Sums go through uint32 so the modulo-2^32 wrap the format relies on is defined behaviour.
#if defined(__clang__)
#define VLK_SCALAR_ATTR
#define VLK_NO_VECTORIZE_LOOP _Pragma("clang loop vectorize(disable) interleave(disable)")
#else
#define VLK_SCALAR_ATTR __attribute__((optimize("no-tree-vectorize")))
#define VLK_NO_VECTORIZE_LOOP
#endif

VLK_INLINE int32_t ScalarDot(const int16_t* c, const int16_t* h, int n) {
    uint32_t sum = 0;
    VLK_NO_VECTORIZE_LOOP
    for (int j = 0; j < n; ++j) sum += uint32_t(int32_t(c[j]) * h[j]);
    return int32_t(sum);
}

VLK_INLINE void ScalarAdapt(int16_t* c, const int16_t* g, int n, int direction) {
    if (direction == 0) return;
    VLK_NO_VECTORIZE_LOOP
    for (int j = 0; j < n; ++j) c[j] = int16_t(c[j] + direction * g[j]);
}

VLK_INLINE int32_t ScalarDotAdapt(int16_t* c, const int16_t* h, const int16_t* g, int n,
                                  int direction) {
    const int32_t dot = ScalarDot(c, h, n);
    ScalarAdapt(c, g, n, direction);
    return dot;
}

VLK_INLINE int32_t ScalarAdaptDot(int16_t* c, const int16_t* h, const int16_t* g, int n,
                                  int direction) {
    ScalarAdapt(c, g, n, direction);
    return ScalarDot(c, h, n);
}

VLK_NN_LOOPS(VLK_SCALAR_ATTR, Scalar, ScalarAdaptDot, ScalarDotAdapt)

#ifdef VLK_APE_X86
// ---- SSE2: eight coefficients per step. pmaddwd forms pairwise int32 sums that wrap like the
// scalar code (only -32768 * -32768 twice exceeds int32, and it wraps identically). The
// adaption adds g, subtracts g or does nothing; a sign mask turns that into xor and subtract.
// The masks come from the direction's bits (it is -1, 0 or 1): a choice on its value compiles
// to a branch that goes either way at random.
VLK_INLINE int32_t Sse2Sum(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
}

VLK_INLINE int32_t Sse2Dot(const int16_t* c, const int16_t* h, int n) {
    __m128i s0 = _mm_setzero_si128(), s1 = _mm_setzero_si128();
    for (int j = 0; j < n; j += 16) {
        s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_loadu_si128((const __m128i*)(c + j)),
                                              _mm_loadu_si128((const __m128i*)(h + j))));
        s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_loadu_si128((const __m128i*)(c + j + 8)),
                                              _mm_loadu_si128((const __m128i*)(h + j + 8))));
    }
    return Sse2Sum(_mm_add_epi32(s0, s1));
}

VLK_INLINE int32_t Sse2DotAdapt(int16_t* c, const int16_t* h, const int16_t* g, int n,
                                int direction) {
    if (direction == 0) return Sse2Dot(c, h, n);
    const __m128i negate = _mm_set1_epi16(int16_t(direction >> 31));
    __m128i s0 = _mm_setzero_si128(), s1 = _mm_setzero_si128();
    for (int j = 0; j < n; j += 16) {
        const __m128i c0 = _mm_loadu_si128((const __m128i*)(c + j));
        const __m128i c1 = _mm_loadu_si128((const __m128i*)(c + j + 8));
        s0 = _mm_add_epi32(s0, _mm_madd_epi16(c0, _mm_loadu_si128((const __m128i*)(h + j))));
        s1 = _mm_add_epi32(s1, _mm_madd_epi16(c1, _mm_loadu_si128((const __m128i*)(h + j + 8))));
        const __m128i g0 = _mm_loadu_si128((const __m128i*)(g + j));
        const __m128i g1 = _mm_loadu_si128((const __m128i*)(g + j + 8));
        _mm_storeu_si128((__m128i*)(c + j),
                         _mm_add_epi16(c0, _mm_sub_epi16(_mm_xor_si128(g0, negate), negate)));
        _mm_storeu_si128((__m128i*)(c + j + 8),
                         _mm_add_epi16(c1, _mm_sub_epi16(_mm_xor_si128(g1, negate), negate)));
    }
    return Sse2Sum(_mm_add_epi32(s0, s1));
}

VLK_INLINE int32_t Sse2AdaptDot(int16_t* c, const int16_t* h, const int16_t* g, int n,
                                int direction) {
    if (direction == 0) return Sse2Dot(c, h, n);
    const __m128i negate = _mm_set1_epi16(int16_t(direction >> 31));
    __m128i sum = _mm_setzero_si128();
    for (int j = 0; j < n; j += 8) {
        const __m128i gv = _mm_loadu_si128((const __m128i*)(g + j));
        const __m128i cv = _mm_add_epi16(_mm_loadu_si128((const __m128i*)(c + j)),
                                         _mm_sub_epi16(_mm_xor_si128(gv, negate), negate));
        _mm_storeu_si128((__m128i*)(c + j), cv);
        sum = _mm_add_epi32(sum, _mm_madd_epi16(cv, _mm_loadu_si128((const __m128i*)(h + j))));
    }
    return Sse2Sum(sum);
}

VLK_NN_LOOPS(, Sse2, Sse2AdaptDot, Sse2DotAdapt)

// ---- AVX2: sixteen coefficients per step.
#define VLK_AVX2 __attribute__((target("avx2")))
#define VLK_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

VLK_AVX2_INLINE int32_t Avx2Sum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(s);
}

// Walks the window from its newest end; see Avx512DotAdaptLong below.
VLK_AVX2_INLINE int32_t Avx2DotAdapt(int16_t* c, const int16_t* h, const int16_t* g, int n,
                                     int direction) {
    // psignw applies the direction in one instruction: g, -g or 0 as it is 1, -1 or 0.
    const __m256i dir = _mm256_set1_epi16(int16_t(direction));
    __m256i sum = _mm256_setzero_si256();
    for (int j = n - 16; j >= 0; j -= 16) {
        const __m256i cv = _mm256_loadu_si256((const __m256i*)(c + j));
        sum = _mm256_add_epi32(sum,
                               _mm256_madd_epi16(cv, _mm256_loadu_si256((const __m256i*)(h + j))));
        const __m256i gv = _mm256_sign_epi16(_mm256_loadu_si256((const __m256i*)(g + j)), dir);
        _mm256_storeu_si256((__m256i*)(c + j), _mm256_add_epi16(cv, gv));
    }
    return Avx2Sum(sum);
}

VLK_AVX2_INLINE int32_t Avx2AdaptDot(int16_t* c, const int16_t* h, const int16_t* g, int n,
                                     int direction) {
    const __m256i dir = _mm256_set1_epi16(int16_t(direction));
    __m256i sum = _mm256_setzero_si256();
    for (int j = 0; j < n; j += 16) {
        const __m256i gv = _mm256_sign_epi16(_mm256_loadu_si256((const __m256i*)(g + j)), dir);
        const __m256i cv = _mm256_add_epi16(_mm256_loadu_si256((const __m256i*)(c + j)), gv);
        _mm256_storeu_si256((__m256i*)(c + j), cv);
        sum = _mm256_add_epi32(sum,
                               _mm256_madd_epi16(cv, _mm256_loadu_si256((const __m256i*)(h + j))));
    }
    return Avx2Sum(sum);
}

VLK_NN_LOOPS(VLK_AVX2, Avx2, Avx2AdaptDot, Avx2DotAdapt)

// ---- AVX-512 (BW): thirty-two coefficients per step, for windows of 256 entries and more.
#define VLK_AVX512 __attribute__((target("avx512bw,avx512f,avx2")))
#define VLK_AVX512_INLINE inline __attribute__((always_inline, target("avx512bw,avx512f,avx2")))

// Not _mm512_reduce_add_epi32: GCC implements it with signed C additions, which overflow here.
VLK_AVX512_INLINE int32_t Avx512Sum(__m512i v) {
    return Avx2Sum(_mm256_add_epi32(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1)));
}

// Only long windows (IsLongWindow below) come here: n is a multiple of 32.
VLK_AVX512_INLINE int32_t Avx512Dot(const int16_t* c, const int16_t* h, int n) {
    __m512i s0 = _mm512_setzero_si512(), s1 = _mm512_setzero_si512();
    int j = 0;
    for (; j + 64 <= n; j += 64) {
        s0 = _mm512_add_epi32(
            s0, _mm512_madd_epi16(_mm512_loadu_si512(c + j), _mm512_loadu_si512(h + j)));
        s1 = _mm512_add_epi32(
            s1, _mm512_madd_epi16(_mm512_loadu_si512(c + j + 32), _mm512_loadu_si512(h + j + 32)));
    }
    for (; j + 32 <= n; j += 32)
        s0 = _mm512_add_epi32(
            s0, _mm512_madd_epi16(_mm512_loadu_si512(c + j), _mm512_loadu_si512(h + j)));
    return Avx512Sum(_mm512_add_epi32(s0, s1));
}

// Walks the window from its newest end: the newest history and step entries were stored one
// sample ago, and a wide load over them waits for those stores to complete; issued first, that
// wait overlaps the rest of the loop instead of ending it.
// Long windows (a multiple of 32 entries): one loop per direction rather than the direction
// applied lane by lane. From 256 entries on the saved work outweighs the branch, which the
// processor cannot predict.
template <int kDirection>
VLK_AVX512_INLINE int32_t Avx512DotAdaptLong(int16_t* c, const int16_t* h, const int16_t* g,
                                             int n) {
    __m512i sum = _mm512_setzero_si512();
    for (int j = n - 32; j >= 0; j -= 32) {
        const __m512i cv = _mm512_loadu_si512(c + j);
        sum = _mm512_add_epi32(sum, _mm512_madd_epi16(cv, _mm512_loadu_si512(h + j)));
        const __m512i gv = _mm512_loadu_si512(g + j);
        _mm512_storeu_si512(c + j,
                            kDirection > 0 ? _mm512_add_epi16(cv, gv) : _mm512_sub_epi16(cv, gv));
    }
    return Avx512Sum(sum);
}

template <int kDirection>
VLK_AVX512_INLINE int32_t Avx512AdaptDotLong(int16_t* c, const int16_t* h, const int16_t* g,
                                             int n) {
    __m512i sum = _mm512_setzero_si512();
    for (int j = 0; j < n; j += 32) {
        const __m512i gv = _mm512_loadu_si512(g + j);
        const __m512i cv = kDirection > 0 ? _mm512_add_epi16(_mm512_loadu_si512(c + j), gv)
                                          : _mm512_sub_epi16(_mm512_loadu_si512(c + j), gv);
        _mm512_storeu_si512(c + j, cv);
        sum = _mm512_add_epi32(sum, _mm512_madd_epi16(cv, _mm512_loadu_si512(h + j)));
    }
    return Avx512Sum(sum);
}

constexpr bool IsLongWindow(int n) {
    return n >= 256 && n % 32 == 0;
}

// Shorter windows take the AVX2 loops: with psignw (which AVX-512 lacks) they apply the
// direction in one instruction and run faster than 512-bit loops doing it in three.
VLK_AVX512_INLINE int32_t Avx512DotAdapt(int16_t* c, const int16_t* h, const int16_t* g, int n,
                                         int direction) {
    if (!IsLongWindow(n)) return Avx2DotAdapt(c, h, g, n, direction);
    if (direction == 0) return Avx512Dot(c, h, n);
    return direction > 0 ? Avx512DotAdaptLong<1>(c, h, g, n) : Avx512DotAdaptLong<-1>(c, h, g, n);
}

VLK_AVX512_INLINE int32_t Avx512AdaptDot(int16_t* c, const int16_t* h, const int16_t* g, int n,
                                         int direction) {
    if (!IsLongWindow(n)) return Avx2AdaptDot(c, h, g, n, direction);
    if (direction == 0) return Avx512Dot(c, h, n);
    return direction > 0 ? Avx512AdaptDotLong<1>(c, h, g, n) : Avx512AdaptDotLong<-1>(c, h, g, n);
}

VLK_NN_LOOPS(VLK_AVX512, Avx512, Avx512AdaptDot, Avx512DotAdapt)
#endif

const NNKernels kScalar{ScalarCompress, ScalarDecompress, ScalarCompressPair, ScalarDecompressPair,
                        "scalar"};
#ifdef VLK_APE_X86
const NNKernels kSse2{Sse2Compress, Sse2Decompress, Sse2CompressPair, Sse2DecompressPair, "sse2"};
const NNKernels kAvx2{Avx2Compress, Avx2Decompress, Avx2CompressPair, Avx2DecompressPair, "avx2"};
const NNKernels kAvx512{Avx512Compress, Avx512Decompress, Avx512CompressPair, Avx512DecompressPair,
                        "avx512"};
#endif

const NNKernels* g_selected = nullptr;

constexpr size_t kCoeffAlign = 64;

}  // namespace

const NNKernels& ScalarNNKernels() {
    return kScalar;
}

const NNKernels& BestNNKernels() {
#ifdef VLK_APE_X86
    static const NNKernels* best = __builtin_cpu_supports("avx512bw") ? &kAvx512
                                   : __builtin_cpu_supports("avx2")   ? &kAvx2
                                                                      : &kSse2;
    return *best;
#else
    return kScalar;
#endif
}

std::vector<const NNKernels*> SupportedNNKernels() {
    std::vector<const NNKernels*> sets{&kScalar};
#ifdef VLK_APE_X86
    sets.push_back(&kSse2);
    if (__builtin_cpu_supports("avx2")) sets.push_back(&kAvx2);
    if (__builtin_cpu_supports("avx512bw")) sets.push_back(&kAvx512);
#endif
    return sets;
}

void SelectNNKernels(const NNKernels* kernels) {
    g_selected = kernels;
}

const NNKernels& SelectedNNKernels() {
    return g_selected ? *g_selected : BestNNKernels();
}

NNFilter::NNFilter(int order, int shift, const NNKernels* kernels)
    : kernels_(kernels ? kernels : &SelectedNNKernels()),
      coeffs_(order + kCoeffAlign / sizeof(int16_t) - 1),
      history_(order + kNNSlack + kNNWindow),
      adapt_(order + kNNSlack + kNNWindow) {
    state_.order = order;
    state_.shift = shift;
    Bind();
    Reset();
}

NNFilter::NNFilter(NNFilter&& other) noexcept
    : kernels_(other.kernels_),
      coeffs_(std::move(other.coeffs_)),
      history_(std::move(other.history_)),
      adapt_(std::move(other.adapt_)),
      state_(other.state_) {
    Bind();
}

void NNFilter::Bind() {
    // The kernels load and store the coefficients a vector at a time, once per sample: aligned
    // to a cache line, none of those accesses straddles two lines.
    const auto at = reinterpret_cast<uintptr_t>(coeffs_.data());
    state_.coeffs =
        coeffs_.data() + ((kCoeffAlign - at % kCoeffAlign) % kCoeffAlign) / sizeof(int16_t);
    state_.history = history_.data();
    state_.adapt = adapt_.data();
}

void NNFilter::Reset() {
    std::fill(coeffs_.begin(), coeffs_.end(), 0);
    std::fill(history_.begin(), history_.begin() + state_.order + kNNSlack, 0);
    std::fill(adapt_.begin(), adapt_.begin() + state_.order + kNNSlack, 0);
    state_.pos = state_.order + kNNSlack;
    state_.average = 0;
    state_.direction = 0;
    state_.damp_pending = false;
}

}  // namespace vlk::ape
