// SPDX-License-Identifier: GPL-3.0-or-later
// The canonical 44-byte PCM WAV header, the RF64 header of files past 4 GiB, and finding the
// audio of a PCM WAV source.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RiffWave.h"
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
// RF64: the 44 bytes plus a ds64 chunk holding the 64-bit sizes.
constexpr size_t kRf64HeaderSize = 80;

// The format and audio of a WAV source: see riff::FindWaveAudio for the walk and the length rule.
using WavAudio = riff::WaveAudio;

// Finds the audio of an integer PCM (format tag 1, or extensible with that sub-format) RIFF or
// RF64 WAVE file and leaves the file at
// its first byte. Returns nothing, with the position restored, for any other file. From a pipe,
// the length may be riff::kLengthToEnd: the audio runs to the end of the stream.
std::optional<WavAudio> ReadWavAudio(File& file);
// The same for every PCM WAV the PCM step converts: integer or float samples, plain or extensible.
std::optional<WavAudio> ReadAnyPcmWavAudio(File& file);
// Whether the PCM step converts audio of this layout: integer samples of 1 to 4 whole bytes or
// float samples of 4 or 8, frames exactly as wide as their samples, 1 to 8 channels.
bool PcmStepTakesLayout(const WavAudio& wav);
// The format and audio of the WAVE file at path, however its samples are coded (ADPCM, A-law,
// 12-bit, 10 channels ...); nothing when it is no WAVE file with its format and audio where they
// belong.
std::optional<WavAudio> ReadWaveFormat(const std::string& path);

// A header for PCM of the given layout, filled by the engines' rule (fmtSize 16, tag 1, block
// align and byte rate derived, riffSize = dataSize + 36). A size that does not fit in 32 bits
// sets both sizes to riff::kSizeUnknown, which our readers take as "to the end of the file": the
// decoders learn their length only after the audio is written behind a 44-byte header.
WavHeader MakeWavHeader(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample,
                        uint64_t dataSize);
std::array<uint8_t, kWavHeaderSize> EncodeWavHeader(const WavHeader& header);

// Whether integer PCM of this layout is written as WAVE_FORMAT_EXTENSIBLE (with its speakers):
// above two channels or 16 bits, where readers would otherwise have to guess.
bool NeedsExtensibleFormat(uint16_t channels, uint16_t bitsPerSample);
// The header of integer PCM output: RIFF when the sizes fit in 32 bits, else RF64 with a ds64
// chunk; without a size (a stream), both 32-bit sizes say "to the end". Its length depends on the
// layout and on RF64 only: 44 or 68 bytes plain, 36 more as RF64.
std::vector<uint8_t> EncodePcmWavHeader(uint16_t channels, uint32_t sampleRate,
                                        uint16_t bitsPerSample, std::optional<uint64_t> dataSize);
// The header of a file whose data size is known before its audio is written.
std::vector<uint8_t> EncodeSizedWavHeader(uint16_t channels, uint32_t sampleRate,
                                          uint16_t bitsPerSample, uint64_t dataSize);

}  // namespace vlk
