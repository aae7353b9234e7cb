// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the MP3 encoder tests: the first frame header's fields and tag frame of a file,
// and a signal-to-noise ratio that finds the encoder delay of an untagged MP3 itself.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engines/CodecTestSupport.h"

namespace vlk::test {

struct Mp3Frame {
    bool found = false;
    int version = 0;  // 1, 2 or 25 (MPEG-2.5)
    int layer = 0;
    bool crc = false;
    int bitrate = 0;  // kbit/s
    int rate = 0;
    bool privateBit = false;
    int mode = 0;  // 0 stereo, 1 joint, 2 dual channel, 3 mono
    bool copyright = false, original = false;
    int emphasis = 0;
    size_t offset = 0;
    size_t length = 0;  // bytes of the whole frame (layer III)
};

// The first frame header of a file without ID3 tags, read bit by bit (layer III bitrates).
inline Mp3Frame FirstFrame(const std::vector<uint8_t>& mp3) {
    static const int kRates[3][3] = {
        {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    static const int kV1L3[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                  112, 128, 160, 192, 224, 256, 320, -1};
    static const int kV2L3[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
    Mp3Frame f;
    for (size_t i = 0; i + 4 <= mp3.size(); ++i) {
        const uint8_t* h = &mp3[i];
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) continue;
        const int versionBits = (h[1] >> 3) & 3, layerBits = (h[1] >> 1) & 3;
        const int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3;
        if (versionBits == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3) continue;
        f.found = true;
        f.offset = i;
        f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
        f.layer = 4 - layerBits;
        f.crc = (h[1] & 1) == 0;
        f.bitrate = f.version == 1 ? kV1L3[bitrateIndex] : kV2L3[bitrateIndex];
        f.rate = kRates[f.version == 1 ? 0 : f.version == 2 ? 1 : 2][rateIndex];
        f.privateBit = (h[2] & 1) != 0;
        f.mode = h[3] >> 6;
        f.copyright = (h[3] & 8) != 0;
        f.original = (h[3] & 4) != 0;
        f.emphasis = h[3] & 3;
        const size_t padding = (h[2] >> 1) & 1;
        f.length = size_t((f.version == 1 ? 144000 : 72000) * f.bitrate / f.rate) + padding;
        break;
    }
    return f;
}

// The tag frame at the start of a file: "Xing" or "Info" (empty when there is none), whether
// the LAME extension follows it, and the frame count it records.
struct Mp3Tag {
    std::string name;
    bool lameExtension = false;
    uint32_t frames = 0;
};

inline Mp3Tag TagFrame(const std::vector<uint8_t>& mp3) {
    Mp3Tag tag;
    for (size_t at = 4; at + 12 <= std::min<size_t>(mp3.size(), 64); ++at) {
        const std::string id(mp3.begin() + long(at), mp3.begin() + long(at) + 4);
        if (id != "Xing" && id != "Info") continue;
        tag.name = id;
        if (LoadBe32(&mp3[at + 4]) & 1) tag.frames = LoadBe32(&mp3[at + 8]);
        const size_t ext = at + 120;
        tag.lameExtension = ext + 4 <= mp3.size() && std::memcmp(&mp3[ext], "LAME", 4) == 0;
        break;
    }
    return tag;
}

// Interleaved 16-bit frames whose channel c is the sum of two sines, tones[c].first and
// tones[c].second Hz, at 0.25 full scale each. With coprime whole frequencies the signal repeats
// only once a second, so an alignment search cannot land a whole period off.
inline std::vector<int16_t> TwoTones(uint32_t rate, size_t frames,
                                     const std::vector<std::pair<double, double>>& tones) {
    const size_t channels = tones.size();
    std::vector<int16_t> pcm(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / double(rate);
        for (size_t c = 0; c < channels; ++c) {
            pcm[i * channels + c] =
                int16_t(std::lround(8192.0 * (std::sin(2.0 * M_PI * tones[c].first * t) +
                                              std::sin(2.0 * M_PI * tones[c].second * t))));
        }
    }
    return pcm;
}

// The tones of the tests: left and right differ, so a swapped or duplicated channel shows.
inline const std::pair<double, double> kLeftTones{440.0, 97.0}, kRightTones{1250.0, 173.0};

// The SNR of decoded against reference once the first lag samples of decoded are dropped.
inline double SnrAtLag(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                       size_t lag) {
    const std::vector<int16_t> shifted(decoded.begin() + long(std::min(lag, decoded.size())),
                                       decoded.end());
    return SnrDb(reference, shifted);
}

struct Alignment {
    size_t lag = 0;  // samples per channel the decode runs ahead of the reference
    double snr = 0;
};

// An MP3 without a LAME tag decodes with the encoder's delay in front. The lag (up to maxLag
// frames) that fits a stretch of the reference best is taken, and the SNR over the whole
// common length at that lag reported. Both signals are one channel.
inline Alignment AlignedSnr(const std::vector<int16_t>& reference,
                            const std::vector<int16_t>& decoded, size_t maxLag = 3000) {
    Alignment best{0, -1000.0};
    const size_t window = std::min<size_t>(8192, reference.size());
    const size_t start = std::min<size_t>(4096, reference.size() - window);
    for (size_t lag = 0; lag <= maxLag && start + lag + window <= decoded.size(); ++lag) {
        double signal = 0, noise = 0;
        for (size_t i = start; i < start + window; ++i) {
            signal += double(reference[i]) * reference[i];
            const double d = double(reference[i]) - decoded[i + lag];
            noise += d * d;
        }
        const double snr = noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
        if (snr > best.snr) best = {lag, snr};
    }
    best.snr = SnrAtLag(reference, decoded, best.lag);
    return best;
}

}  // namespace vlk::test
