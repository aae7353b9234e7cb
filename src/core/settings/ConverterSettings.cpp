// SPDX-License-Identifier: GPL-3.0-or-later
// Settings record defaults, file image encoding, check value, sanitising and Settings.dat I/O.
#include "settings/ConverterSettings.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "ByteOrder.h"
#include "base/File.h"
#include "base/ReplaceFile.h"
#include "settings/OptionTable.h"
#include "settings/SettingsLocation.h"

namespace vlk {
namespace {

// Visits every field of the record in file order; Encode and Decode share it so the two can
// never disagree about the layout.
template <class Settings, class Fn>
void VisitFields(Settings& s, Fn&& fn) {
    // The visiting order is the byte layout of Settings.dat: moving, adding or removing a field
    // shifts every byte after it, and each field takes the size of its type.
    fn(s.checkValue);
    fn(s.targetFormat);
    auto& g = s.general;
    fn(g.outputLocation), fn(g.existingFilePolicy), fn(g.afterConversion), fn(g.outputFolder);
    fn(s.wavPcm.channelCount), fn(s.wavPcm.bytesPerSample);
    fn(s.filesAtOnce), fn(s.tagOptions);
    auto& b = s.mp3Blade;
    // Every field in one braced list must have the same type, since the list is deduced from the
    // first pointer; a field of another type needs its own fn call.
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

}  // namespace

// An unset or empty HOME gives "/"; "/home/u" gives "/home/u/", and "/" is kept as it is.
std::string DefaultOutputFolder() {
    const char* home = std::getenv("HOME");
    std::string folder = (home && *home) ? home : "/";
    if (folder.back() != '/') folder += '/';
    return folder;
}

// The buffer is zeroed and at most its size minus one bytes are copied, so the last byte stays a
// terminator and a longer folder is cut.
void SetOutputFolder(GeneralOptions& general, const std::string& folder) {
    std::memset(general.outputFolder, 0, sizeof general.outputFolder);
    std::memcpy(general.outputFolder, folder.data(),
                std::min(folder.size(), sizeof general.outputFolder - 1));
}

// Fields that no option row covers keep the zero of value-initialisation.
ConverterSettings DefaultSettings() {
    ConverterSettings s{};
    for (const auto& row : OptionRows()) ResetToDefault(row, s);
    return s;
}

// The high byte is read as a signed byte: width 2 gives 0 and so 1332, while width 0xFF02 gives -1
// and so 1331.
int32_t ComputeSettingsCheckValue(const ConverterSettings& settings) {
    // Byte 1335 is the high byte of the APE pcm sample width.
    return 1332 + int32_t(int8_t(uint8_t(settings.apeMonkey.pcm.bytesPerSample >> 8)));
}

// Enums are written as 16-bit little-endian values, integers and float bits little-endian, and
// byte arrays as they are; pos grows by each field's size, and bytes past the last field stay
// zero.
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

// Reads the fields back in the same order without checking any value; SanitizeSettings does that
// for a record that is used.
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
    // A loaded folder may fill its whole buffer, so the last byte is forced to a terminator before
    // any string use.
    s.general.outputFolder[sizeof s.general.outputFolder - 1] = '\0';
    for (const auto& row : OptionRows()) {
        // Only rows whose stored value fails the check go back to their default; the others keep
        // what the file held.
        if (!StoredValueValid(row, s)) ResetToDefault(row, s);
    }
}

// An empty path puts Settings.dat in the directory that is current when the store is made; the
// record holds the defaults until LoadSettings succeeds.
SettingsStore::SettingsStore(std::string settingsPath)
    : startDirectory_(CurrentDirectory()),
      settingsPath_(settingsPath.empty() ? startDirectory_ + "/Settings.dat"
                                         : std::move(settingsPath)),
      record_(DefaultSettings()) {}

bool SettingsStore::LoadSettings(bool keepExistingFile) {
    // Without keepExistingFile both files are deleted first, so the load falls back to defaults
    // and an empty vlk.conf.
    if (!keepExistingFile) {
        RemoveFile(settingsPath_);
        RemoveFile(ConfPath());
    }
    warnings_.clear();

    std::array<uint8_t, kSettingsFileSize> image{};
    bool loaded = false;
    const bool present = PathExists(settingsPath_);
    File::OpenError openError = File::OpenError::None;
    if (File file = File::OpenRead(settingsPath_, &openError)) {
        uint8_t extra = 0;
        // The file must hold exactly kSettingsFileSize bytes: a short read or one more byte after
        // them rejects it.
        loaded = file.Read(image.data(), image.size()) == image.size() && file.Read(&extra, 1) == 0;
    }
    if (loaded) {
        ConverterSettings candidate = DecodeSettings(image);
        // A record whose stored check value differs from the one computed from its own bytes is
        // not used.
        loaded = candidate.checkValue == vlk::ComputeSettingsCheckValue(candidate);
        if (loaded) record_ = candidate;
    }
    std::string error;
    if (!conf_.Load(ConfPath(), &error)) warnings_.push_back(error);
    for (const auto& row : OptionRows()) {
        std::string warning;
        // Each vlk.conf row is read only to collect its warning; the values stay in conf_ and are
        // read when needed.
        if (row.store == OptionStore::Conf) ConfValue(row, conf_, &warning);
        if (!warning.empty()) warnings_.push_back(ConfPath() + ": " + warning);
    }
    // The snapshot lets SaveSettings rewrite vlk.conf only when its text has changed since this
    // load.
    savedConf_ = conf_.Text();
    ApplyConfTarget(record_, conf_);
    if (!loaded) {
        // A missing Settings.dat falls back to defaults without a warning; only a file that is
        // there and unusable warns.
        if (present) {
            warnings_.push_back(settingsPath_ +
                                (openError == File::OpenError::NotRegular
                                     ? ": not a regular file; using the defaults"
                                     : ": not a settings file; using the defaults"));
        }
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

bool SettingsStore::SaveSettings(int32_t checkedTarget, std::string* error) {
    // The check value is recomputed before encoding so the file passes the test in LoadSettings; a
    // checkedTarget outside 1 to kLastTargetCode, such as 0, leaves the target as it was.
    record_.checkValue = vlk::ComputeSettingsCheckValue(record_);
    if (InRange(checkedTarget, 1, kLastTargetCode)) record_.targetFormat = checkedTarget;
    const std::string confText = conf_.Text();
    if (!WriteSettingsFiles(record_, conf_, settingsPath_, confText != savedConf_, error)) {
        return false;
    }
    // The snapshot moves only after both writes succeed, so a failed save rewrites vlk.conf on the
    // next try.
    savedConf_ = confText;
    return true;
}

std::string SettingsStore::ConfPath() const {
    return ConfFileBeside(settingsPath_);
}

// Settings.dat holds only codes up to 6: FLAC is stored as 6, Opus as 5 and AAC as 3, and
// vlk.conf's general.target tells them apart again.
int32_t StoredTargetCode(int32_t code) {
    // FLAC is kept as the other lossless, compressed target; Opus as the other Ogg one, AAC as
    // MP3 through LAME.
    switch (code) {
        case kFlacTargetCode:
            return 6;
        case kOpusTargetCode:
            return 5;
        case kAacTargetCode:
            return 3;
        default:
            return code;
    }
}

namespace {

constexpr std::string_view kConfTargetKey = "general.target";

// vlk.conf's name for a target Settings.dat cannot hold; "classic" for the others.
std::string_view ConfTargetName(int32_t code) {
    switch (code) {
        case kFlacTargetCode:
            return "flac";
        case kOpusTargetCode:
            return "opus";
        case kAacTargetCode:
            return "aac";
        default:
            return "classic";
    }
}

}  // namespace

// With general.target "flac" and a stored 6, the target becomes kFlacTargetCode; with "flac" and a
// stored 3 it stays 3, since the stored target changed after FLAC was saved.
void ApplyConfTarget(ConverterSettings& settings, const ConfFile& conf) {
    const std::optional<std::string> name = conf.Get(kConfTargetKey);
    if (!name) return;
    // Only while Settings.dat still names the target it was stored as: an older version that
    // chose another target since then wrote that one, and it wins.
    for (const int32_t code : {kFlacTargetCode, kOpusTargetCode, kAacTargetCode}) {
        if (*name == ConfTargetName(code) && settings.targetFormat == StoredTargetCode(code))
            settings.targetFormat = code;
    }
}

bool WriteSettingsFiles(const ConverterSettings& settings, const ConfFile& conf,
                        const std::string& path, bool withConf, std::string* error) {
    ConverterSettings stored = settings;
    // The record keeps its full target code; only the written copy is mapped down.
    stored.targetFormat = StoredTargetCode(settings.targetFormat);
    const auto image = EncodeSettings(stored);
    if (!MakeFolderFor(path, error)) return false;
    // Settings.dat is written first; when that fails, vlk.conf is left untouched.
    if (!ReplaceFileContents(path, image.data(), image.size(), error)) return false;
    // Keys this run does not know, and comments, stay as the file at the destination has them.
    ConfFile merged;
    const std::string confPath = ConfFileBeside(path);
    const std::string_view targetName = ConfTargetName(settings.targetFormat);
    if (!withConf) {
        // Only the target may still differ from what the file says.
        if (!PathExists(confPath) && targetName == "classic") return true;
        if (!merged.Load(confPath, error)) return false;
        // A file without the key counts as naming "classic", so it matches every target up to 6.
        if (merged.Get(kConfTargetKey).value_or("classic") == targetName) return true;
    } else if (!merged.Load(confPath, error)) {
        return false;
    }
    for (const auto& row : OptionRows()) {
        if (row.store != OptionStore::Conf) continue;
        // Rows the run's conf does not hold leave the destination's line as it is; a missing
        // destination file loads empty and is created.
        if (const auto value = conf.Get(row.key)) merged.Set(row.key, *value);
    }
    // A file that never named a target does not start to for one of the first six.
    if (targetName != "classic" || merged.Get(kConfTargetKey))
        merged.Set(kConfTargetKey, targetName);
    return merged.Save(confPath, error);
}

}  // namespace vlk
