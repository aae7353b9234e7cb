// SPDX-License-Identifier: GPL-3.0-or-later
// Coding of one Monkey's Audio frame (version 3990): PCM bytes to the frame's bit stream and back.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "NNFilter.h"

namespace vlk::ape {

constexpr int kFileVersion = 3990;

// Special-frame flags carried in the optional flags word.
constexpr uint32_t kFrameMonoSilence = 1;  // also "channel 1 silent" in stereo
constexpr uint32_t kFrameLeftSilence = 1;
constexpr uint32_t kFrameRightSilence = 2;  // channel 0 silent
constexpr uint32_t kFramePseudoStereo = 4;  // both channels identical

struct FrameFormat {
    int channels = 2;  // 1 or 2
    int bits = 16;     // 8, 16 or 24
    int level = 2000;  // 1000 .. 5000
    int BlockAlign() const { return channels * (bits / 8); }
};

bool IsValidLevel(int level);
uint32_t BlocksPerFrame(int level);

// CRC-32 (IEEE, reflected) as zlib computes it.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

// Per-channel working state (predictor, NN filters, sample buffers), kept between frames so a
// stream allocates once.
class FrameCoder {
  public:
    explicit FrameCoder(const FrameFormat& format);
    ~FrameCoder();
    FrameCoder(const FrameCoder&) = delete;
    FrameCoder& operator=(const FrameCoder&) = delete;

    const FrameFormat& Format() const { return format_; }

    // Appends the frame's stream bytes (CRC word, flags word, range-coded residuals, flush) to
    // `out`, in stream order. `pcm` holds `blocks` interleaved samples laid out as in a WAV file.
    void Encode(const uint8_t* pcm, uint32_t blocks, std::vector<uint8_t>& out);

    // Decodes a frame from `size` stream-order bytes into `blocks` blocks of WAV-layout PCM.
    // Returns 0, ERROR_DECOMPRESSING_FRAME (the coded data is malformed or ends early) or
    // ERROR_INVALID_CHECKSUM (decoded samples do not match the frame's CRC), or
    // ERROR_USER_STOPPED_PROCESSING once `cancel` (polled every few thousand blocks) is nonzero;
    // on an error the content of `pcm` is unspecified and must not be used.
    int Decode(const uint8_t* data, size_t size, uint32_t blocks, uint8_t* pcm,
               const std::atomic<int32_t>* cancel = nullptr);

  private:
    struct Channel;
    FrameFormat format_;
    std::unique_ptr<Channel> channel_[2];
    std::vector<int32_t> samples_[2];
    std::vector<int32_t> residuals_[2];
    std::unique_ptr<uint8_t[]> coded_;  // the range coder's output before it joins the stream
    size_t coded_capacity_ = 0;
};

}  // namespace vlk::ape
