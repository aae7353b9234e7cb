// SPDX-License-Identifier: GPL-3.0-or-later
// Frame coding of Monkey's Audio 3990: range coder, residual model, predictor, channel handling.
#include "ApeFrame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VLK_APE_X86 1
#endif

#include "MonkeysAudioInterface.h"

namespace vlk::ape {
namespace {

// ---- range coder: 32-bit, carry handled with a held byte and a count of pending bytes ----
constexpr uint32_t kTop = 1u << 31;
constexpr uint32_t kBottom = 1u << 23;
constexpr int kShiftBits = 23;

// Overflow-count model: cumulative frequencies out of 2^16. Symbols 0..20 have the listed
// widths; 21..63 have width 1, and 63 escapes to a 32-bit raw overflow count.
constexpr int kModelSymbols = 64;
constexpr uint16_t kCumulative[22] = {0,     19578, 36160, 48417, 56323, 60899, 63265, 64435,
                                      64971, 65232, 65351, 65416, 65447, 65466, 65476, 65482,
                                      65485, 65488, 65490, 65491, 65492, 65493};
constexpr uint16_t kWidth[21] = {19578, 16582, 12257, 7906, 4576, 2366, 1170, 536, 261, 119, 65,
                                 31,    19,    10,    6,    3,    3,    2,    1,   1,   1};
constexpr bool ModelIsConsistent() {
    for (int s = 0; s < 21; ++s)
        if (kCumulative[s] + kWidth[s] != kCumulative[s + 1]) return false;
    return kCumulative[21] == 65472 + 21;
}
static_assert(ModelIsConsistent());

// For the decoder: the symbol of the first value of each 64-value bucket of cumulative
// frequencies, for the search to start from.
constexpr int kBucketBits = 6;
constexpr auto kBucketSymbol = [] {
    std::array<uint8_t, (65536 >> kBucketBits)> t{};
    uint32_t symbol = 0;
    for (uint32_t b = 0; b < t.size(); ++b) {
        const uint32_t cf = b << kBucketBits;
        while (symbol < 20 && kCumulative[symbol + 1] <= cf) ++symbol;
        t[b] = uint8_t(symbol);
    }
    return t;
}();

constexpr uint32_t SymbolStart(uint32_t s) {
    return s <= 21 ? kCumulative[s] : 65472 + s;
}
constexpr uint32_t SymbolWidth(uint32_t s) {
    return s < 21 ? kWidth[s] : 1;
}

// ksum at the start of every frame: 16 times the initial Rice parameter's 2^10.
constexpr uint32_t kInitialKSum = 16384;

// Division of the range by the pivot (at most 65536) as a multiplication: with
// m = ceil(2^63 / d), the high 64 bits of 2n * m are floor(n / d) for every 32-bit n. (m * d
// exceeds 2^63 by e < d, which adds n * e / (d * 2^63) < 1 / d to n / d: too little to reach
// the next integer.) A hardware divide takes several times as long on the coder's chain of
// dependent range updates; the multiplier for the pivot is looked up before that chain gets
// there. (The encoder's other division, of the value by the pivot, is off that chain and
// gains nothing from it.) The table takes a fraction of a millisecond to fill, once a process.
constexpr uint32_t kLargestTabledDivisor = 65536;
const uint64_t* DivisionMultipliers() {
    static const std::unique_ptr<uint64_t[]> table = [] {
        auto t = std::make_unique<uint64_t[]>(kLargestTabledDivisor + 1);
        for (uint64_t d = 1; d <= kLargestTabledDivisor; ++d)
            t[d] = ((uint64_t(1) << 63) + d - 1) / d;
        return t;
    }();
    return table.get();
}
inline uint32_t DivideBy(uint32_t n, uint64_t multiplier) {
    return uint32_t((static_cast<unsigned __int128>(uint64_t(n) * 2) * multiplier) >> 64);
}

class RangeEncoder {
  public:
    // Writes to `out`, which must have room for everything the frame can produce and a byte
    // more.
    explicit RangeEncoder(uint8_t* out)
        : begin_(out), out_(out), multipliers_(DivisionMultipliers()) {
        // The stream starts with the coder's initial top byte, 0, which a carry may still reach.
        *out_++ = 0;
    }
    uint8_t* End() const { return out_; }

    __attribute__((always_inline)) void EncodeValue(int32_t value, uint32_t& ksum) {
        // Positive values to odd codes (2v - 1), the others to even ones (-2v), without the
        // branch on the sign the compiler otherwise makes: it goes either way at random.
        const uint32_t negated = 0u - uint32_t(value);
        const uint32_t u = (negated << 1) ^ (0u - uint32_t(value > 0));
        const uint32_t pivot = std::max(ksum >> 5, 1u);
        const uint32_t overflow = u / pivot;
        const uint32_t base = u - overflow * pivot;
        ksum += (u + 1) / 2 - ((ksum + 16) >> 5);

        if (overflow < kModelSymbols - 1) {
            EncodeSymbol(SymbolStart(overflow), SymbolWidth(overflow));
        } else {
            EncodeSymbol(SymbolStart(kModelSymbols - 1), 1);
            EncodeBits(overflow >> 16, 16);
            EncodeBits(overflow & 0xFFFF, 16);
        }
        if (pivot < 65536) {
            EncodeUniform(base, pivot);
        } else {
            const int shift = (32 - __builtin_clz(pivot)) - 16;
            EncodeUniform(base >> shift, (pivot >> shift) + 1);
            EncodeUniform(base & ((1u << shift) - 1), 1u << shift);
        }
    }

    void Finish() {
        Normalize();
        const uint32_t last = (low_ >> kShiftBits) + 1;
        if (last > 0xFF) Carry(out_);
        *out_++ = uint8_t(last);
        *out_++ = 0;
        *out_++ = 0;
        *out_++ = 0;
    }

  private:
    // Adds one to the bytes before `end`, as a number.
    void Carry(uint8_t* end) {
        for (uint8_t* p = end - 1; ++*p == 0 && p != begin_;) --p;
    }
    // Shifts top bytes out of low_ while range_ is at most kBottom. The bytes go straight into
    // the output, with the carry that low_'s top bit holds for the bytes already out added to
    // the last one written, rather than through a held byte and a count of pending 0xFF bytes:
    // the stream is the same, and no branch depends on whether a carry comes, which goes either
    // way at random. (How many bytes leave is as random, but a branch-free count puts several
    // operations on the chain of range updates, which costs more than the mispredictions.)
    __attribute__((always_inline)) void Normalize() {
        while (range_ <= kBottom) {
            const uint32_t carry = low_ >> 31;
            const uint8_t last = uint8_t(out_[-1] + carry);
            out_[-1] = last;
            // Only a 0xFF byte passes a carry on: rare.
            if (last < carry) [[unlikely]]
                Carry(out_ - 1);
            *out_++ = uint8_t(low_ >> kShiftBits);
            low_ = (low_ << 8) & (kTop - 1);
            range_ <<= 8;
        }
    }
    void EncodeSymbol(uint32_t start, uint32_t width) {
        Normalize();
        const uint32_t r = range_ >> 16;
        low_ += r * start;
        range_ = r * width;
    }
    void EncodeBits(uint32_t value, int bits) {
        Normalize();
        range_ >>= bits;
        low_ += range_ * value;
    }
    // `total` is at most 65536.
    void EncodeUniform(uint32_t value, uint32_t total) {
        const uint64_t multiplier = multipliers_[total];
        Normalize();
        const uint32_t r = DivideBy(range_, multiplier);
        low_ += r * value;
        range_ = r;
    }

    uint8_t* const begin_;
    uint8_t* out_;
    const uint64_t* const multipliers_;
    uint32_t low_ = 0;
    uint32_t range_ = kTop;
};

class RangeDecoder {
  public:
    RangeDecoder(const uint8_t* begin, const uint8_t* end)
        : p_(begin), end_(end), multipliers_(DivisionMultipliers()) {
        // The encoder's first byte is its initial held byte, always 0: nothing to decode.
        NextByte();
        buffer_ = NextByte();
        low_ = buffer_ >> 1;
        range_ = 1u << 7;
    }

    bool Failed() const { return error_; }

    __attribute__((always_inline)) int32_t DecodeValue(uint32_t& ksum) {
        const uint32_t pivot = std::max(ksum >> 5, 1u);
        uint32_t overflow = DecodeSymbol();
        if (overflow == kModelSymbols - 1) {
            overflow = DecodeBits16() << 16;
            overflow |= DecodeBits16();
        }
        uint32_t base;
        if (pivot < 65536) {
            base = DecodeUniform(pivot);
        } else {
            const int shift = (32 - __builtin_clz(pivot)) - 16;
            const uint32_t high = DecodeUniform((pivot >> shift) + 1);
            base = (high << shift) + DecodeUniform(1u << shift);
        }
        const uint32_t u = base + overflow * pivot;
        ksum += (u + 1) / 2 - ((ksum + 16) >> 5);
        // Odd codes are positive values, even codes zero and negative ones; the negation is
        // done with a mask, as a branch on the sign would go either way at random.
        const uint32_t magnitude = (u >> 1) + (u & 1);
        const uint32_t negate = (u & 1) - 1;
        return int32_t((magnitude ^ negate) - negate);
    }

  private:
    uint32_t NextByte() {
        if (p_ < end_) return *p_++;
        error_ = true;
        return 0;
    }
    void Normalize() {
        while (range_ <= kBottom) {
            buffer_ = (buffer_ << 8) | NextByte();
            low_ = (low_ << 8) | ((buffer_ >> 1) & 0xFF);
            range_ <<= 8;
        }
    }
    void Update(uint32_t step, uint32_t start, uint32_t width) {
        low_ -= step * start;
        range_ = step * width;
    }
    uint32_t DecodeSymbol() {
        Normalize();
        const uint32_t step = range_ >> 16;
        // The four commonest symbols (six values in seven) without a division: the symbol is
        // the number of its start frequencies, scaled by step, that low_ reaches; low_ drops by
        // the symbol's scaled start and range_ becomes the scaled width, the gap to the next.
        const uint32_t t1 = step * kCumulative[1], t2 = step * kCumulative[2],
                       t3 = step * kCumulative[3], t4 = step * kCumulative[4];
        if (low_ < t4) [[likely]] {
            // Masks rather than conditional choices, which the compiler may turn into branches
            // that go either way at random; reaching a start implies reaching the ones below.
            const uint32_t m1 = 0u - (low_ >= t1), m2 = 0u - (low_ >= t2), m3 = 0u - (low_ >= t3);
            const uint32_t start = (t1 & m1) + ((t2 - t1) & m2) + ((t3 - t2) & m3);
            const uint32_t next = t1 + ((t2 - t1) & m1) + ((t3 - t2) & m2) + ((t4 - t3) & m3);
            low_ -= start;
            range_ = next - start;
            return 0u - (m1 + m2 + m3);
        }
        const uint32_t cf = low_ / step;
        if (cf > kCumulative[20]) {
            if (cf > 65535) error_ = true;
            const uint32_t symbol = std::min<uint32_t>(cf - 65472, kModelSymbols - 1);
            Update(step, cf, 1);
            return symbol;
        }
        // The table gives the first symbol of cf's 64-value bucket; a bucket straddles at most
        // a few boundaries, all of them among the rare symbols.
        uint32_t symbol = kBucketSymbol[cf >> kBucketBits];
        while (kCumulative[symbol + 1] <= cf) ++symbol;
        Update(step, kCumulative[symbol], kWidth[symbol]);
        return symbol;
    }
    uint32_t DecodeBits16() {
        Normalize();
        const uint32_t step = range_ >> 16;
        const uint32_t value = low_ / step;
        if (value > 0xFFFF) error_ = true;
        Update(step, value, 1);
        return value & 0xFFFF;
    }
    // `total` is at most 65536.
    uint32_t DecodeUniform(uint32_t total) {
        const uint64_t multiplier = multipliers_[total];
        Normalize();
        const uint32_t step = DivideBy(range_, multiplier);
        const uint32_t value = low_ / step;
        if (value >= total) error_ = true;
        Update(step, value, 1);
        return value;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    const uint64_t* multipliers_;
    uint32_t low_ = 0;
    uint32_t range_ = 0;
    uint32_t buffer_ = 0;
    bool error_ = false;
};

// ---- predictor ----
// Integer widths of the stage-2 prediction, as the decoders in use compute it: mono sums wrap
// at 32 bits, stereo at levels up to 4000 wraps each part at 32 bits, stereo at 5000 is 64-bit.
enum class Mode { kMono, kStereo32, kStereo64 };

// -1, 0 or 1, in four plain integer operations.
inline int32_t Sign(int32_t v) {
    return (v >> 31) | int32_t((0u - uint32_t(v)) >> 31);
}
inline int32_t Add(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t Sub(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}
// The fixed first-order stage: the part of the previous value it removes.
inline int32_t Stage1Part(int32_t previous) {
    return int32_t(uint32_t(previous) * 31u) >> 5;
}

struct NNSpec {
    int order;
    int shift;
};

// NN filters in the order the encoder applies them.
std::vector<NNSpec> FiltersForLevel(int level) {
    switch (level) {
        case 2000:
            return {{16, 11}};
        case 3000:
            return {{64, 11}};
        case 4000:
            return {{256, 13}, {32, 10}};
        case 5000:
            return {{1280, 15}, {256, 13}, {16, 11}};
        default:
            return {};
    }
}

}  // namespace

bool IsValidLevel(int level) {
    return level == 1000 || level == 2000 || level == 3000 || level == 4000 || level == 5000;
}

uint32_t BlocksPerFrame(int level) {
    return level >= 5000 ? 73728u * 16 : level >= 4000 ? 73728u * 4 : 73728u;
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    // Slicing by eight: eight table look-ups per 64-bit word.
    static const auto tables = [] {
        std::array<std::array<uint32_t, 256>, 8> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
        return t;
    }();
    crc = ~crc;
    while (size >= 8) {
        const uint32_t lo = crc ^ (uint32_t(data[0]) | (uint32_t(data[1]) << 8) |
                                   (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24));
        const uint32_t hi = uint32_t(data[4]) | (uint32_t(data[5]) << 8) |
                            (uint32_t(data[6]) << 16) | (uint32_t(data[7]) << 24);
        crc = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
              tables[4][lo >> 24] ^ tables[3][hi & 0xFF] ^ tables[2][(hi >> 8) & 0xFF] ^
              tables[1][(hi >> 16) & 0xFF] ^ tables[0][hi >> 24];
        data += 8;
        size -= 8;
    }
    while (size--) crc = tables[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

namespace {

// The stage-2 predictor of one channel. Each history value's sign is taken once, as the value
// enters the history, rather than at every adaption; a run of values works on a local copy so
// the compiler keeps the whole state in registers.
struct Predictor {
    void Reset() { *this = Predictor{}; }

    // The prediction for the next value from the history and, in stereo, the cross-channel
    // input `bRaw`, whose stage-1 output and difference wait in b/db for Adapt. Mono and stereo
    // below level 5000 wrap at 32 bits, so 32-bit products give the same sums.
    template <Mode M>
    __attribute__((always_inline)) int32_t Predict(int32_t bRaw) {
        if constexpr (M != Mode::kMono) {
            const int32_t crossStage1 = Sub(bRaw, Stage1Part(lastB));
            lastB = bRaw;
            return PredictFrom<M>(crossStage1);
        } else {
            return PredictFrom<M>(0);
        }
    }

    // The same from the cross-channel input's first-stage output.
    template <Mode M>
    __attribute__((always_inline)) int32_t PredictFrom(int32_t crossStage1) {
        if constexpr (M != Mode::kMono) {
            b = crossStage1;
            db = Sub(b, bPrev);
            sb = Sign(b);
            sdb = Sign(db);
        }
        if constexpr (M == Mode::kStereo64) {
            const int64_t pa =
                int64_t(cA0) * a0 + int64_t(cA1) * d0 + int64_t(cA2) * d1 + int64_t(cA3) * d2;
            const int64_t pb = int64_t(cB0) * b + int64_t(cB1) * db + int64_t(cB2) * e0 +
                               int64_t(cB3) * e1 + int64_t(cB4) * e2;
            return int32_t((pa + (pb >> 1)) >> 10);
        } else {
            const uint32_t pa = uint32_t(cA0) * uint32_t(a0) + uint32_t(cA1) * uint32_t(d0) +
                                uint32_t(cA2) * uint32_t(d1) + uint32_t(cA3) * uint32_t(d2);
            if constexpr (M == Mode::kMono) {
                return int32_t(pa) >> 10;
            } else {
                const uint32_t pb = uint32_t(cB0) * uint32_t(b) + uint32_t(cB1) * uint32_t(db) +
                                    uint32_t(cB2) * uint32_t(e0) + uint32_t(cB3) * uint32_t(e1) +
                                    uint32_t(cB4) * uint32_t(e2);
                return Add(int32_t(pa), int32_t(pb) >> 1) >> 10;
            }
        }
    }

    // Sign-sign adaption of the coefficients, then the new value `a` enters the history.
    template <Mode M>
    __attribute__((always_inline)) void Adapt(int32_t residual, int32_t a) {
        const int32_t s = Sign(residual);
        cA0 += s * sa0;
        cA1 += s * sd0;
        cA2 += s * sd1;
        cA3 += s * sd2;
        const int32_t d = Sub(a, a0);
        d2 = d1;
        d1 = d0;
        d0 = d;
        sd2 = sd1;
        sd1 = sd0;
        sd0 = Sign(d);
        a0 = a;
        sa0 = Sign(a);
        if constexpr (M != Mode::kMono) {
            cB0 += s * sb;
            cB1 += s * sdb;
            cB2 += s * se0;
            cB3 += s * se1;
            cB4 += s * se2;
            e2 = e1;
            e1 = e0;
            e0 = db;
            se2 = se1;
            se1 = se0;
            se0 = sdb;
            bPrev = b;
        }
    }

    // Encoder: one value's residual from the first-stage outputs of the value and of the cross
    // input (the first stage depends on the inputs alone, so the encoder runs it beforehand).
    template <Mode M>
    __attribute__((always_inline)) int32_t Encode(int32_t a, int32_t crossStage1) {
        const int32_t r = Sub(a, PredictFrom<M>(crossStage1));
        Adapt<M>(r, a);
        return r;
    }

    // Decoder: one residual back to the raw value.
    template <Mode M>
    __attribute__((always_inline)) int32_t Decode(int32_t residual, int32_t bRaw) {
        const int32_t a = Add(residual, Predict<M>(bRaw));
        Adapt<M>(residual, a);
        const int32_t x = Add(a, Stage1Part(lastA));
        lastA = x;
        return x;
    }

    int32_t lastA = 0, lastB = 0;  // previous raw inputs of the first-order stage
    // Own history: previous first-order output and the last three differences, newest first,
    // with their signs.
    int32_t a0 = 0, d0 = 0, d1 = 0, d2 = 0;
    int32_t sa0 = 0, sd0 = 0, sd1 = 0, sd2 = 0;
    // Cross-channel history: previous first-order output, the last three differences.
    int32_t bPrev = 0, e0 = 0, e1 = 0, e2 = 0;
    int32_t se0 = 0, se1 = 0, se2 = 0;
    // The current step's cross-channel output and difference, between Predict and Adapt.
    int32_t b = 0, db = 0, sb = 0, sdb = 0;
    int32_t cA0 = 360, cA1 = 317, cA2 = -109, cA3 = 98;
    int32_t cB0 = 0, cB1 = 0, cB2 = 0, cB3 = 0, cB4 = 0;
};

// Encoder, stage 2 of both channels of a stereo frame below level 5000, from fresh predictors
// (every frame starts from Reset, and what the predictors hold after a frame is never read):
// the first-stage outputs come interleaved, q[2i] the side channel's at block i, q[2i + 1] the
// mid channel's, and q[-1] is 0 (the side channel's cross input before the first block); the
// residuals go to side and mid.
using Stereo32Kernel = void (*)(const int32_t* q, int32_t* side, int32_t* mid, uint32_t n);

#ifdef VLK_APE_X86
// The two channels' predictors depend on their inputs only, never on each other's residuals, so
// they run side by side in one register: the side channel in the low 32 bits of the low 64-bit
// half, the mid channel in the same place of the high half, where pmuludq takes its operands
// (its low 32 result bits are the product modulo 2^32, which is what the format keeps); the
// other lanes hold don't-care values. psignd gives the signs and the sign-sign adaption with no
// multiplication. This takes about half the instructions of the scalar loops, which also spill
// their 30-odd state values to the stack; with AVX-512's 32 vector registers nothing spills.
#define VLK_FRESH(field) _mm_set1_epi32(Predictor{}.field)
#define VLK_STEREO32_KERNEL(ATTR, NAME)                                                         \
    ATTR void NAME(const int32_t* q, int32_t* side, int32_t* mid, uint32_t n) {                 \
        const __m128i one = _mm_set1_epi32(1);                                                  \
        __m128i a0 = VLK_FRESH(a0), d0 = VLK_FRESH(d0), d1 = VLK_FRESH(d1), d2 = VLK_FRESH(d2); \
        __m128i sa0 = VLK_FRESH(sa0), sd0 = VLK_FRESH(sd0), sd1 = VLK_FRESH(sd1),               \
                sd2 = VLK_FRESH(sd2);                                                           \
        __m128i bPrev = VLK_FRESH(bPrev), e0 = VLK_FRESH(e0), e1 = VLK_FRESH(e1),               \
                e2 = VLK_FRESH(e2);                                                             \
        __m128i se0 = VLK_FRESH(se0), se1 = VLK_FRESH(se1), se2 = VLK_FRESH(se2);               \
        __m128i cA0 = VLK_FRESH(cA0), cA1 = VLK_FRESH(cA1), cA2 = VLK_FRESH(cA2),               \
                cA3 = VLK_FRESH(cA3);                                                           \
        __m128i cB0 = VLK_FRESH(cB0), cB1 = VLK_FRESH(cB1), cB2 = VLK_FRESH(cB2),               \
                cB3 = VLK_FRESH(cB3), cB4 = VLK_FRESH(cB4);                                     \
        for (uint32_t i = 0; i < n; ++i) {                                                      \
            const __m128i b =                                                                   \
                _mm_cvtepu32_epi64(_mm_loadl_epi64((const __m128i*)(q + 2 * i - 1)));           \
            const __m128i a = _mm_cvtepu32_epi64(_mm_loadl_epi64((const __m128i*)(q + 2 * i))); \
            const __m128i db = _mm_sub_epi32(b, bPrev);                                         \
            const __m128i sb = _mm_sign_epi32(one, b);                                          \
            const __m128i sdb = _mm_sign_epi32(one, db);                                        \
            const __m128i pa =                                                                  \
                _mm_add_epi32(_mm_add_epi32(_mm_mul_epu32(cA0, a0), _mm_mul_epu32(cA1, d0)),    \
                              _mm_add_epi32(_mm_mul_epu32(cA2, d1), _mm_mul_epu32(cA3, d2)));   \
            const __m128i pb = _mm_add_epi32(                                                   \
                _mm_add_epi32(_mm_add_epi32(_mm_mul_epu32(cB0, b), _mm_mul_epu32(cB1, db)),     \
                              _mm_add_epi32(_mm_mul_epu32(cB2, e0), _mm_mul_epu32(cB3, e1))),   \
                _mm_mul_epu32(cB4, e2));                                                        \
            const __m128i prediction =                                                          \
                _mm_srai_epi32(_mm_add_epi32(pa, _mm_srai_epi32(pb, 1)), 10);                   \
            const __m128i r = _mm_sub_epi32(a, prediction);                                     \
            side[i] = _mm_cvtsi128_si32(r);                                                     \
            mid[i] = _mm_extract_epi32(r, 2);                                                   \
            const __m128i s = _mm_sign_epi32(one, r);                                           \
            cA0 = _mm_add_epi32(cA0, _mm_sign_epi32(sa0, s));                                   \
            cA1 = _mm_add_epi32(cA1, _mm_sign_epi32(sd0, s));                                   \
            cA2 = _mm_add_epi32(cA2, _mm_sign_epi32(sd1, s));                                   \
            cA3 = _mm_add_epi32(cA3, _mm_sign_epi32(sd2, s));                                   \
            cB0 = _mm_add_epi32(cB0, _mm_sign_epi32(sb, s));                                    \
            cB1 = _mm_add_epi32(cB1, _mm_sign_epi32(sdb, s));                                   \
            cB2 = _mm_add_epi32(cB2, _mm_sign_epi32(se0, s));                                   \
            cB3 = _mm_add_epi32(cB3, _mm_sign_epi32(se1, s));                                   \
            cB4 = _mm_add_epi32(cB4, _mm_sign_epi32(se2, s));                                   \
            d2 = d1;                                                                            \
            d1 = d0;                                                                            \
            d0 = _mm_sub_epi32(a, a0);                                                          \
            sd2 = sd1;                                                                          \
            sd1 = sd0;                                                                          \
            sd0 = _mm_sign_epi32(one, d0);                                                      \
            a0 = a;                                                                             \
            sa0 = _mm_sign_epi32(one, a);                                                       \
            e2 = e1;                                                                            \
            e1 = e0;                                                                            \
            e0 = db;                                                                            \
            se2 = se1;                                                                          \
            se1 = se0;                                                                          \
            se0 = sdb;                                                                          \
            bPrev = b;                                                                          \
        }                                                                                       \
    }

VLK_STEREO32_KERNEL(__attribute__((target("avx2"))), Stereo32Avx2)
VLK_STEREO32_KERNEL(__attribute__((target("avx512f,avx512vl,avx2"))), Stereo32Avx512)
#endif

// The kernel for the instruction set of the NN kernels in use, or null for the plain loops (for
// the plain C++ and SSE2 NN kernels): the one switch that picks the NN kernels, for benchmarks
// and tests, compares every stereo path with the plain loops too.
Stereo32Kernel ChooseStereo32Kernel() {
#ifdef VLK_APE_X86
    const std::string_view nn = SelectedNNKernels().name;
    if (nn == "avx512" && __builtin_cpu_supports("avx512vl")) return Stereo32Avx512;
    if (nn == "avx512" || nn == "avx2") return Stereo32Avx2;
#endif
    return nullptr;
}

}  // namespace

struct FrameCoder::Channel {
    explicit Channel(int level) : stereo32(ChooseStereo32Kernel()) {
        for (const NNSpec& spec : FiltersForLevel(level))
            filters.emplace_back(spec.order, spec.shift);
    }

    void Reset() {
        predictor.Reset();
        for (NNFilter& f : filters) f.Reset();
    }

    // Encoder: the first stage over a run of raw values, `previous` being the one before the
    // run. A loop of its own, free of the predictor's dependencies, vectorises.
    static void Stage1(const int32_t* x, int32_t previous, int32_t* out, uint32_t n) {
        if (n == 0) return;
        out[0] = Sub(x[0], Stage1Part(previous));
        for (uint32_t i = 1; i < n; ++i) out[i] = Sub(x[i], Stage1Part(x[i - 1]));
    }

    // Encoder, one channel alone: raw values to coded residuals in place; `scratch` holds n
    // values.
    void CompressMono(int32_t* x, int32_t* scratch, uint32_t n) {
        if (n == 0) return;
        Predictor p = predictor;
        Stage1(x, p.lastA, scratch, n);
        p.lastA = x[n - 1];
        for (uint32_t i = 0; i < n; ++i) x[i] = p.Encode<Mode::kMono>(scratch[i], 0);
        predictor = p;
        for (NNFilter& f : filters) f.Compress(x, n);
    }

    // Encoder, both channels of a stereo frame, from predictors fresh from Reset (as every frame
    // starts): raw values to coded residuals in place; the scratch arrays hold n values each.
    // The side channel's cross input is the previous raw mid value (0 for the first), the mid
    // channel's the current raw side value, so their first-stage outputs are the mid channel's
    // one step back and the side channel's. The prediction chains run one after the other (side
    // by side they need more registers than there are); the NN filters run in pairs.
    template <Mode M>
    static void CompressStereo(Channel& sideCh, Channel& midCh, int32_t* side, int32_t* mid,
                               int32_t* sideStage1, int32_t* midStage1, uint32_t n) {
        if (n == 0) return;
        Predictor ps = sideCh.predictor, pm = midCh.predictor;
        ps.lastA = pm.lastB = side[n - 1];
        pm.lastA = mid[n - 1];
        ps.lastB = n > 1 ? mid[n - 2] : 0;
        if (M == Mode::kStereo32 && sideCh.stereo32) {
            std::vector<int32_t>& q = sideCh.pairs;
            q.resize(2 * size_t(n) + 1);
            q[0] = 0;
            q[1] = side[0];
            q[2] = mid[0];
            for (uint32_t i = 1; i < n; ++i) {
                q[2 * i + 1] = Sub(side[i], Stage1Part(side[i - 1]));
                q[2 * i + 2] = Sub(mid[i], Stage1Part(mid[i - 1]));
            }
            sideCh.stereo32(q.data() + 1, side, mid, n);
        } else {
            Stage1(side, 0, sideStage1, n);
            Stage1(mid, 0, midStage1, n);
            side[0] = ps.Encode<M>(sideStage1[0], 0);
            for (uint32_t i = 1; i < n; ++i)
                side[i] = ps.Encode<M>(sideStage1[i], midStage1[i - 1]);
            for (uint32_t i = 0; i < n; ++i) mid[i] = pm.Encode<M>(midStage1[i], sideStage1[i]);
        }
        sideCh.predictor = ps;
        midCh.predictor = pm;
        for (size_t k = 0; k < sideCh.filters.size(); ++k)
            NNFilter::CompressPair(sideCh.filters[k], side, midCh.filters[k], mid, n);
    }

    // Decoder, NN part: coded values to predictor residuals, in place.
    void UndoFilters(int32_t* values, uint32_t n) {
        for (auto f = filters.rbegin(); f != filters.rend(); ++f) f->Decompress(values, n);
    }

    // The same for both channels of a stereo frame at once.
    static void UndoFilters(Channel& a, int32_t* valuesA, Channel& b, int32_t* valuesB,
                            uint32_t n) {
        for (size_t k = a.filters.size(); k-- > 0;)
            NNFilter::DecompressPair(a.filters[k], valuesA, b.filters[k], valuesB, n);
    }

    std::vector<NNFilter> filters;
    Predictor predictor;
    const Stereo32Kernel stereo32;  // null: the plain loops
    std::vector<int32_t> pairs;     // the stereo kernel's interleaved input
};

FrameCoder::FrameCoder(const FrameFormat& format) : format_(format) {
    channel_[0] = std::make_unique<Channel>(format.level);
    channel_[1] = std::make_unique<Channel>(format.level);
}

FrameCoder::~FrameCoder() = default;

namespace {

// Decoder, predictor part of a stereo frame: the side value needs the previous mid value, the
// mid value the current side value. previousMid carries over from one slice of a frame to the
// next; it starts at 0 for each frame.
template <Mode M>
void RestoreStereo(Predictor& sideState, Predictor& midState, const int32_t* sideIn,
                   const int32_t* midIn, int32_t* side, int32_t* mid, uint32_t n,
                   int32_t& previousMid) {
    Predictor ps = sideState, pm = midState;
    for (uint32_t i = 0; i < n; ++i) {
        side[i] = ps.Decode<M>(sideIn[i], previousMid);
        mid[i] = previousMid = pm.Decode<M>(midIn[i], side[i]);
    }
    sideState = ps;
    midState = pm;
}

// PCM layout conversions, stamped out per sample width and channel count so each inner loop
// is straight code the compiler can vectorise.
template <int kBytes, int kChannels>
void UnpackAs(const uint8_t* pcm, uint32_t blocks, int32_t* c0, int32_t* c1) {
    int32_t* out[2] = {c0, c1};
    for (uint32_t i = 0; i < blocks; ++i) {
        for (int c = 0; c < kChannels; ++c, pcm += kBytes) {
            int32_t v;
            if constexpr (kBytes == 1)
                v = int32_t(pcm[0]) - 128;
            else if constexpr (kBytes == 2)
                v = int16_t(uint16_t(pcm[0] | (pcm[1] << 8)));
            else
                v = int32_t(uint32_t(pcm[0] | (pcm[1] << 8) | (pcm[2] << 16)) << 8) >> 8;
            out[c][i] = v;
        }
    }
}

template <int kBytes, int kChannels>
void PackAs(const int32_t* c0, const int32_t* c1, uint32_t blocks, uint8_t* pcm) {
    const int32_t* in[2] = {c0, c1};
    for (uint32_t i = 0; i < blocks; ++i) {
        for (int c = 0; c < kChannels; ++c, pcm += kBytes) {
            const uint32_t v = uint32_t(in[c][i]);
            if constexpr (kBytes == 1) {
                pcm[0] = uint8_t(v + 128);
            } else {
                pcm[0] = uint8_t(v);
                pcm[1] = uint8_t(v >> 8);
                if constexpr (kBytes == 3) pcm[2] = uint8_t(v >> 16);
            }
        }
    }
}

void Unpack(const uint8_t* pcm, uint32_t blocks, const FrameFormat& f, int32_t* c0, int32_t* c1) {
    const bool stereo = f.channels == 2;
    switch (f.bits) {
        case 8:
            return stereo ? UnpackAs<1, 2>(pcm, blocks, c0, c1)
                          : UnpackAs<1, 1>(pcm, blocks, c0, c1);
        case 16:
            return stereo ? UnpackAs<2, 2>(pcm, blocks, c0, c1)
                          : UnpackAs<2, 1>(pcm, blocks, c0, c1);
        default:
            return stereo ? UnpackAs<3, 2>(pcm, blocks, c0, c1)
                          : UnpackAs<3, 1>(pcm, blocks, c0, c1);
    }
}

void Pack(const int32_t* c0, const int32_t* c1, uint32_t blocks, const FrameFormat& f,
          uint8_t* pcm) {
    const bool stereo = f.channels == 2;
    switch (f.bits) {
        case 8:
            return stereo ? PackAs<1, 2>(c0, c1, blocks, pcm) : PackAs<1, 1>(c0, c1, blocks, pcm);
        case 16:
            return stereo ? PackAs<2, 2>(c0, c1, blocks, pcm) : PackAs<2, 1>(c0, c1, blocks, pcm);
        default:
            return stereo ? PackAs<3, 2>(c0, c1, blocks, pcm) : PackAs<3, 1>(c0, c1, blocks, pcm);
    }
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out.insert(out.end(), b, b + 4);
}

}  // namespace

void FrameCoder::Encode(const uint8_t* pcm, uint32_t blocks, std::vector<uint8_t>& out) {
    const FrameFormat& f = format_;
    const bool stereo = f.channels == 2;
    for (int c = 0; c < 2; ++c) {
        samples_[c].resize(blocks);
        residuals_[c].resize(blocks);
    }
    int32_t* c0 = samples_[0].data();
    int32_t* c1 = samples_[1].data();
    Unpack(pcm, blocks, f, c0, c1);

    // Silence and identical channels are detected for 16-bit audio only, as the reference
    // encoder does; other widths always code every channel.
    uint32_t flags = 0;
    if (f.bits == 16) {
        if (!stereo) {
            if (std::all_of(c0, c0 + blocks, [](int32_t v) { return v == 0; }))
                flags = kFrameMonoSilence;
        } else {
            // Bits accumulated with OR rather than flags with AND: the loop vectorises.
            uint32_t any0 = 0, any1 = 0, differ = 0;
            for (uint32_t i = 0; i < blocks; ++i) {
                any0 |= uint32_t(c0[i]);
                any1 |= uint32_t(c1[i]);
                differ |= uint32_t(c0[i] ^ c1[i]);
            }
            flags = (any1 == 0 ? kFrameLeftSilence : 0) | (any0 == 0 ? kFrameRightSilence : 0) |
                    (differ == 0 ? kFramePseudoStereo : 0);
        }
    }

    const uint32_t crc = Crc32(pcm, size_t(blocks) * f.BlockAlign()) >> 1;
    PutBe32(out, flags ? crc | 0x80000000u : crc);
    if (flags) PutBe32(out, flags);

    // No value codes to more than 12 bytes (escape symbol, two raw 16-bit fields, split base).
    const size_t most = size_t(blocks) * 2 * 12 + 16;
    if (coded_capacity_ < most) {
        coded_.reset(new uint8_t[most]);
        coded_capacity_ = most;
    }
    RangeEncoder coder(coded_.get());
    const bool silent = stereo ? (flags & 3) == 3 : (flags & kFrameMonoSilence) != 0;
    if (!silent) {
        channel_[0]->Reset();
        channel_[1]->Reset();
        int32_t* r0 = residuals_[0].data();
        int32_t* r1 = residuals_[1].data();
        if (!stereo || (flags & kFramePseudoStereo)) {
            // With identical channels the mid value equals channel 0 and the side is 0.
            channel_[0]->CompressMono(c0, r0, blocks);
            uint32_t ksum = kInitialKSum;
            for (uint32_t i = 0; i < blocks; ++i) coder.EncodeValue(c0[i], ksum);
        } else {
            // c0/c1 become side and mid in place.
            for (uint32_t i = 0; i < blocks; ++i) {
                const int32_t side = c1[i] - c0[i];
                c0[i] = c0[i] + side / 2;
                c1[i] = side;
            }
            // Coded in place: side in c1, mid in c0.
            int32_t* mid = c0;
            int32_t* side = c1;
            if (f.level >= 5000)
                Channel::CompressStereo<Mode::kStereo64>(*channel_[0], *channel_[1], side, mid, r0,
                                                         r1, blocks);
            else
                Channel::CompressStereo<Mode::kStereo32>(*channel_[0], *channel_[1], side, mid, r0,
                                                         r1, blocks);
            uint32_t ksum0 = kInitialKSum, ksum1 = kInitialKSum;
            for (uint32_t i = 0; i < blocks; ++i) {
                coder.EncodeValue(side[i], ksum0);
                coder.EncodeValue(mid[i], ksum1);
            }
        }
    }
    coder.Finish();
    out.insert(out.end(), coded_.get(), coder.End());
}

int FrameCoder::Decode(const uint8_t* data, size_t size, uint32_t blocks, uint8_t* pcm,
                       const std::atomic<int32_t>* cancel) {
    const FrameFormat& f = format_;
    const bool stereo = f.channels == 2;
    if (size < 4) return mac::ERROR_DECOMPRESSING_FRAME;
    uint32_t crc =
        uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
    size_t pos = 4;
    uint32_t flags = 0;
    if (crc & 0x80000000u) {
        if (size < 8) return mac::ERROR_DECOMPRESSING_FRAME;
        flags =
            uint32_t(data[4]) << 24 | uint32_t(data[5]) << 16 | uint32_t(data[6]) << 8 | data[7];
        pos = 8;
        crc &= 0x7FFFFFFFu;
    }
    for (int c = 0; c < 2; ++c) {
        samples_[c].resize(blocks);
        residuals_[c].resize(blocks);
    }
    int32_t* x0 = samples_[0].data();
    int32_t* x1 = samples_[1].data();
    int32_t* r0 = residuals_[0].data();
    int32_t* r1 = residuals_[1].data();

    RangeDecoder coder(data + pos, data + size);
    // The frame goes through in slices: every stage (range decoding, the NN filters, the
    // predictor) is a running process over the sequence, so slice by slice gives the very same
    // samples. Between slices a frame that claims many blocks but ends early stops soon, and so
    // does a cancelled one.
    constexpr uint32_t kSlice = 4096;
    auto stop = [&coder, cancel]() {
        if (coder.Failed()) return mac::ERROR_DECOMPRESSING_FRAME;
        if (cancel && cancel->load(std::memory_order_relaxed) != 0)
            return mac::ERROR_USER_STOPPED_PROCESSING;
        return mac::ERROR_SUCCESS;
    };
    const bool monoPath = !stereo || (flags & kFramePseudoStereo);
    if ((monoPath && (flags & 3)) || (!monoPath && (flags & 3) == 3)) {
        std::fill(x0, x0 + blocks, 0);
        std::fill(x1, x1 + blocks, 0);
    } else if (monoPath) {
        uint32_t ksum = kInitialKSum;
        Channel& ch = *channel_[0];
        ch.Reset();
        for (uint32_t begin = 0; begin < blocks; begin += kSlice) {
            const uint32_t end = std::min(blocks, begin + kSlice);
            for (uint32_t i = begin; i < end; ++i) r0[i] = coder.DecodeValue(ksum);
            if (int rc = stop()) return rc;
            ch.UndoFilters(r0 + begin, end - begin);
            Predictor p = ch.predictor;
            for (uint32_t i = begin; i < end; ++i) x0[i] = p.Decode<Mode::kMono>(r0[i], 0);
            ch.predictor = p;
        }
        if (stereo) std::copy(x0, x0 + blocks, x1);
    } else {
        uint32_t ksum0 = kInitialKSum, ksum1 = kInitialKSum;
        Channel& sideCh = *channel_[0];
        Channel& midCh = *channel_[1];
        sideCh.Reset();
        midCh.Reset();
        int32_t previousMid = 0;
        for (uint32_t begin = 0; begin < blocks; begin += kSlice) {
            const uint32_t end = std::min(blocks, begin + kSlice);
            for (uint32_t i = begin; i < end; ++i) {
                r0[i] = coder.DecodeValue(ksum0);
                r1[i] = coder.DecodeValue(ksum1);
            }
            if (int rc = stop()) return rc;
            const uint32_t n = end - begin;
            Channel::UndoFilters(sideCh, r0 + begin, midCh, r1 + begin, n);
            if (f.level >= 5000)
                RestoreStereo<Mode::kStereo64>(sideCh.predictor, midCh.predictor, r0 + begin,
                                               r1 + begin, x0 + begin, x1 + begin, n, previousMid);
            else
                RestoreStereo<Mode::kStereo32>(sideCh.predictor, midCh.predictor, r0 + begin,
                                               r1 + begin, x0 + begin, x1 + begin, n, previousMid);
        }
        // Side and mid back to the two channels.
        for (uint32_t i = 0; i < blocks; ++i) {
            const int32_t side = x0[i];
            const int32_t left = Sub(x1[i], side / 2);
            x0[i] = left;
            x1[i] = Add(left, side);
        }
    }
    Pack(x0, x1, blocks, f, pcm);
    if ((Crc32(pcm, size_t(blocks) * f.BlockAlign()) >> 1) != crc)
        return mac::ERROR_INVALID_CHECKSUM;
    return mac::ERROR_SUCCESS;
}

}  // namespace vlk::ape
