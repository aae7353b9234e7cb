// Settings record defaults, file image encoding, check value, sanitising and Settings.dat I/O.
#include "settings/ConverterSettings.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "ByteOrder.h"
#include "base/File.h"

namespace vlk {
namespace {

// Visits every field of the record in file order; Encode and Decode share it so the two can
// never disagree about the layout.
template <class Settings, class Fn>
void VisitFields(Settings& s, Fn&& fn) {
    fn(s.checkValue);
    fn(s.targetFormat);
    auto& g = s.general;
    fn(g.outputLocation), fn(g.existingFilePolicy), fn(g.afterConversion), fn(g.outputFolder);
    fn(s.wavPcm.channelCount), fn(s.wavPcm.bytesPerSample);
    fn(s.filesAtOnce), fn(s.tagOptions);
    auto& b = s.mp3Blade;
    for (auto* f : {&b.copyrightBit, &b.crcBit, &b.originalBit, &b.privateBit, &b.bitrateIndex,
                    &b.sampleRateIndex, &b.bitrate, &b.sampleRate, &b.channelMode})
        fn(*f);
    auto& l = s.mp3Lame;
    for (auto* f :
         {&l.bitReservoir,       &l.copyrightBit,       &l.crcBit,          &l.originalBit,
          &l.privateBit,         &l.xingVbrHeader,      &l.abrBitrateIndex, &l.cbrBitrateIndex,
          &l.vbrMaxBitrateIndex, &l.vbrMinBitrateIndex, &l.vbrMethodIndex,  &l.presetIndex,
          &l.resampleRateIndex,  &l.abrBitrate,         &l.cbrBitrate,      &l.vbrMaxBitrate,
          &l.vbrMinBitrate,      &l.vbrMethod,          &l.preset,          &l.resampleRate,
          &l.bitrateMode,        &l.channelMode,        &l.sampleRateMode,  &l.mpegVersion,
          &l.vbrQuality})
        fn(*f);
    auto& o = s.mp3GoGo;
    for (auto* f : {&o.use3DNow,
                    &o.useAltivec,
                    &o.useCMov,
                    &o.useE3DNow,
                    &o.useEMMX,
                    &o.useKNI,
                    &o.lowpassFilter,
                    &o.useMMX,
                    &o.psychoacoustics,
                    &o.useSSE2,
                    &o.bitrateIndex,
                    &o.vbrMaxBitrateIndex,
                    &o.vbrMinBitrateIndex,
                    &o.emphasisIndex,
                    &o.resampleRateIndex,
                    &o.bitrate,
                    &o.vbrMaxBitrate,
                    &o.vbrMinBitrate,
                    &o.emphasis,
                    &o.resampleRate,
                    &o.bitrateMode,
                    &o.channelMode,
                    &o.sampleRateMode,
                    &o.tagKind,
                    &o.quality})
        fn(*f);
    auto& v = s.oggVorbis;
    fn(v.bitrateMode), fn(v.sampleRateMode), fn(v.channelCount), fn(v.qualityPosition);
    fn(v.quality);
    for (auto* f : {&v.abrBitrateIndex, &v.trueVbrBitrateIndex, &v.resampleRateIndex, &v.abrBitrate,
                    &v.trueVbrBitrate, &v.resampleRate})
        fn(*f);
    auto& a = s.apeMonkey;
    fn(a.compressionIndex), fn(a.compressionLevel);
    fn(a.pcm.channelCount), fn(a.pcm.bytesPerSample);
}

template <class T>
bool InRange(T value, T low, T high) {
    return value >= low && value <= high;
}

// An index field and its value field are reset together when the index leaves its list or the
// value is not the entry at the index: the engines read the value, and a valid index says
// nothing about it (resampling to 1 Hz came from such a pair).
template <class List, class V>
void FixListPair(int32_t& index, V& value, const List& list, int32_t defaultIndex) {
    if (index < 0 || size_t(index) >= list.size() || value != list[size_t(index)]) {
        index = defaultIndex;
        value = list[size_t(defaultIndex)];
    }
}

template <class T>
void FixCode(T& field, std::initializer_list<T> allowed, T fallback) {
    if (std::find(allowed.begin(), allowed.end(), field) == allowed.end()) field = fallback;
}

void FixFlag(int32_t& flag, int32_t fallback) {
    FixCode(flag, {0, 1}, fallback);
}

void FixPcm(WavPcmSettings& pcm) {
    FixCode<uint16_t>(pcm.channelCount, {1, 2}, 2);
    FixCode<uint16_t>(pcm.bytesPerSample, {1, 2}, 2);
}

}  // namespace

std::string DefaultOutputFolder() {
    const char* home = std::getenv("HOME");
    std::string folder = (home && *home) ? home : "/";
    if (folder.back() != '/') folder += '/';
    return folder;
}

void SetOutputFolder(GeneralOptions& general, const std::string& folder) {
    std::memset(general.outputFolder, 0, sizeof general.outputFolder);
    std::memcpy(general.outputFolder, folder.data(),
                std::min(folder.size(), sizeof general.outputFolder - 1));
}

ConverterSettings DefaultSettings() {
    ConverterSettings s{};
    s.targetFormat = 1;
    s.general = {
        OutputLocation::BesideSource, ExistingFilePolicy::Rename, AfterConversion::KeepSource, {}};
    SetOutputFolder(s.general, DefaultOutputFolder());
    s.wavPcm = {2, 2};
    s.mp3Blade = {1, 1, 1, 1, 13, 1, 320, 44100, 2};
    s.mp3Lame = {1,   1,   1,   1,   1, 1, 11,    11, 16, 11, 1, 1, 7,
                 128, 128, 320, 128, 0, 0, 44100, 1,  2,  1,  2, 0};
    s.mp3GoGo = {0, 1, 1,   1,   1,   1, 1,     0, 1, 1, 11, 16, 11,
                 1, 1, 128, 320, 128, 1, 44100, 1, 2, 1, 2,  0};
    s.oggVorbis = {1, 1, 2, 5, lists::kOggQualities[5], 5, 5, 5, 128, 128, 44100};
    s.apeMonkey = {1, 2000, {2, 2}};
    return s;
}

int32_t ComputeSettingsCheckValue(const ConverterSettings& settings) {
    // Byte 1335 is the high byte of the APE pcm sample width.
    return 1332 + int32_t(int8_t(uint8_t(settings.apeMonkey.pcm.bytesPerSample >> 8)));
}

std::array<uint8_t, kSettingsFileSize> EncodeSettings(const ConverterSettings& settings) {
    std::array<uint8_t, kSettingsFileSize> image{};
    size_t pos = 0;
    VisitFields(settings, [&](const auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_enum_v<T>) {
            StoreLe16(&image[pos], uint16_t(field));
        } else if constexpr (std::is_same_v<T, uint8_t>) {
            image[pos] = field;
        } else if constexpr (std::is_same_v<T, uint16_t>) {
            StoreLe16(&image[pos], field);
        } else if constexpr (std::is_same_v<T, int32_t>) {
            StoreLe32(&image[pos], uint32_t(field));
        } else if constexpr (std::is_same_v<T, float>) {
            StoreLe32(&image[pos], std::bit_cast<uint32_t>(field));
        } else {
            std::memcpy(&image[pos], field, sizeof field);
        }
        pos += sizeof field;
    });
    return image;
}

ConverterSettings DecodeSettings(const std::array<uint8_t, kSettingsFileSize>& image) {
    ConverterSettings settings{};
    ByteCursor in(image);
    VisitFields(settings, [&](auto& field) {
        using T = std::remove_cvref_t<decltype(field)>;
        if constexpr (std::is_enum_v<T>) {
            static_assert(sizeof(T) == 2);
            field = T(in.Le16());
        } else if constexpr (std::is_same_v<T, uint8_t>) {
            in.Bytes(&field, 1);
        } else if constexpr (std::is_same_v<T, uint16_t>) {
            field = in.Le16();
        } else if constexpr (std::is_same_v<T, int32_t>) {
            field = int32_t(in.Le32());
        } else if constexpr (std::is_same_v<T, float>) {
            field = std::bit_cast<float>(in.Le32());
        } else {
            in.Bytes(field, sizeof field);
        }
    });
    return settings;
}

void SanitizeSettings(ConverterSettings& s) {
    using namespace lists;
    const ConverterSettings d = DefaultSettings();
    if (!InRange(s.targetFormat, 1, kTargetCodeCount)) s.targetFormat = d.targetFormat;
    if (s.filesAtOnce > kMaxFilesAtOnce) s.filesAtOnce = 0;
    auto& g = s.general;
    FixCode(g.outputLocation, {OutputLocation::BesideSource, OutputLocation::OutputFolder},
            d.general.outputLocation);
    FixCode(g.existingFilePolicy,
            {ExistingFilePolicy::Overwrite, ExistingFilePolicy::Rename, ExistingFilePolicy::Skip},
            d.general.existingFilePolicy);
    FixCode(g.afterConversion, {AfterConversion::KeepSource, AfterConversion::DeleteSource},
            d.general.afterConversion);
    g.outputFolder[sizeof g.outputFolder - 1] = '\0';
    FixPcm(s.wavPcm);

    auto& b = s.mp3Blade;
    for (auto* f : {&b.copyrightBit, &b.crcBit, &b.originalBit, &b.privateBit}) FixFlag(*f, 1);
    FixListPair(b.bitrateIndex, b.bitrate, kBladeBitrates, d.mp3Blade.bitrateIndex);
    FixListPair(b.sampleRateIndex, b.sampleRate, kBladeGoGoSampleRates, d.mp3Blade.sampleRateIndex);
    FixCode(b.channelMode, {1, 2, 3}, 2);

    auto& l = s.mp3Lame;
    for (auto* f : {&l.bitReservoir, &l.copyrightBit, &l.crcBit, &l.originalBit, &l.privateBit,
                    &l.xingVbrHeader})
        FixFlag(*f, 1);
    const auto& dl = d.mp3Lame;
    FixListPair(l.abrBitrateIndex, l.abrBitrate, kMp3Bitrates, dl.abrBitrateIndex);
    FixListPair(l.cbrBitrateIndex, l.cbrBitrate, kMp3Bitrates, dl.cbrBitrateIndex);
    FixListPair(l.vbrMaxBitrateIndex, l.vbrMaxBitrate, kMp3Bitrates, dl.vbrMaxBitrateIndex);
    FixListPair(l.vbrMinBitrateIndex, l.vbrMinBitrate, kMp3Bitrates, dl.vbrMinBitrateIndex);
    FixListPair(l.vbrMethodIndex, l.vbrMethod, kLameVbrMethods, dl.vbrMethodIndex);
    FixListPair(l.presetIndex, l.preset, kLamePresets, dl.presetIndex);
    FixListPair(l.resampleRateIndex, l.resampleRate, kLameResampleRates, dl.resampleRateIndex);
    FixCode(l.bitrateMode, {1, 2, 3}, 1);
    FixCode(l.channelMode, {1, 2, 3}, 2);
    FixCode(l.sampleRateMode, {1, 2}, 1);
    FixCode(l.mpegVersion, {1, 2}, 2);
    if (!InRange(l.vbrQuality, 0, 9)) l.vbrQuality = 0;

    auto& o = s.mp3GoGo;
    const auto& dg = d.mp3GoGo;
    for (auto* f : {&o.useAltivec, &o.useCMov, &o.useE3DNow, &o.useEMMX, &o.useKNI,
                    &o.lowpassFilter, &o.psychoacoustics, &o.useSSE2})
        FixFlag(*f, 1);
    FixFlag(o.use3DNow, 0);
    FixFlag(o.useMMX, 0);
    FixListPair(o.bitrateIndex, o.bitrate, kMp3Bitrates, dg.bitrateIndex);
    FixListPair(o.vbrMaxBitrateIndex, o.vbrMaxBitrate, kMp3Bitrates, dg.vbrMaxBitrateIndex);
    FixListPair(o.vbrMinBitrateIndex, o.vbrMinBitrate, kMp3Bitrates, dg.vbrMinBitrateIndex);
    FixListPair(o.emphasisIndex, o.emphasis, kGoGoEmphasis, dg.emphasisIndex);
    FixListPair(o.resampleRateIndex, o.resampleRate, kBladeGoGoSampleRates, dg.resampleRateIndex);
    FixCode(o.bitrateMode, {1, 2, 3}, 1);
    FixCode(o.channelMode, {1, 2, 3}, 2);
    FixCode(o.sampleRateMode, {1, 2}, 1);
    FixCode(o.tagKind, {1, 2}, 2);
    if (!InRange(o.quality, 0, 9)) o.quality = 0;

    auto& v = s.oggVorbis;
    const auto& dv = d.oggVorbis;
    FixCode(v.bitrateMode, {1, 2, 3}, 1);
    FixCode(v.sampleRateMode, {1, 2}, 1);
    FixCode(v.channelCount, {1, 2}, 2);
    // The slider stops at 9 although the quality list goes on to 0.0.
    if (!InRange(v.qualityPosition, 0, 9) ||
        v.quality != kOggQualities[size_t(v.qualityPosition)]) {
        v.qualityPosition = dv.qualityPosition;
        v.quality = dv.quality;
    }
    FixListPair(v.abrBitrateIndex, v.abrBitrate, kOggBitrates, dv.abrBitrateIndex);
    FixListPair(v.trueVbrBitrateIndex, v.trueVbrBitrate, kOggBitrates, dv.trueVbrBitrateIndex);
    FixListPair(v.resampleRateIndex, v.resampleRate, kOggResampleRates, dv.resampleRateIndex);

    auto& a = s.apeMonkey;
    FixListPair(a.compressionIndex, a.compressionLevel, kApeLevels, d.apeMonkey.compressionIndex);
    FixPcm(a.pcm);
}

SettingsStore::SettingsStore(std::string settingsPath)
    : startDirectory_(CurrentDirectory()),
      settingsPath_(settingsPath.empty() ? startDirectory_ + "/Settings.dat"
                                         : std::move(settingsPath)),
      record_(DefaultSettings()) {}

bool SettingsStore::LoadSettings(bool keepExistingFile) {
    if (!keepExistingFile) RemoveFile(settingsPath_);

    std::array<uint8_t, kSettingsFileSize> image{};
    bool loaded = false;
    if (File file = File::OpenRead(settingsPath_)) {
        loaded = file.Read(image.data(), image.size()) == image.size();
    }
    if (loaded) {
        ConverterSettings candidate = DecodeSettings(image);
        loaded = candidate.checkValue == vlk::ComputeSettingsCheckValue(candidate);
        if (loaded) record_ = candidate;
    }
    if (!loaded) {
        // The check value and the two bytes older versions leave unused keep what they held.
        ConverterSettings defaults = DefaultSettings();
        defaults.checkValue = record_.checkValue;
        defaults.filesAtOnce = record_.filesAtOnce;
        defaults.tagOptions = record_.tagOptions;
        record_ = defaults;
        return false;
    }
    // A saved output folder that is missing now is kept: writing elsewhere without being asked
    // would scatter outputs, and each conversion into it fails with a reason instead.
    SanitizeSettings(record_);
    return true;
}

void SettingsStore::SaveSettings(int32_t checkedTarget) {
    record_.checkValue = vlk::ComputeSettingsCheckValue(record_);
    if (InRange(checkedTarget, 1, kTargetCodeCount)) record_.targetFormat = checkedTarget;
    const auto image = EncodeSettings(record_);
    if (File file = File::Create(settingsPath_)) {
        file.Write(image.data(), image.size());
    }
}

}  // namespace vlk
