// SPDX-License-Identifier: GPL-3.0-or-later
// Streaming sample-rate conversion of interleaved 16-bit or float PCM (libsoxr), for encoders that
// declare a rate other than the source's.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vlk {

// The rate of rates (a list of int32_t) closest to rate; the lower one on a tie.
template <class Rates>
uint32_t NearestRate(uint32_t rate, const Rates& rates) {
    const auto distance = [rate](int32_t r) { return std::abs(int64_t(r) - int64_t(rate)); };
    return uint32_t(*std::min_element(rates.begin(), rates.end(), [&](int32_t a, int32_t b) {
        return distance(a) < distance(b);
    }));
}

class Resampler {
  public:
    // floatSamples: the float overloads are used, else the 16-bit ones; the other kind fails.
    Resampler(double inputRate, double outputRate, unsigned channels, bool floatSamples = false);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    bool Ok() const { return soxr_ != nullptr; }
    // Converts frames of interleaved input and appends what is ready to out.
    bool Process(const int16_t* input, size_t frames, std::vector<int16_t>& out);
    // Drains the filter's delay at the end of the stream.
    bool Flush(std::vector<int16_t>& out);
    bool Process(const float* input, size_t frames, std::vector<float>& out);
    bool Flush(std::vector<float>& out);

  private:
    template <class Sample>
    bool Run(const Sample* input, size_t frames, std::vector<Sample>& out);
    void* soxr_ = nullptr;
    unsigned channels_;
    double ratio_;
    bool float_;
};

}  // namespace vlk
