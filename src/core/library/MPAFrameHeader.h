// SPDX-License-Identifier: GPL-3.0-or-later
// One MPEG audio frame located in a file: finding it, decoding its header word, its length.
#pragma once

#include <cstdint>

namespace vlk {

class CMPAFile;

class CMPAFrameHeader {
  public:
    // The farthest a frame may lie from the place where the search for it starts.
    static constexpr int64_t kSearchWindow = 16384;
    // Free-format frames: the smallest a header and side information fit in, and the largest
    // (640 kbit/s at the lowest sample rate of its table) with room to spare.
    static constexpr uint64_t kMinFreeFrame = 24;
    static constexpr uint64_t kMaxFreeFrame = 6000;

    // Locates a frame at or after startOffset (search mode) or within ±3 bytes of it (tolerance
    // mode, used to confirm a predicted successor). Search mode also demands a successor where
    // this frame's length predicts it, so that a stray sync-like word is not taken for a frame.
    // Raises CMPAException NoFrameFound or NoFrameNearOffset when there is none.
    CMPAFrameHeader(CMPAFile& file, uint32_t startOffset, bool toleranceMode);

    // 0 when a valid header lies at the data offset (and, when asked, a successor confirms it).
    int ProbeAt(uint32_t offset, bool checkNextFrame);
    // 0 valid, 1 no sync word, 2 free-format bit rate, 3 a reserved or forbidden field value.
    // ProbeAt takes a free-format frame when MeasureFreeFormat finds its length.
    int DecodeWord(uint32_t word);
    // A free-format frame's length: the distance to the next header of its stream (or to the end
    // of the data, for the last frame), and the bit rate that length stands for.
    bool MeasureFreeFormat(uint32_t offset, uint32_t word);

    uint32_t DurationSeconds(uint32_t frameCount) const;
    // 0 when the frames cover less than one second.
    uint32_t AverageByteRate(uint32_t frameCount, uint32_t byteCount) const;

    uint32_t offset = 0;  // data offset of the frame's first byte
    int version = 0;      // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    bool isLsf = false;   // MPEG 2 or 2.5: the low-sampling-frequency tables apply
    int layer = 0;        // 0 Layer I, 1 Layer II, 2 Layer III
    uint32_t bitRate = 0;
    uint32_t sampleRate = 0;
    uint32_t samplesPerFrame = 0;
    uint32_t paddingSize = 0;
    uint32_t frameLength = 0;    // padding included
    uint32_t frameDistance = 0;  // measured distance to the successor; 0 when not checked
    int channelMode = 0;         // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int emphasis = 0;

  private:
    CMPAFile* file_;
};

}  // namespace vlk
