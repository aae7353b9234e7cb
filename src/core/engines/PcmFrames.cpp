// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a WAV source's audio in chunks, and 16-bit PCM frame conversion for the encoders.
#include "engines/PcmFrames.h"

#include <algorithm>
#include <cmath>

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

}  // namespace vlk
