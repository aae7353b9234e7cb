// SPDX-License-Identifier: GPL-3.0-or-later
// Frame search, header decoding and frame arithmetic of the MPEG audio library.
#include "library/MPAFrameHeader.h"

#include <algorithm>

#include "library/MPAException.h"
#include "library/MPAFile.h"

namespace vlk {
namespace {

// kbit/s by [MPEG 1 or not][layer][index]: ISO/IEC 11172-3 and the LSF table of 13818-3.
constexpr uint32_t kBitRates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

// Hz by [version bits][sample-rate index]; version 1 is reserved and never reaches the table.
constexpr uint32_t kSampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

constexpr uint32_t kSamplesPerFrame[2][3] = {{384, 1152, 1152}, {384, 1152, 576}};
constexpr uint32_t kLengthCoefficient[2][3] = {{48, 144, 144}, {48, 144, 72}};
constexpr uint32_t kPaddingSize[3] = {4, 1, 1};

}  // namespace

CMPAFrameHeader::CMPAFrameHeader(CMPAFile& file, uint32_t startOffset, bool toleranceMode)
    : offset(startOffset), file_(&file) {
    const int64_t start = startOffset;
    // The last position where a whole header word could still lie.
    const int64_t lastPosition = int64_t(file.dataEnd()) - int64_t(file.dataBegin()) - 4;
    int64_t probed = start;
    int64_t step = 1;
    int result = ProbeAt(startOffset, !toleranceMode);
    while (result != 0) {
        int64_t next;
        if (toleranceMode) {
            // S+1, S-1, S+2, S-2, S+3, S-3: nearest first, later bytes before earlier ones.
            if (step > 3) {
                throw CMPAException(MpaErrorCode::NoFrameNearOffset, file.fileName(), std::nullopt,
                                    false);
            }
            if (probed <= start) {
                next = start + step;
            } else {
                next = start - step;
                ++step;
            }
        } else {
            next = probed + 1;
        }
        const int64_t distance = next >= start ? next - start : start - next;
        if (next < 0 || next > lastPosition || distance > kSearchWindow) {
            throw CMPAException(MpaErrorCode::NoFrameFound, file.fileName(), std::nullopt, false);
        }
        probed = next;
        offset = uint32_t(next);
        result = ProbeAt(offset, !toleranceMode);
    }
}

int CMPAFrameHeader::ProbeAt(uint32_t probeOffset, bool checkNextFrame) {
    // A header word the file holds only in part is no header, even if zeros would complete it.
    const uint64_t dataSize = file_->dataEnd() - file_->dataBegin();
    if (uint64_t(probeOffset) + 4 > dataSize) return 1;
    uint32_t at = probeOffset;
    const uint32_t word = file_->FetchBigEndian(at, 4, false);
    if ((word & 0xFFE00000u) != 0xFFE00000u) return 1;
    int result = DecodeWord(word);
    if (result == 2 && MeasureFreeFormat(probeOffset, word)) result = 0;
    if (result != 0 || !checkNextFrame) return result;

    const uint32_t predicted = probeOffset + frameLength;
    try {
        CMPAFrameHeader successor(*file_, predicted, true);
        frameDistance = successor.offset - probeOffset;
    } catch (const CMPAException& e) {
        if (e.code() != MpaErrorCode::NoFrameFound) return 1;
        // Nothing can follow: this is the stream's last (or only) frame.
        frameDistance =
            uint64_t(predicted) > dataSize ? uint32_t(dataSize - probeOffset) : frameLength;
    }
    return 0;
}

int CMPAFrameHeader::DecodeWord(uint32_t word) {
    if ((word & 0xFFE00000u) != 0xFFE00000u) return 1;
    version = int((word >> 19) & 3);
    if (version == 1) return 3;
    isLsf = version != 3;
    layer = 3 - int((word >> 17) & 3);
    if (layer == 3) return 3;
    const uint32_t bitRateIndex = (word >> 12) & 15;
    if (bitRateIndex == 15) return 3;
    bitRate = kBitRates[isLsf][layer][bitRateIndex] * 1000;
    const uint32_t sampleRateIndex = (word >> 10) & 3;
    if (sampleRateIndex == 3) return 3;
    sampleRate = kSampleRates[version][sampleRateIndex];
    paddingSize = ((word >> 9) & 1) * kPaddingSize[layer];
    // Truncating before the padding is added, as decoders do; Layer I lengths therefore need
    // not be whole multiples of its 4-byte slot.
    frameLength = kLengthCoefficient[isLsf][layer] * bitRate / sampleRate + paddingSize;
    samplesPerFrame = kSamplesPerFrame[isLsf][layer];
    channelMode = int((word >> 6) & 3);
    emphasis = int(word & 3);
    if (emphasis == 2) return 3;
    // Free format: the header names no bit rate, so it gives no length either.
    if (bitRate == 0) {
        frameLength = 0;
        return 2;
    }
    return 0;
}

bool CMPAFrameHeader::MeasureFreeFormat(uint32_t probeOffset, uint32_t word) {
    const uint64_t dataSize = file_->dataEnd() - file_->dataBegin();
    // Version, layer, sample rate and the free bit-rate index: what every frame of the stream
    // repeats. The padding bit may differ from frame to frame.
    constexpr uint32_t kStreamBits = 0xFFFEFC00u;
    const uint64_t last = std::min<uint64_t>(dataSize, uint64_t(probeOffset) + kMaxFreeFrame);
    uint64_t length = 0;
    for (uint64_t at = uint64_t(probeOffset) + kMinFreeFrame; at + 4 <= last; ++at) {
        uint32_t pos = uint32_t(at);
        if ((file_->FetchBigEndian(pos, 4, false) & kStreamBits) == (word & kStreamBits)) {
            length = at - probeOffset;
            break;
        }
    }
    // The last frame of a stream runs to the end of the data.
    if (length == 0 && dataSize - probeOffset <= kMaxFreeFrame &&
        dataSize - probeOffset >= kMinFreeFrame) {
        length = dataSize - probeOffset;
    }
    if (length == 0) return false;
    frameLength = uint32_t(length);
    // The bit rate the length stands for, to the nearest kbit/s, as the list shows it.
    const uint64_t coefficient = kLengthCoefficient[isLsf][layer];
    bitRate = uint32_t(((length - paddingSize) * sampleRate + coefficient * 500) /
                       (coefficient * 1000) * 1000);
    return bitRate > 0;
}

uint32_t CMPAFrameHeader::DurationSeconds(uint32_t frameCount) const {
    if (sampleRate == 0) return 0;
    // 64-bit so that long streams (over about 27 hours) do not wrap to a short duration.
    const uint64_t seconds = uint64_t(frameCount) * samplesPerFrame / sampleRate;
    return seconds > UINT32_MAX ? UINT32_MAX : uint32_t(seconds);
}

uint32_t CMPAFrameHeader::AverageByteRate(uint32_t frameCount, uint32_t byteCount) const {
    const uint32_t seconds = DurationSeconds(frameCount);
    return seconds == 0 ? 0 : byteCount / seconds;
}

}  // namespace vlk
