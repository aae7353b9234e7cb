// SPDX-License-Identifier: GPL-3.0-or-later
// The 1336-byte settings record (the exact image of Settings.dat), its lists, defaults and file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/ConfFile.h"

namespace vlk {

// The general policies, with the values the settings file stores.
enum class OutputLocation : uint16_t { BesideSource = 1, OutputFolder = 2 };
enum class ExistingFilePolicy : uint16_t { Overwrite = 1, Rename = 2, Skip = 3 };
enum class AfterConversion : uint16_t { KeepSource = 1, DeleteSource = 2 };

// Settings.dat's target codes run from 1 to this count. Targets added since have codes after
// them; the record holds such a code only in memory: the file gets the nearest of the first six
// (StoredTargetCode), and vlk.conf names the target itself (general.target).
inline constexpr int32_t kTargetCodeCount = 6;
inline constexpr int32_t kFlacTargetCode = 7;
inline constexpr int32_t kOpusTargetCode = 8;
inline constexpr int32_t kAacTargetCode = 9;
inline constexpr int32_t kLastTargetCode = kAacTargetCode;
// The code Settings.dat stores for a target: its own for the first six, else the older target
// closest to it, so that an older version reading the file finds a target it knows.
int32_t StoredTargetCode(int32_t code);
inline constexpr int kMaxFilesAtOnce = 64;

struct GeneralOptions {
    OutputLocation outputLocation;
    ExistingFilePolicy existingFilePolicy;
    AfterConversion afterConversion;
    char outputFolder[1024];  // NUL-terminated, ends with '/' when chosen in the dialog
};

struct WavPcmSettings {
    uint16_t channelCount;    // 1 mono, 2 stereo
    uint16_t bytesPerSample;  // 1 or 2

    friend bool operator==(const WavPcmSettings&, const WavPcmSettings&) = default;
};

struct Mp3BladeSettings {
    int32_t copyrightBit;
    int32_t crcBit;
    int32_t originalBit;
    int32_t privateBit;
    int32_t bitrateIndex;
    int32_t sampleRateIndex;
    int32_t bitrate;
    int32_t sampleRate;
    int32_t channelMode;  // 1 mono, 2 stereo, 3 dual channel

    friend bool operator==(const Mp3BladeSettings&, const Mp3BladeSettings&) = default;
};

struct Mp3LameSettings {
    int32_t bitReservoir;
    int32_t copyrightBit;
    int32_t crcBit;
    int32_t originalBit;
    int32_t privateBit;
    int32_t xingVbrHeader;
    int32_t abrBitrateIndex;
    int32_t cbrBitrateIndex;
    int32_t vbrMaxBitrateIndex;
    int32_t vbrMinBitrateIndex;
    int32_t vbrMethodIndex;
    int32_t presetIndex;
    int32_t resampleRateIndex;
    int32_t abrBitrate;
    int32_t cbrBitrate;
    int32_t vbrMaxBitrate;
    int32_t vbrMinBitrate;
    int32_t vbrMethod;
    int32_t preset;
    int32_t resampleRate;
    int32_t bitrateMode;     // 1 CBR, 2 ABR, 3 VBR
    int32_t channelMode;     // 1 mono, 2 stereo, 3 joint stereo
    int32_t sampleRateMode;  // 1 keep, 2 resample
    int32_t mpegVersion;     // 1 MPEG-1, 2 MPEG-2
    int32_t vbrQuality;      // 0..9

    friend bool operator==(const Mp3LameSettings&, const Mp3LameSettings&) = default;
};

struct Mp3GoGoSettings {
    int32_t use3DNow;
    int32_t useAltivec;
    int32_t useCMov;
    int32_t useE3DNow;
    int32_t useEMMX;
    int32_t useKNI;
    int32_t lowpassFilter;
    int32_t useMMX;
    int32_t psychoacoustics;
    int32_t useSSE2;
    int32_t bitrateIndex;
    int32_t vbrMaxBitrateIndex;
    int32_t vbrMinBitrateIndex;
    int32_t emphasisIndex;
    int32_t resampleRateIndex;
    int32_t bitrate;
    int32_t vbrMaxBitrate;
    int32_t vbrMinBitrate;
    int32_t emphasis;
    int32_t resampleRate;
    int32_t bitrateMode;
    int32_t channelMode;
    int32_t sampleRateMode;
    int32_t tagKind;  // 1 LAME tag, 2 VBR tag
    int32_t quality;  // 0..9

    friend bool operator==(const Mp3GoGoSettings&, const Mp3GoGoSettings&) = default;
};

struct OggVorbisSettings {
    int32_t bitrateMode;  // 1 quality VBR, 2 ABR, 3 true VBR
    int32_t sampleRateMode;
    int32_t channelCount;
    int32_t qualityPosition;
    float quality;
    int32_t abrBitrateIndex;
    int32_t trueVbrBitrateIndex;
    int32_t resampleRateIndex;
    int32_t abrBitrate;
    int32_t trueVbrBitrate;
    int32_t resampleRate;

    friend bool operator==(const OggVorbisSettings&, const OggVorbisSettings&) = default;
};

struct ApeMonkeySettings {
    int32_t compressionIndex;
    int32_t compressionLevel;
    WavPcmSettings pcm;

    friend bool operator==(const ApeMonkeySettings&, const ApeMonkeySettings&) = default;
};

// tagOptions: outputs get no tags from their sources.
inline constexpr uint8_t kTagOptionNoTags = 0x01;

// The FLAC encoder's settings (kept in vlk.conf). pcm may hold kSameAsSource.
struct FlacSettings {
    int32_t level = 5;  // 0 (fast) to 8 (small)
    bool verify = false;
    WavPcmSettings pcm{0, 0};

    friend bool operator==(const FlacSettings&, const FlacSettings&) = default;
};

// The Opus encoder's settings (kept in vlk.conf). The audio reaches it at 48 kHz.
struct OpusSettings {
    enum class Mode : int32_t { Vbr, ConstrainedVbr, Cbr };
    int32_t bitrate = 128;  // kbit/s for the whole stream, 6 to 510
    Mode mode = Mode::Vbr;
    int32_t complexity = 10;  // 0 to 10
    bool voip = false;        // tuned for speech instead of music
    WavPcmSettings pcm{0, 0};

    friend bool operator==(const OpusSettings&, const OpusSettings&) = default;
};

// The AAC-LC encoder's settings (kept in vlk.conf).
struct AacSettings {
    int32_t bitrate = 192;  // kbit/s, 32 to 320
    WavPcmSettings pcm{0, 0};

    friend bool operator==(const AacSettings&, const AacSettings&) = default;
};

struct ConverterSettings {
    int32_t checkValue;
    int32_t targetFormat;  // target code, 1..kTargetCodeCount
    GeneralOptions general;
    WavPcmSettings wavPcm;
    // The two bytes after the WAV layout are unused by older versions, which write them as zero;
    // zero keeps each one's default, so such a file reads the same.
    uint8_t filesAtOnce;  // files converted at once: 0 one per core, 1..kMaxFilesAtOnce that many
    uint8_t tagOptions;   // kTagOption* bits; 0 copies tags into every output
    Mp3BladeSettings mp3Blade;
    Mp3LameSettings mp3Lame;
    Mp3GoGoSettings mp3GoGo;
    OggVorbisSettings oggVorbis;
    ApeMonkeySettings apeMonkey;
};

// The record is also the file image: every offset is fixed.
static_assert(sizeof(GeneralOptions) == 1030);
static_assert(sizeof(Mp3BladeSettings) == 36 && sizeof(Mp3LameSettings) == 100);
static_assert(sizeof(Mp3GoGoSettings) == 100 && sizeof(OggVorbisSettings) == 44);
static_assert(sizeof(ApeMonkeySettings) == 12);
static_assert(offsetof(ConverterSettings, checkValue) == 0);
static_assert(offsetof(ConverterSettings, targetFormat) == 4);
static_assert(offsetof(ConverterSettings, general) == 8);
static_assert(offsetof(ConverterSettings, general.outputFolder) == 14);
static_assert(offsetof(ConverterSettings, wavPcm) == 1038);
static_assert(offsetof(ConverterSettings, filesAtOnce) == 1042);
static_assert(offsetof(ConverterSettings, tagOptions) == 1043);
static_assert(offsetof(ConverterSettings, mp3Blade) == 1044);
static_assert(offsetof(ConverterSettings, mp3Blade.channelMode) == 1076);
static_assert(offsetof(ConverterSettings, mp3Lame) == 1080);
static_assert(offsetof(ConverterSettings, mp3Lame.vbrQuality) == 1176);
static_assert(offsetof(ConverterSettings, mp3GoGo) == 1180);
static_assert(offsetof(ConverterSettings, mp3GoGo.quality) == 1276);
static_assert(offsetof(ConverterSettings, oggVorbis) == 1280);
static_assert(offsetof(ConverterSettings, oggVorbis.quality) == 1296);
static_assert(offsetof(ConverterSettings, oggVorbis.resampleRate) == 1320);
static_assert(offsetof(ConverterSettings, apeMonkey) == 1324);
static_assert(offsetof(ConverterSettings, apeMonkey.pcm) == 1332);
static_assert(sizeof(ConverterSettings) == 1336);

constexpr size_t kSettingsFileSize = sizeof(ConverterSettings);

// Value lists behind the index fields.
namespace lists {
inline constexpr std::array<int32_t, 14> kBladeBitrates{32,  40,  48,  56,  64,  80,  96,
                                                        112, 128, 160, 192, 224, 256, 320};
inline constexpr std::array<int32_t, 17> kMp3Bitrates{8,  16,  24,  32,  40,  48,  56,  64, 80,
                                                      96, 112, 128, 160, 192, 224, 256, 320};
inline constexpr std::array<int32_t, 3> kBladeGoGoSampleRates{32000, 44100, 48000};
inline constexpr std::array<int32_t, 9> kLameResampleRates{8000,  11025, 12000, 16000, 22050,
                                                           24000, 32000, 44100, 48000};
inline constexpr std::array<int32_t, 6> kLameVbrMethods{-1, 0, 1, 2, 3, 4};
inline constexpr std::array<int32_t, 16> kLamePresets{
    -1, 0, 1, 2, 3, 4, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
inline constexpr std::array<int32_t, 3> kGoGoEmphasis{0, 1, 3};
inline constexpr std::array<int32_t, 12> kOggBitrates{48,  64,  80,  96,  112, 128,
                                                      160, 192, 224, 256, 350, 500};
inline constexpr std::array<int32_t, 7> kOggResampleRates{8000,  12000, 16000, 24000,
                                                          32000, 44100, 48000};
inline constexpr std::array<float, 11> kOggQualities{1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f,
                                                     0.4f, 0.3f, 0.2f, 0.1f, 0.0f};
inline constexpr std::array<int32_t, 5> kApeLevels{1000, 2000, 3000, 4000, 5000};
}  // namespace lists

// The defaults' output folder: the home folder with a trailing separator. A saved folder that
// has gone is kept, not replaced by this one.
std::string DefaultOutputFolder();

ConverterSettings DefaultSettings();
void SetOutputFolder(GeneralOptions& general, const std::string& folder);

// 1332 plus byte 1335 read as signed; no other byte takes part.
int32_t ComputeSettingsCheckValue(const ConverterSettings& settings);

// Little-endian file image, field by field.
std::array<uint8_t, kSettingsFileSize> EncodeSettings(const ConverterSettings& settings);
ConverterSettings DecodeSettings(const std::array<uint8_t, kSettingsFileSize>& image);

// Replaces every index or code outside its list with the field's default (index and value
// together for list fields), and NUL-terminates the folder, so that no reader of the record can
// index outside a list.
void SanitizeSettings(ConverterSettings& settings);

// Writes the record to path as Settings.dat holds it and, with withConf or when the target is
// one Settings.dat cannot name, the options of conf that the option table keeps there into
// vlk.conf beside it; every file through a temporary file
// and a rename, the folder created when missing. False with the reason in *error.
// Takes the target vlk.conf names (general.target) into the record, when it names one.
void ApplyConfTarget(ConverterSettings& settings, const ConfFile& conf);

bool WriteSettingsFiles(const ConverterSettings& settings, const ConfFile& conf,
                        const std::string& path, bool withConf, std::string* error);

// The one settings record with its file, and the options file beside it.
class SettingsStore {
  public:
    // An empty path means "Settings.dat" in the start directory.
    explicit SettingsStore(std::string settingsPath = {});

    ConverterSettings& Record() { return record_; }
    const ConverterSettings& Record() const { return record_; }
    ConfFile& Conf() { return conf_; }
    const ConfFile& Conf() const { return conf_; }
    const std::string& StartDirectory() const { return startDirectory_; }
    const std::string& SettingsPath() const { return settingsPath_; }
    std::string ConfPath() const;
    // What the last load had to set right: an unreadable settings file, a value of vlk.conf
    // that its option does not allow (the option keeps its default).
    const std::vector<std::string>& Warnings() const { return warnings_; }

    int32_t ComputeSettingsCheckValue() const { return vlk::ComputeSettingsCheckValue(record_); }
    // Fills the record from the file or with defaults, and reads vlk.conf beside it; with
    // keepExistingFile false both files are deleted first. A saved output folder that is missing
    // now is kept: each conversion into it fails with a reason. The current directory is never
    // changed. True when a valid settings file was read.
    bool LoadSettings(bool keepExistingFile);
    // Writes the record (and vlk.conf when its options changed); checkedTarget is the code of
    // the checked target button, 0 for none. False with the reason in *error: a settings file
    // that cannot be written is never lost in silence.
    bool SaveSettings(int32_t checkedTarget, std::string* error = nullptr);

  private:
    std::string startDirectory_;  // settingsPath_ is fixed from it at construction
    std::string settingsPath_;
    ConverterSettings record_;
    ConfFile conf_;
    std::string savedConf_;  // the conf text as loaded or last saved
    std::vector<std::string> warnings_;
};

}  // namespace vlk
