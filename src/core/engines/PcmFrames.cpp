// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a WAV source's audio in chunks, 16-bit PCM frame conversion for the encoders, and float
// decoder output to 16-bit PCM.
#include "engines/PcmFrames.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ByteOrder.h"
#include "RiffWave.h"

namespace vlk {

bool AudioChunks::ToEnd() const {
    return length_ == riff::kLengthToEnd;
}

size_t AudioChunks::Next(std::vector<uint8_t>& buffer) {
    if (ended_ || failed_) return 0;
    const size_t want =
        ToEnd() ? buffer.size() : size_t(std::min<uint64_t>(buffer.size(), length_ - read_));
    const size_t got = want == 0 ? 0 : in_.Read(buffer.data(), want);
    read_ += got;
    if (got > 0) Level(buffer.data(), got);
    if (got < want) {
        // A file shorter than its header says is unreadable; a stream has simply ended.
        if (!ToEnd()) {
            failed_ = true;
            return 0;
        }
        ended_ = true;
    }
    return got;
}

namespace {

// The most a normalised output's true peak may reach: 1 dB under full scale leaves room for a
// lossy codec's overshoot.
constexpr double kPeakCeiling = 0.891250938;  // -1 dBTP

}  // namespace

void AudioChunks::Level(uint8_t* bytes, size_t count) {
    const size_t frameBytes = size_t(sampleBytes_) * sourceChannels_;
    if (gain_ != 1) {
        const double high = double((int64_t(1) << (8 * sampleBytes_ - 1)) - 1);
        for (size_t i = 0; i + sampleBytes_ <= count; i += sampleBytes_) {
            const double v = std::nearbyint(LoadPcmSample(bytes + i, sampleBytes_) * gain_);
            StorePcmSample(int32_t(std::clamp(v, -high - 1, high)), sampleBytes_, bytes + i);
        }
    }
    if (meter_) meter_->AddPcm(bytes, count / frameBytes, sampleBytes_, sourceChannels_);
}

bool AudioChunks::TakeLevel(const ConversionTask& task, LoudnessMeter& meter, const WavAudio& wav,
                            unsigned channels) {
    sampleBytes_ = wav.bitsPerSample / 8u;
    sourceChannels_ = wav.channels;
    if (sampleBytes_ < 1 || sampleBytes_ > 4 || sourceChannels_ == 0) return true;
    if (task.normalizeTo < 0) {
        const std::optional<uint64_t> start = in_.Tell();
        if (!start) return false;
        LoudnessMeter ahead;
        if (!ahead.Start(channels, wav.sampleRate)) return false;
        AudioChunks pass(in_, length_);
        pass.meter_ = &ahead;
        pass.sampleBytes_ = sampleBytes_, pass.sourceChannels_ = sourceChannels_;
        std::vector<uint8_t> buffer(size_t(sampleBytes_) * sourceChannels_ * 16384);
        while (pass.Next(buffer) != 0) {
            if (task.cancel.load() != 0) return false;
        }
        if (!pass.Complete() || !in_.Seek(*start)) return false;
        const LoudnessResult level = ahead.Take();
        double gain = std::pow(10.0, GainFor(level.Lufs(), task.normalizeTo) / 20.0);
        if (level.peak > 0) gain = std::min(gain, kPeakCeiling / level.peak);
        gain_ = gain;
    }
    if (task.measureLoudness && meter.Start(channels, wav.sampleRate)) meter_ = &meter;
    return true;
}

void AudioChunks::ShowProgress(ConversionTask& task, int32_t base) const {
    if (ToEnd() || length_ == 0) return;
    task.progress.store(base + int32_t(double(task.span) * double(read_) / double(length_)));
}

size_t ConvertPcm16Frames(const uint8_t* raw, size_t bytes, unsigned sourceChannels,
                          unsigned targetChannels, int16_t* out) {
    const size_t frameBytes = 2 * size_t(sourceChannels);
    const size_t frames = bytes / frameBytes;
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = raw + i * frameBytes;
        const int16_t left = int16_t(LoadLe16(frame));
        if (targetChannels == 1) {
            out[i] = left;
        } else {
            out[2 * i] = left;
            out[2 * i + 1] = sourceChannels == 2 ? int16_t(LoadLe16(frame + 2)) : left;
        }
    }
    return frames;
}

void PcmToInt32(const uint8_t* raw, size_t count, unsigned bytes, int32_t* out) {
    switch (bytes) {
        case 1:
            for (size_t i = 0; i < count; ++i) out[i] = int32_t(raw[i]) - 128;
            break;
        case 2:
            for (size_t i = 0; i < count; ++i) out[i] = int16_t(LoadLe16(raw + 2 * i));
            break;
        default:
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* p = raw + 3 * i;
                out[i] =
                    int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            }
            break;
    }
}

namespace {

// Written as compare-and-select steps so that the tail loop below needs no branch per sample; the
// results are those of testing the ranges one by one.
inline int16_t ScaleToPcm16(float value) {
    float scaled = value * 32767.0f;
    scaled = scaled == scaled ? scaled : 0.0f;  // NaN
    scaled = scaled < 32767.0f ? scaled : 32767.0f;
    scaled = scaled > -32768.0f ? scaled : -32768.0f;
    return int16_t(int32_t(scaled));
}

// Converts a block of one channel; kept apart from the interleave so that each runs as vector
// code. For baseline x86-64 the compiler turned the plain loop into long mask-and-select and
// narrowing sequences (it cannot tell that a saturating pack is exact here); the SSE2 form takes a
// handful of instructions for eight samples. Other machines, and the tail, take the plain loop.
void ScaleBlock(const float* in, size_t count, int16_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(32767.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const auto clipped = [&](const float* at) {
        __m128 v = _mm_mul_ps(_mm_loadu_ps(at), scale);
        v = _mm_and_ps(v, _mm_cmpord_ps(v, v));  // NaN to 0
        return _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(v, high), low));
    };
    for (; i + 8 <= count; i += 8) {
        // Every value is in range by now, so the saturating pack only narrows.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(clipped(in + i), clipped(in + i + 4)));
    }
#endif
    for (; i < count; ++i) out[i] = ScaleToPcm16(in[i]);
}

}  // namespace

int16_t FloatToPcm16(float value) {
    return ScaleToPcm16(value);
}

void FloatChannelsToPcm16(const float* const* channels, const uint8_t* order, unsigned channelCount,
                          size_t frames, int16_t* out) {
    if (channelCount == 1) {
        ScaleBlock(channels[0], frames, out);
        return;
    }
    // Converted a block at a time into planes that stay in the first-level cache, then
    // interleaved.
    constexpr size_t kBlock = 256;
    std::array<int16_t, kBlock * 2> pair{};
    std::array<int16_t, kBlock> plane{};
    for (size_t at = 0; at < frames; at += kBlock) {
        const size_t n = std::min(kBlock, frames - at);
        int16_t* dst = out + at * channelCount;
        if (channelCount == 2) {
            const float* left = channels[order ? order[0] : 0] + at;
            const float* right = channels[order ? order[1] : 1] + at;
            ScaleBlock(left, n, pair.data());
            ScaleBlock(right, n, pair.data() + kBlock);
            for (size_t j = 0; j < n; ++j) {
                dst[2 * j] = pair[j];
                dst[2 * j + 1] = pair[kBlock + j];
            }
            continue;
        }
        for (unsigned c = 0; c < channelCount; ++c) {
            ScaleBlock(channels[order ? order[c] : c] + at, n, plane.data());
            for (size_t j = 0; j < n; ++j) dst[j * channelCount + c] = plane[j];
        }
    }
}

}  // namespace vlk
