// The target formats: one row per format a run can produce, and everything that depends on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engines/ConversionTask.h"
#include "settings/ConverterSettings.h"
#include "tags/TagFormat.h"

namespace vlk {

struct Target {
    int32_t code;                // the settings file's target code
    std::string_view cliName;    // vlkconvert --target value
    std::string_view label;      // the main window's radio button
    std::string_view extension;  // with the leading dot
    std::string_view engineId;   // encoder of the final step
    // The final step's settings, copied from the record.
    EngineSettings (*finalSettings)(const ConverterSettings&);
    // The layout the PCM step makes before an encoder that is not the PCM step itself.
    WavPcmSettings (*pcmLayout)(const ConverterSettings&);
    tags::TagFormat tagFormat;  // what the output's tags are written as
    bool lossless;              // the output holds the samples it was given, bit for bit
};

namespace detail {
constexpr WavPcmSettings Stereo16(const ConverterSettings&) {
    return {2, 2};
}
}  // namespace detail

// In code order: the code of row i is i + 1.
inline constexpr std::array<Target, 6> kTargets{{
    {1, "wav", "Wav", ".wav", engine_ids::kEncWavPcm,
     [](const ConverterSettings& s) -> EngineSettings { return s.wavPcm; }, detail::Stereo16,
     tags::TagFormat::Wav, true},
    {2, "gogo", "Mp3 (GoGo)", ".mp3", engine_ids::kEncMp3GoGo,
     [](const ConverterSettings& s) -> EngineSettings { return s.mp3GoGo; }, detail::Stereo16,
     tags::TagFormat::Mpeg, false},
    {3, "lame", "Mp3 (Lame)", ".mp3", engine_ids::kEncMp3Lame,
     [](const ConverterSettings& s) -> EngineSettings { return s.mp3Lame; }, detail::Stereo16,
     tags::TagFormat::Mpeg, false},
    {4, "blade", "Mp3 (Blade)", ".mp3", engine_ids::kEncMp3Blade,
     [](const ConverterSettings& s) -> EngineSettings { return s.mp3Blade; }, detail::Stereo16,
     tags::TagFormat::Mpeg, false},
    {5, "ogg", "Ogg", ".ogg", engine_ids::kEncOggVorbis,
     [](const ConverterSettings& s) -> EngineSettings { return s.oggVorbis; }, detail::Stereo16,
     tags::TagFormat::OggVorbis, false},
    {6, "ape", "Ape", ".ape", engine_ids::kEncApeMonkey,
     [](const ConverterSettings& s) -> EngineSettings { return s.apeMonkey; },
     [](const ConverterSettings& s) { return s.apeMonkey.pcm; }, tags::TagFormat::Ape, true},
}};
inline constexpr size_t kTargetCount = kTargets.size();

constexpr bool IsTargetCode(int32_t code) {
    return code >= 1 && size_t(code) <= kTargetCount;
}
// The row of a valid code.
constexpr size_t TargetIndex(int32_t code) {
    return size_t(code - 1);
}

const Target* TargetByCode(int32_t code);
const Target* TargetByEngine(std::string_view engineId);
const Target* TargetByCliName(std::string_view name);
// "wav|gogo|lame|blade|ogg|ape", for usage texts.
std::string CliNameList();

}  // namespace vlk
