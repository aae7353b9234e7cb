// Streaming sample-rate conversion of interleaved 16-bit PCM (libsoxr), for encoders that declare
// a rate other than the source's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlk {

class Resampler {
  public:
    Resampler(double inputRate, double outputRate, unsigned channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    bool Ok() const { return soxr_ != nullptr; }
    // Converts frames of interleaved input and appends what is ready to out.
    bool Process(const int16_t* input, size_t frames, std::vector<int16_t>& out);
    // Drains the filter's delay at the end of the stream.
    bool Flush(std::vector<int16_t>& out);

  private:
    bool Run(const int16_t* input, size_t frames, std::vector<int16_t>& out);
    void* soxr_ = nullptr;
    unsigned channels_;
    double ratio_;
};

}  // namespace vlk
