// SPDX-License-Identifier: GPL-3.0-or-later
// libsoxr behind the Resampler interface.
#include "engines/Resampler.h"

#include <soxr.h>

#include <type_traits>

namespace vlk {

Resampler::Resampler(double inputRate, double outputRate, unsigned channels, bool floatSamples)
    : channels_(channels),
      ratio_(inputRate > 0 ? outputRate / inputRate : 1.0),
      float_(floatSamples) {
    if (inputRate <= 0 || outputRate <= 0 || channels == 0) return;
    const soxr_datatype_t type = floatSamples ? SOXR_FLOAT32_I : SOXR_INT16_I;
    soxr_io_spec_t io = soxr_io_spec(type, type);
    // libsoxr seeds its output dither from the clock, so a file would never encode the same way
    // twice; rounding keeps every run, and any number of files at once, byte for byte alike.
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    soxr_t s = soxr_create(inputRate, outputRate, channels, &error, &io, &quality, nullptr);
    if (!error) soxr_ = s;
}

Resampler::~Resampler() {
    if (soxr_) soxr_delete(static_cast<soxr_t>(soxr_));
}

template <class Sample>
bool Resampler::Run(const Sample* input, size_t frames, std::vector<Sample>& out) {
    if (!soxr_ || float_ != std::is_same_v<Sample, float>) return false;
    auto* s = static_cast<soxr_t>(soxr_);
    size_t consumed = 0;
    for (;;) {
        const size_t room = size_t(double(frames - consumed) * ratio_) + 1024;
        const size_t start = out.size();
        out.resize(start + room * channels_);
        size_t used = 0, produced = 0;
        const Sample* in = input ? input + consumed * channels_ : nullptr;
        soxr_error_t error = soxr_process(s, in, input ? frames - consumed : 0, &used,
                                          out.data() + start, room, &produced);
        out.resize(start + produced * channels_);
        if (error) return false;
        consumed += used;
        // Input: done once everything is taken and the output did not fill up. Flush: done once
        // the filter has nothing more to give.
        if (input ? (consumed >= frames && produced < room) : produced == 0) return true;
    }
}

bool Resampler::Process(const int16_t* input, size_t frames, std::vector<int16_t>& out) {
    if (frames == 0) return Ok();
    return Run(input, frames, out);
}

bool Resampler::Flush(std::vector<int16_t>& out) {
    return Run<int16_t>(nullptr, 0, out);
}

bool Resampler::Process(const float* input, size_t frames, std::vector<float>& out) {
    if (frames == 0) return Ok();
    return Run(input, frames, out);
}

bool Resampler::Flush(std::vector<float>& out) {
    return Run<float>(nullptr, 0, out);
}

}  // namespace vlk
