// SPDX-License-Identifier: GPL-3.0-or-later
// The loudness meter over libebur128, the gating of blocks into track and album loudness, and
// the gain tag values.
#include "engines/Loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engines/PcmFrames.h"

namespace vlk {
namespace {

// BS.1770's gates: blocks below -70 LUFS are silence; of the rest, those 10 LU below their mean
// are left out.
constexpr double kAbsoluteGate = -70.0;
constexpr double kRelativeGate = -10.0;
// A 400 ms block every 100 ms.
constexpr unsigned kHopsPerBlock = 4;

double EnergyToLufs(double energy) {
    return -0.691 + 10.0 * std::log10(energy);
}
double LufsToEnergy(double lufs) {
    return std::pow(10.0, (lufs + 0.691) / 10.0);
}

// The gated loudness of blocks from one or more files, exactly as libebur128 gates one file's;
// silence reads as the absolute gate, so that its gain stays a finite number.
template <class EachBlock>
double GatedLufs(EachBlock&& each) {
    const double absolute = LufsToEnergy(kAbsoluteGate);
    double sum = 0;
    size_t count = 0;
    each([&](double e) {
        if (e >= absolute) sum += e, ++count;
    });
    if (count == 0) return kAbsoluteGate;
    const double relative =
        std::max(absolute, sum / double(count) * std::pow(10.0, kRelativeGate / 10));
    sum = 0, count = 0;
    each([&](double e) {
        if (e >= relative) sum += e, ++count;
    });
    return count == 0 ? kAbsoluteGate : EnergyToLufs(sum / double(count));
}

std::string Format(const char* form, double value) {
    char text[32];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

}  // namespace

double LoudnessResult::Lufs() const {
    return GatedLufs([this](auto&& take) {
        for (double e : blocks) take(e);
    });
}

double AlbumLufs(std::span<const LoudnessResult* const> files) {
    return GatedLufs([files](auto&& take) {
        for (const LoudnessResult* f : files)
            for (double e : f->blocks) take(e);
    });
}

double AlbumPeak(std::span<const LoudnessResult* const> files) {
    double peak = 0;
    for (const LoudnessResult* f : files) peak = std::max(peak, f->peak);
    return peak;
}

// The meter feeds libebur128 one 100 ms hop at a time and asks for the momentary loudness after
// each hop: that is the loudness of the gating block ending there, the same frames libebur128
// would gate. Keeping those block energies ourselves lets an album be gated over all of its
// files without holding a libebur128 state (and its 400 ms of audio) per file.
struct LoudnessMeter::State {
    struct Free {
        void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
    };
    std::unique_ptr<ebur128_state, Free> st;
    unsigned channels = 0;
    size_t hopFrames = 0;
    std::vector<float> hop;  // the hop being gathered, interleaved
    size_t filled = 0;       // frames in hop
    uint64_t hops = 0;
    LoudnessResult result;
};

LoudnessMeter::LoudnessMeter() = default;
LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::Started() const {
    return state_ != nullptr;
}

bool LoudnessMeter::Start(unsigned channels, uint32_t rate) {
    state_.reset();
    if (channels == 0 || rate == 0) return false;
    auto state = std::make_unique<State>();
    state->st.reset(ebur128_init(channels, rate, EBUR128_MODE_M | EBUR128_MODE_TRUE_PEAK));
    if (!state->st) return false;
    state->channels = channels;
    // libebur128's own hop length.
    state->hopFrames = (size_t(rate) + 5) / 10;
    state->hop.resize(state->hopFrames * channels);
    state_ = std::move(state);
    return true;
}

void LoudnessMeter::Hop() {
    State& s = *state_;
    ebur128_add_frames_float(s.st.get(), s.hop.data(), s.filled);
    s.filled = 0;
    if (++s.hops < kHopsPerBlock) return;
    double lufs = -HUGE_VAL;
    if (ebur128_loudness_momentary(s.st.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
        s.result.blocks.push_back(LufsToEnergy(lufs));
}

void LoudnessMeter::AddFloat(const float* samples, size_t frames) {
    if (!state_) return;
    State& s = *state_;
    while (frames > 0) {
        const size_t n = std::min(frames, s.hopFrames - s.filled);
        std::copy(samples, samples + n * s.channels,
                  s.hop.begin() + ptrdiff_t(s.filled * s.channels));
        s.filled += n, samples += n * s.channels, frames -= n;
        if (s.filled == s.hopFrames) Hop();
    }
}

void LoudnessMeter::AddPcm(const uint8_t* raw, size_t frames, unsigned bytes,
                           unsigned fromChannels) {
    if (!state_ || bytes < 1 || bytes > 4 || fromChannels == 0) return;
    State& s = *state_;
    const float scale = 1.0f / float(1u << (8 * bytes - 1));
    const size_t frameBytes = size_t(bytes) * fromChannels;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* frame = raw + f * frameBytes;
        float* out = s.hop.data() + s.filled * s.channels;
        for (unsigned c = 0; c < s.channels; ++c) {
            const uint8_t* p = frame + size_t(std::min(c, fromChannels - 1)) * bytes;
            out[c] = float(LoadPcmSample(p, bytes)) * scale;
        }
        if (++s.filled == s.hopFrames) Hop();
    }
}

LoudnessResult LoudnessMeter::Take() {
    if (!state_) return {};
    State& s = *state_;
    // A last part-hop completes no block, but its samples count for the peak.
    if (s.filled > 0) ebur128_add_frames_float(s.st.get(), s.hop.data(), s.filled);
    for (unsigned c = 0; c < s.channels; ++c) {
        double peak = 0;
        if (ebur128_true_peak(s.st.get(), c, &peak) == EBUR128_SUCCESS)
            s.result.peak = std::max(s.result.peak, peak);
    }
    LoudnessResult result = std::move(s.result);
    state_.reset();
    return result;
}

int Q78(double gainDb) {
    return int(std::clamp(std::lround(gainDb * 256.0), -32768l, 32767l));
}

std::vector<std::pair<std::string, std::string>> GainFields(GainValues track,
                                                            const GainValues* album, bool opus) {
    std::vector<std::pair<std::string, std::string>> fields;
    if (opus) {
        fields.emplace_back("R128_TRACK_GAIN",
                            std::to_string(Q78(GainFor(track.lufs, kR128Reference))));
        if (album) {
            fields.emplace_back("R128_ALBUM_GAIN",
                                std::to_string(Q78(GainFor(album->lufs, kR128Reference))));
        }
        return fields;
    }
    const auto add = [&fields](const char* gainKey, const char* peakKey, GainValues v) {
        fields.emplace_back(gainKey, Format("%.2f dB", GainFor(v.lufs, kReplayGainReference)));
        fields.emplace_back(peakKey, Format("%.6f", v.peak));
    };
    add("REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", track);
    if (album) add("REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK", *album);
    return fields;
}

}  // namespace vlk
