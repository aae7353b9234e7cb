// The canonical 44-byte PCM WAV header, reading it from any PCM WAV file, and writing it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/File.h"

namespace vlk {

struct WavHeader {
    char riffId[4];
    uint32_t riffSize;
    char waveId[4];
    char fmtId[4];
    uint32_t fmtSize;
    uint16_t formatTag;
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t byteRate;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    char dataId[4];
    uint32_t dataSize;
};

constexpr size_t kWavHeaderSize = 44;

// Reads the PCM format and finds the audio of a RIFF/WAVE file, walking past any chunk other than
// "fmt " and "data" (each padded to an even size). Returns the offset of the first PCM byte and
// leaves the file there; returns 0 with the position restored and header untouched when the file
// is not integer PCM (format tag 1) or lacks either chunk.
uint32_t ReadWavHeader(File& file, WavHeader& header);

// The number of audio bytes after dataOffset: the data chunk's size when it is above 0 and fits
// in the file, else everything up to the end of the file.
uint64_t WavPcmLength(const WavHeader& header, uint32_t dataOffset, uint64_t fileSize);

// A header for PCM of the given layout, filled by the engines' rule (fmtSize 16, tag 1, block
// align and byte rate derived, riffSize = dataSize + 36). Sizes beyond 32 bits are clamped.
WavHeader MakeWavHeader(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample,
                        uint64_t dataSize);
std::array<uint8_t, kWavHeaderSize> EncodeWavHeader(const WavHeader& header);
bool WriteWavHeader(File& file, const WavHeader& header);

}  // namespace vlk
