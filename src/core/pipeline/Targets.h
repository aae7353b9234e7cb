// SPDX-License-Identifier: GPL-3.0-or-later
// The target formats: one row per format a run can produce, and everything that depends on it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engines/ConversionTask.h"
#include "settings/ConfFile.h"
#include "settings/ConverterSettings.h"
#include "settings/OptionTable.h"
#include "tags/TagFormat.h"

namespace vlk {

struct Target {
    int32_t code;                // the settings file's target code
    std::string_view cliName;    // vlkconvert --target value
    std::string_view label;      // the main window's radio button
    std::string_view extension;  // with the leading dot
    std::string_view engineId;   // encoder of the final step
    // The final step's settings, copied from the record and vlk.conf.
    EngineSettings (*finalSettings)(const ConverterSettings&, const ConfFile&);
    // The layout the PCM step makes before an encoder that is not the PCM step itself; a field
    // may be kSameAsSource.
    WavPcmSettings (*pcmLayout)(const ConverterSettings&, const ConfFile&);
    tags::TagFormat tagFormat;  // what the output's tags are written as
    bool lossless;              // the output holds the samples it was given, bit for bit
};

namespace detail {
constexpr WavPcmSettings Stereo16(const ConverterSettings&, const ConfFile&) {
    return {2, 2};
}
WavPcmSettings WavLayout(const ConverterSettings& s, const ConfFile& conf);
WavPcmSettings ApeLayout(const ConverterSettings& s, const ConfFile& conf);
WavPcmSettings FlacLayout(const ConverterSettings& s, const ConfFile& conf);
// 16-bit stereo, or mono for a mono source when the section's source_channels row says so.
WavPcmSettings LossyLayout(std::string_view section, const ConfFile& conf);
}  // namespace detail

// In code order: the code of row i is i + 1.
inline constexpr std::array<Target, 9> kTargets{{
    {1, "wav", "Wav", ".wav", engine_ids::kEncWavPcm,
     [](const ConverterSettings& s, const ConfFile& c) -> EngineSettings {
         return detail::WavLayout(s, c);
     },
     detail::Stereo16, tags::TagFormat::Wav, true},
    {2, "gogo", "Mp3 (GoGo)", ".mp3", engine_ids::kEncMp3GoGo,
     [](const ConverterSettings& s, const ConfFile&) -> EngineSettings { return s.mp3GoGo; },
     [](const ConverterSettings&, const ConfFile& c) { return detail::LossyLayout("gogo", c); },
     tags::TagFormat::Mpeg, false},
    {3, "lame", "Mp3 (Lame)", ".mp3", engine_ids::kEncMp3Lame,
     [](const ConverterSettings& s, const ConfFile&) -> EngineSettings { return s.mp3Lame; },
     [](const ConverterSettings&, const ConfFile& c) { return detail::LossyLayout("lame", c); },
     tags::TagFormat::Mpeg, false},
    {4, "blade", "Mp3 (Blade)", ".mp3", engine_ids::kEncMp3Blade,
     [](const ConverterSettings& s, const ConfFile&) -> EngineSettings { return s.mp3Blade; },
     [](const ConverterSettings&, const ConfFile& c) { return detail::LossyLayout("blade", c); },
     tags::TagFormat::Mpeg, false},
    {5, "ogg", "Ogg", ".ogg", engine_ids::kEncOggVorbis,
     [](const ConverterSettings& s, const ConfFile&) -> EngineSettings { return s.oggVorbis; },
     [](const ConverterSettings&, const ConfFile& c) { return detail::LossyLayout("ogg", c); },
     tags::TagFormat::OggVorbis, false},
    {6, "ape", "Ape", ".ape", engine_ids::kEncApeMonkey,
     [](const ConverterSettings& s, const ConfFile& c) -> EngineSettings {
         ApeMonkeySettings ape = s.apeMonkey;
         ape.pcm = detail::ApeLayout(s, c);
         return ape;
     },
     detail::ApeLayout, tags::TagFormat::Ape, true},
    {kFlacTargetCode, "flac", "Flac", ".flac", engine_ids::kEncFlac,
     [](const ConverterSettings&, const ConfFile& c) -> EngineSettings {
         return FlacSettingsFrom(c);
     },
     detail::FlacLayout, tags::TagFormat::Flac, true},
    {kOpusTargetCode, "opus", "Opus", ".opus", engine_ids::kEncOpus,
     [](const ConverterSettings&, const ConfFile& c) -> EngineSettings {
         return OpusSettingsFrom(c);
     },
     [](const ConverterSettings&, const ConfFile& c) { return OpusSettingsFrom(c).pcm; },
     tags::TagFormat::Opus, false},
    {kAacTargetCode, "aac", "M4a (AAC)", ".m4a", engine_ids::kEncAac,
     [](const ConverterSettings&, const ConfFile& c) -> EngineSettings {
         return AacSettingsFrom(c);
     },
     [](const ConverterSettings&, const ConfFile& c) { return AacSettingsFrom(c).pcm; },
     tags::TagFormat::Mp4, false},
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
// "wav|gogo|lame|blade|ogg|ape|flac|opus|aac", for usage texts.
std::string CliNameList();

}  // namespace vlk
