// SPDX-License-Identifier: GPL-3.0-or-later
// Describes a PCM WAV file from its "fmt " chunk, found by the same chunk walk the conversion
// uses, so that a file the list describes is one the conversion finds audio in.
#include <cstring>

#include "RiffWave.h"
#include "inspection/InfoFile.h"
#include "inspection/InfoReaders.h"
#include "inspection/InfoText.h"

namespace vlk {
namespace {

constexpr const char* kNotWave = "Not A Valid Wave File";

}  // namespace

std::string GetWavFileInfo(const std::string& path) {
    const InfoFile file(path);
    if (!file.IsOpen()) return kInfoCannotOpen;
    auto read = [&file](uint64_t offset, uint8_t* buffer, size_t n) {
        const std::vector<uint8_t> bytes = file.ReadAt(offset, n);
        if (bytes.size() != n) return false;
        if (n != 0) std::memcpy(buffer, bytes.data(), n);
        return true;
    };
    // RF64 (a WAV past 4 GiB) has the same chunks. A format without audio after it (no "data"
    // chunk, or one before "fmt ") is no WAV the conversion could read.
    const std::optional<riff::WaveAudio> wav = riff::FindWaveAudio(read, file.Size());
    if (!wav) return kNotWave;
    const uint16_t coding = wav->sampleFormat;
    if (coding != riff::kIntegerPcm && coding != riff::kFloatPcm) {
        // ADPCM, A-law and the like convert through FFmpeg: describe them as it does.
        return DescribeThroughFfmpeg(path).value_or("Not A Valid PCM Wave File");
    }
    const char* kind = coding == riff::kFloatPcm ? "IEEE Float Wave" : "PCM Wave";
    const unsigned bits = wav->bitsPerSample;
    if (wav->channels == 1) return InfoText("%s Mono %uBit %uHz", kind, bits, wav->sampleRate);
    if (wav->channels == 2) return InfoText("%s Stereo %uBit %uHz", kind, bits, wav->sampleRate);
    if (wav->channels > 2 && wav->channels <= 8) {
        return InfoText("%s %uCh %uBit %uHz", kind, unsigned(wav->channels), bits, wav->sampleRate);
    }
    return DescribeThroughFfmpeg(path).value_or("Unrecognized Wave Format");
}

}  // namespace vlk
