// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the option table and the reading and writing of a row's value.
#include "settings/OptionTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "base/NamePattern.h"
#include "settings/LibraryOptions.h"

namespace vlk {
namespace {

// Builds a FieldRef from a member of ConverterSettings: its kind, its byte offset and its byte
// size; the sizeof operand is never evaluated, so the null pointer is never dereferenced, and
// every offset fits in 16 bits because the record is 1336 bytes.
#define VLK_FIELD(kind, member)                                                \
    FieldRef {                                                                 \
        FieldKind::kind, uint16_t(offsetof(ConverterSettings, member)),        \
            uint16_t(sizeof(static_cast<ConverterSettings*>(nullptr)->member)) \
    }

using namespace lists;
using std::string_view_literals::operator""sv;

// Codes that the record's general and MP3 mode fields store, paired by position with the name
// lists below.
constexpr std::array<int32_t, 2> kOneTwo{1, 2};
constexpr std::array<int32_t, 3> kOneTwoThree{1, 2, 3};
// Paired by position with kTargetNames, so "flac", the seventh name, stands for code 7 and "wav"
// for code 1.
constexpr std::array<int32_t, 9> kTargetCodes{
    1, 2, 3, 4, 5, 6, kFlacTargetCode, kOpusTargetCode, kAacTargetCode};
constexpr std::array<int32_t, 2> kChannels{1, 2};
// Bit depths as shown to the user; the rows using them set scale 8 because the record stores bytes
// per sample, so 16 is stored as 2.
constexpr std::array<int32_t, 2> kBits{8, 16};

constexpr std::array kTargetNames{"wav"sv, "gogo"sv, "lame"sv, "blade"sv, "ogg"sv,
                                  "ape"sv, "flac"sv, "opus"sv, "aac"sv};
// OpusSettingsFrom matches these by text, not by position.
constexpr std::array kOpusModes{"vbr"sv, "cvbr"sv, "cbr"sv};
constexpr std::array kOpusApplications{"audio"sv, "voip"sv};
// Layout choices kept in vlk.conf: "source" keeps what the source has.
constexpr std::array kSourceBits{"source"sv, "16"sv, "24"sv};
// "source" becomes 0 through LayoutField, and "1" and "2" become the channel count.
constexpr std::array kSourceChannels{"source"sv, "1"sv, "2"sv};
constexpr std::array kLocationNames{"beside-source"sv, "output-folder"sv};
constexpr std::array kExistingNames{"overwrite"sv, "rename"sv, "skip"sv};
constexpr std::array kAfterNames{"keep-sources"sv, "delete-sources"sv};
constexpr std::array kMp3BitrateModes{"cbr"sv, "abr"sv, "vbr"sv};
constexpr std::array kMp3ChannelModes{"mono"sv, "stereo"sv, "joint"sv};
constexpr std::array kBladeChannelModes{"mono"sv, "stereo"sv, "dual"sv};
constexpr std::array kRateModes{"keep"sv, "resample"sv};
constexpr std::array kMpegVersions{"mpeg1"sv, "mpeg2"sv};
constexpr std::array kGoGoTagKinds{"lame"sv, "vbr"sv};
constexpr std::array kOggModes{"quality"sv, "abr"sv, "vbr"sv};
constexpr std::array kLanguages{"zh"sv, "en"sv};
// Paired by position with kLanguages.
constexpr std::array<int32_t, 2> kLanguageCodes{0, 1};
constexpr std::array kLayoutNames{"keep-folders"sv, "flat"sv, "pattern"sv};
constexpr std::array kVerifyNames{"when-deleting"sv, "verify"sv, "no-verify"sv};
// Positions of the layout, verify and gain names; ReadLibraryOptions compares the names
// themselves.
constexpr std::array<int32_t, 3> kZeroOneTwo{0, 1, 2};
constexpr std::array kGainNames{"off"sv, "track"sv, "album"sv};

// An empty string means the text is allowed; TextAllowed accepts a Text row whose check returns
// nothing.
std::string CheckNormalize(std::string_view text) {
    return ParseNormalize(text) ? std::string() : "takes off or a loudness from -70 to -5 LUFS";
}

// Follows the same convention as CheckNormalize: an empty result accepts the pattern, anything
// else is the reason it is refused.
std::string CheckPattern(std::string_view text) {
    return CheckNamePattern(text);
}

// The quality slider stops at 0.1 although the record's list goes on to 0.0.
constexpr std::span<const float> kOggSliderQualities{kOggQualities.data(), 10};

// Short names so the table's designated initialisers stay on one line.
constexpr OptionType kFlag = OptionType::Flag;
constexpr OptionType kInteger = OptionType::Integer;
constexpr OptionType kChoice = OptionType::Choice;

// A flag field of Settings.dat.
constexpr OptionRow FlagRow(std::string_view key, FieldRef field, std::string_view defaultValue,
                            std::string_view help) {
    // The row has no index field or value list, so TextAllowed admits only "0" and "1", and the
    // field stores 0 or 1.
    return {.key = key, .type = kFlag, .field = field, .defaultValue = defaultValue, .help = help};
}

// A value from a list, with its position in the list kept in the field before it.
constexpr OptionRow ListRow(std::string_view key, FieldRef index, FieldRef field,
                            std::span<const int32_t> values, std::string_view defaultValue,
                            std::string_view help, std::string_view flags = {},
                            std::string_view alsoSet = {}) {
    // SetOptionValue writes the value into field and its position in values into index, and
    // StoredValueValid accepts the pair only when they agree; for example, gogo.bitrate "128"
    // stores 128 with index 11 in kMp3Bitrates.
    return {.key = key,
            .type = kChoice,
            .field = field,
            .indexField = index,
            .values = values,
            .defaultValue = defaultValue,
            .flags = flags,
            .alsoSet = alsoSet,
            .help = help};
}

// A flag of vlk.conf that makes an output keep the source's bit depth or channels.
constexpr OptionRow SameAsSourceRow(std::string_view key, std::string_view help) {
    // There is no record field: the flag lives only in vlk.conf, and LayoutFromRows or KeepsMono
    // reads it to zero the matching layout member.
    return {
        .key = key, .type = kFlag, .store = OptionStore::Conf, .defaultValue = "0", .help = help};
}

// The channel choice of a target kept in vlk.conf: "source" (the default), 1 or 2.
constexpr OptionRow ChannelsInConfRow(std::string_view key, std::string_view help) {
    // A names-only choice with no codes: TextAllowed checks the text against kSourceChannels, and
    // LayoutField later turns it into 0, 1 or 2.
    return {.key = key,
            .type = kChoice,
            .store = OptionStore::Conf,
            .names = kSourceChannels,
            .defaultValue = "source",
            .flags = "--channels",
            .help = help};
}

// The same flag for a lossy target: a mono source stays mono, wider ones become its stereo.
constexpr OptionRow MonoKeptRow(std::string_view key) {
    // Stored in vlk.conf and read through KeepsMono.
    return SameAsSourceRow(key,
                           "a mono source stays mono (others are encoded as the channel setting "
                           "says); --channels source sets it");
}

// A code with a name for each value.
constexpr OptionRow NamedRow(std::string_view key, FieldRef field,
                             std::span<const std::string_view> names,
                             std::span<const int32_t> codes, std::string_view defaultValue,
                             std::string_view help, std::string_view flags = {}) {
    // names[i] stands for codes[i], both when setting and when showing; OptionValue prints a
    // stored code that has no name as a plain number.
    return {.key = key,
            .type = kChoice,
            .field = field,
            .values = codes,
            .names = names,
            .defaultValue = defaultValue,
            .flags = flags,
            .help = help};
}

constexpr OptionRow WithUse(OptionRow row, FlagUse use) {
    row.flagUse = use;
    return row;
}

// A channel choice of a lossy target, which a number given for it takes back from "the source's".
constexpr OptionRow LossyChannelRow(OptionRow row, std::string_view alsoSet) {
    // The channel row keeps its field and names; only flagUse and the implied value change, so
    // giving a channel mode clears the matching source_channels flag.
    row.flagUse = FlagUse::Mp3Channels;
    row.alsoSet = alsoSet;
    return row;
}

// An integer accepted from low to high inclusive, both when read from text (TextAllowed) and when
// checked in the record (StoredValueValid).
constexpr OptionRow RangeRow(std::string_view key, FieldRef field, int32_t low, int32_t high,
                             std::string_view defaultValue, std::string_view help,
                             std::string_view flags = {}, std::string_view alsoSet = {}) {
    return {.key = key,
            .type = kInteger,
            .field = field,
            .low = low,
            .high = high,
            .defaultValue = defaultValue,
            .flags = flags,
            .alsoSet = alsoSet,
            .help = help};
}

// constexpr, so the table is complete before any static initialiser elsewhere reads it.
constexpr OptionRow kRows[] = {
    // General.
    NamedRow("target", VLK_FIELD(I32, targetFormat), kTargetNames, kTargetCodes, "wav",
             "the format the files are converted to", "--target"),
    NamedRow("general.output_location", VLK_FIELD(U16, general.outputLocation), kLocationNames,
             kOneTwo, "beside-source", "where outputs go", "--beside-source"),
    {.key = "general.output_folder",
     .type = OptionType::Text,
     .field = VLK_FIELD(Chars, general.outputFolder),
     .flags = "-o --output-dir",
     .alsoSet = "general.output_location=output-folder",
     .allowedText = "a folder",
     .help = "the folder outputs go to when they do not go beside their sources"},
    NamedRow("general.existing", VLK_FIELD(U16, general.existingFilePolicy), kExistingNames,
             kOneTwoThree, "rename", "what happens to an existing output file",
             "--overwrite --rename --skip"),
    NamedRow("general.after", VLK_FIELD(U16, general.afterConversion), kAfterNames, kOneTwo,
             "keep-sources", "what happens to a source once it converted",
             "--delete-sources --keep-sources"),
    {.key = "general.files_at_once",
     .type = kInteger,
     .field = VLK_FIELD(U8, filesAtOnce),
     .low = 0,
     .high = kMaxFilesAtOnce,
     .defaultValue = "0",
     .flags = "-j --jobs",
     .allowedText = "0 (one per core) to 64",
     .help = "files converted at once"},
    {.key = "general.no_tags",
     .type = kFlag,
     .field = {FieldKind::Bit, uint16_t(offsetof(ConverterSettings, tagOptions)), 1,
               kTagOptionNoTags},
     .defaultValue = "0",
     .flags = "--no-tags",
     .help = "copy no tags or covers into the outputs"},
    {.key = "cli.lang",
     .type = kChoice,
     .store = OptionStore::Conf,
     .values = kLanguageCodes,
     .names = kLanguages,
     .defaultValue = "zh",
     .flags = "--lang",
     .help = "the language of vlkconvert's row states"},

    // Music library: how outputs are named under the output folder and which files are made.
    {.key = "library.layout",
     .type = kChoice,
     .store = OptionStore::Conf,
     .values = kZeroOneTwo,
     .names = kLayoutNames,
     .defaultValue = "keep-folders",
     .flags = "--keep-folders --flat",
     .help = "files found in a folder keep their sub-folders, go flat, or follow the pattern"},
    {.key = "library.name_pattern",
     .type = OptionType::Text,
     .store = OptionStore::Conf,
     .defaultValue = kDefaultNamePattern,
     .flags = "--name-pattern",
     .alsoSet = "library.layout=pattern",
     .allowedText = "a name pattern (see vlkconvert(1))",
     .help = "output names from tags: %artist% %albumartist% %album% %title% %track% %disc% "
             "%year% %genre% %name% %folder%, '/' for sub-folders",
     .check = &CheckPattern},
    {.key = "library.update",
     .type = kFlag,
     .store = OptionStore::Conf,
     .defaultValue = "0",
     .flags = "--update",
     .help = "convert only files whose output is missing or older"},
    {.key = "library.copy_same_format",
     .type = kFlag,
     .store = OptionStore::Conf,
     .defaultValue = "0",
     .flags = "--copy-same-format",
     .help = "copy a source already in the target's format instead of converting it"},
    {.key = "library.copy_lossy",
     .type = kFlag,
     .store = OptionStore::Conf,
     .defaultValue = "0",
     .flags = "--copy-lossy",
     .help = "copy any lossy source as it is rather than convert it to another lossy format"},
    {.key = "library.verify",
     .type = kChoice,
     .store = OptionStore::Conf,
     .values = kZeroOneTwo,
     .names = kVerifyNames,
     .defaultValue = "when-deleting",
     .flags = "--verify --no-verify",
     .help = "decode each output and compare it with its audio before it is kept"},

    // Loudness: ReplayGain 2.0 tags measured while converting, and normalised lossy outputs.
    {.key = "loudness.replaygain",
     .type = kChoice,
     .store = OptionStore::Conf,
     .values = kZeroOneTwo,
     .names = kGainNames,
     .defaultValue = "off",
     .flags = "--replaygain",
     .help = "write ReplayGain 2.0 track gain, or track and album gain (an album is the files "
             "of one source folder)"},
    {.key = "loudness.normalize",
     .type = OptionType::Text,
     .store = OptionStore::Conf,
     .defaultValue = "off",
     .flags = "--normalize",
     .allowedText = "off or LUFS from -70 to -5",
     .help = "bring lossy outputs to this loudness before encoding, held 1 dB under full "
             "scale; lossless outputs are never altered",
     .check = &CheckNormalize},

    // WAV.
    {.key = "wav.channels",
     .type = kChoice,
     .field = VLK_FIELD(U16, wavPcm.channelCount),
     .values = kChannels,
     .defaultValue = "2",
     .flags = "--channels",
     .alsoSet = "wav.source_channels=0",
     .help = "channels of the WAV output"},
    {.key = "wav.bits",
     .type = kChoice,
     .field = VLK_FIELD(U16, wavPcm.bytesPerSample),
     .values = kBits,
     .scale = 8,
     .defaultValue = "16",
     .flags = "--bits",
     .alsoSet = "wav.source_bits=0",
     .help = "bits per sample of the WAV output"},
    SameAsSourceRow("wav.source_bits",
                    "keep the source's bit depth (8, 16 or 24; wider samples and float become 24 "
                    "bits with dither) instead of wav.bits; --bits source sets it"),
    SameAsSourceRow("wav.source_channels",
                    "keep the source's channels (1 to 8) instead of wav.channels; --channels "
                    "source sets it"),

    // MP3 through GoGo.
    FlagRow("gogo.use_3dnow", VLK_FIELD(I32, mp3GoGo.use3DNow), "0", "use 3DNow!"),
    FlagRow("gogo.use_altivec", VLK_FIELD(I32, mp3GoGo.useAltivec), "1", "use AltiVec"),
    FlagRow("gogo.use_cmov", VLK_FIELD(I32, mp3GoGo.useCMov), "1", "use CMOV"),
    FlagRow("gogo.use_e3dnow", VLK_FIELD(I32, mp3GoGo.useE3DNow), "1", "use enhanced 3DNow!"),
    FlagRow("gogo.use_emmx", VLK_FIELD(I32, mp3GoGo.useEMMX), "1", "use enhanced MMX"),
    FlagRow("gogo.use_kni", VLK_FIELD(I32, mp3GoGo.useKNI), "1", "use SSE (KNI)"),
    FlagRow("gogo.lowpass", VLK_FIELD(I32, mp3GoGo.lowpassFilter), "1", "low-pass filter"),
    FlagRow("gogo.use_mmx", VLK_FIELD(I32, mp3GoGo.useMMX), "0", "use MMX"),
    FlagRow("gogo.psychoacoustics", VLK_FIELD(I32, mp3GoGo.psychoacoustics), "1",
            "psychoacoustic model"),
    FlagRow("gogo.use_sse2", VLK_FIELD(I32, mp3GoGo.useSSE2), "1", "use SSE2"),
    ListRow("gogo.bitrate", VLK_FIELD(I32, mp3GoGo.bitrateIndex), VLK_FIELD(I32, mp3GoGo.bitrate),
            kMp3Bitrates, "128", "bitrate (kbit/s) at a constant bitrate", "--bitrate",
            "gogo.bitrate_mode=cbr"),
    ListRow("gogo.vbr_max_bitrate", VLK_FIELD(I32, mp3GoGo.vbrMaxBitrateIndex),
            VLK_FIELD(I32, mp3GoGo.vbrMaxBitrate), kMp3Bitrates, "320", "highest VBR bitrate"),
    ListRow("gogo.vbr_min_bitrate", VLK_FIELD(I32, mp3GoGo.vbrMinBitrateIndex),
            VLK_FIELD(I32, mp3GoGo.vbrMinBitrate), kMp3Bitrates, "128", "lowest VBR bitrate"),
    ListRow("gogo.emphasis", VLK_FIELD(I32, mp3GoGo.emphasisIndex),
            VLK_FIELD(I32, mp3GoGo.emphasis), kGoGoEmphasis, "1",
            "emphasis (0 none, 1 50/15 us, 3 CCITT J.17)"),
    ListRow("gogo.resample_rate", VLK_FIELD(I32, mp3GoGo.resampleRateIndex),
            VLK_FIELD(I32, mp3GoGo.resampleRate), kBladeGoGoSampleRates, "44100",
            "output sample rate when resampling", "--rate", "gogo.sample_rate_mode=resample"),
    NamedRow("gogo.bitrate_mode", VLK_FIELD(I32, mp3GoGo.bitrateMode), kMp3BitrateModes,
             kOneTwoThree, "cbr", "bitrate mode"),
    LossyChannelRow(
        NamedRow("gogo.channel_mode", VLK_FIELD(I32, mp3GoGo.channelMode), kMp3ChannelModes,
                 kOneTwoThree, "stereo", "channel mode", "--channels"),
        "gogo.source_channels=0"),
    MonoKeptRow("gogo.source_channels"),
    NamedRow("gogo.sample_rate_mode", VLK_FIELD(I32, mp3GoGo.sampleRateMode), kRateModes, kOneTwo,
             "keep", "keep the source's rate or resample"),
    NamedRow("gogo.tag_kind", VLK_FIELD(I32, mp3GoGo.tagKind), kGoGoTagKinds, kOneTwo, "vbr",
             "the header frame written at the start"),
    RangeRow("gogo.quality", VLK_FIELD(I32, mp3GoGo.quality), 0, 9, "0",
             "encoder quality, 0 (best) to 9", "--quality"),

    // MP3 through LAME.
    FlagRow("lame.bit_reservoir", VLK_FIELD(I32, mp3Lame.bitReservoir), "1", "bit reservoir"),
    FlagRow("lame.copyright", VLK_FIELD(I32, mp3Lame.copyrightBit), "1", "copyright bit"),
    FlagRow("lame.crc", VLK_FIELD(I32, mp3Lame.crcBit), "1", "CRC protection"),
    FlagRow("lame.original", VLK_FIELD(I32, mp3Lame.originalBit), "1", "original bit"),
    FlagRow("lame.private", VLK_FIELD(I32, mp3Lame.privateBit), "1", "private bit"),
    FlagRow("lame.xing_header", VLK_FIELD(I32, mp3Lame.xingVbrHeader), "1",
            "complete the Xing/LAME header of VBR and ABR files"),
    ListRow("lame.abr_bitrate", VLK_FIELD(I32, mp3Lame.abrBitrateIndex),
            VLK_FIELD(I32, mp3Lame.abrBitrate), kMp3Bitrates, "128", "average bitrate (ABR)"),
    ListRow("lame.bitrate", VLK_FIELD(I32, mp3Lame.cbrBitrateIndex),
            VLK_FIELD(I32, mp3Lame.cbrBitrate), kMp3Bitrates, "128", "constant bitrate (CBR)",
            "--bitrate", "lame.bitrate_mode=cbr"),
    ListRow("lame.vbr_max_bitrate", VLK_FIELD(I32, mp3Lame.vbrMaxBitrateIndex),
            VLK_FIELD(I32, mp3Lame.vbrMaxBitrate), kMp3Bitrates, "320", "highest VBR bitrate"),
    ListRow("lame.vbr_min_bitrate", VLK_FIELD(I32, mp3Lame.vbrMinBitrateIndex),
            VLK_FIELD(I32, mp3Lame.vbrMinBitrate), kMp3Bitrates, "128", "lowest VBR bitrate"),
    ListRow("lame.vbr_method", VLK_FIELD(I32, mp3Lame.vbrMethodIndex),
            VLK_FIELD(I32, mp3Lame.vbrMethod), kLameVbrMethods, "0",
            "VBR method (-1 the encoder's default)"),
    ListRow("lame.preset", VLK_FIELD(I32, mp3Lame.presetIndex), VLK_FIELD(I32, mp3Lame.preset),
            kLamePresets, "0", "LAME preset (-1 none, 0 the encoder's default)"),
    ListRow("lame.resample_rate", VLK_FIELD(I32, mp3Lame.resampleRateIndex),
            VLK_FIELD(I32, mp3Lame.resampleRate), kLameResampleRates, "44100",
            "output sample rate when resampling", "--rate", "lame.sample_rate_mode=resample"),
    NamedRow("lame.bitrate_mode", VLK_FIELD(I32, mp3Lame.bitrateMode), kMp3BitrateModes,
             kOneTwoThree, "cbr", "bitrate mode"),
    LossyChannelRow(
        NamedRow("lame.channel_mode", VLK_FIELD(I32, mp3Lame.channelMode), kMp3ChannelModes,
                 kOneTwoThree, "stereo", "channel mode", "--channels"),
        "lame.source_channels=0"),
    MonoKeptRow("lame.source_channels"),
    NamedRow("lame.sample_rate_mode", VLK_FIELD(I32, mp3Lame.sampleRateMode), kRateModes, kOneTwo,
             "keep", "keep the source's rate or resample"),
    NamedRow("lame.mpeg_version", VLK_FIELD(I32, mp3Lame.mpegVersion), kMpegVersions, kOneTwo,
             "mpeg2", "MPEG version of the stored header"),
    RangeRow("lame.vbr_quality", VLK_FIELD(I32, mp3Lame.vbrQuality), 0, 9, "0",
             "VBR quality, 0 (best) to 9", "--quality", "lame.bitrate_mode=vbr"),

    // MP3 through Blade.
    FlagRow("blade.copyright", VLK_FIELD(I32, mp3Blade.copyrightBit), "1", "copyright bit"),
    FlagRow("blade.crc", VLK_FIELD(I32, mp3Blade.crcBit), "1", "CRC protection"),
    FlagRow("blade.original", VLK_FIELD(I32, mp3Blade.originalBit), "1", "original bit"),
    FlagRow("blade.private", VLK_FIELD(I32, mp3Blade.privateBit), "1", "private bit"),
    ListRow("blade.bitrate", VLK_FIELD(I32, mp3Blade.bitrateIndex),
            VLK_FIELD(I32, mp3Blade.bitrate), kBladeBitrates, "320", "bitrate (kbit/s)",
            "--bitrate"),
    ListRow("blade.sample_rate", VLK_FIELD(I32, mp3Blade.sampleRateIndex),
            VLK_FIELD(I32, mp3Blade.sampleRate), kBladeGoGoSampleRates, "44100",
            "output sample rate", "--rate"),
    LossyChannelRow(
        NamedRow("blade.channel_mode", VLK_FIELD(I32, mp3Blade.channelMode), kBladeChannelModes,
                 kOneTwoThree, "stereo", "channel mode", "--channels"),
        "blade.source_channels=0"),
    MonoKeptRow("blade.source_channels"),

    // Ogg Vorbis.
    NamedRow("ogg.bitrate_mode", VLK_FIELD(I32, oggVorbis.bitrateMode), kOggModes, kOneTwoThree,
             "quality", "quality VBR, average bitrate or true VBR at a bitrate"),
    NamedRow("ogg.sample_rate_mode", VLK_FIELD(I32, oggVorbis.sampleRateMode), kRateModes, kOneTwo,
             "keep", "keep the source's rate or resample"),
    {.key = "ogg.channels",
     .type = kChoice,
     .field = VLK_FIELD(I32, oggVorbis.channelCount),
     .values = kChannels,
     .defaultValue = "2",
     .flags = "--channels",
     .alsoSet = "ogg.source_channels=0",
     .help = "channels of the output"},
    MonoKeptRow("ogg.source_channels"),
    {.key = "ogg.quality",
     .type = kChoice,
     .field = VLK_FIELD(F32, oggVorbis.quality),
     .indexField = VLK_FIELD(I32, oggVorbis.qualityPosition),
     .floatValues = kOggSliderQualities,
     .defaultValue = "0.5",
     .flags = "--quality",
     .alsoSet = "ogg.bitrate_mode=quality",
     .flagUse = FlagUse::OggQuality,
     .help = "quality, 0.1 to 1.0 (--quality takes 1 to 10)"},
    ListRow("ogg.abr_bitrate", VLK_FIELD(I32, oggVorbis.abrBitrateIndex),
            VLK_FIELD(I32, oggVorbis.abrBitrate), kOggBitrates, "128", "average bitrate",
            "--bitrate", "ogg.bitrate_mode=abr"),
    ListRow("ogg.vbr_bitrate", VLK_FIELD(I32, oggVorbis.trueVbrBitrateIndex),
            VLK_FIELD(I32, oggVorbis.trueVbrBitrate), kOggBitrates, "128", "true VBR bitrate"),
    ListRow("ogg.resample_rate", VLK_FIELD(I32, oggVorbis.resampleRateIndex),
            VLK_FIELD(I32, oggVorbis.resampleRate), kOggResampleRates, "44100",
            "output sample rate when resampling", "--rate", "ogg.sample_rate_mode=resample"),

    // Monkey's Audio.
    {.key = "ape.level",
     .type = kChoice,
     .field = VLK_FIELD(I32, apeMonkey.compressionLevel),
     .indexField = VLK_FIELD(I32, apeMonkey.compressionIndex),
     .values = kApeLevels,
     .defaultValue = "2000",
     .flags = "--level",
     .flagUse = FlagUse::ApeLevel,
     .help = "compression level, 1000 (fast) to 5000 (insane); --level takes 1 to 5"},
    {.key = "ape.channels",
     .type = kChoice,
     .field = VLK_FIELD(U16, apeMonkey.pcm.channelCount),
     .values = kChannels,
     .defaultValue = "2",
     .flags = "--channels",
     .alsoSet = "ape.source_channels=0",
     .help = "channels of the output"},
    {.key = "ape.bits",
     .type = kChoice,
     .field = VLK_FIELD(U16, apeMonkey.pcm.bytesPerSample),
     .values = kBits,
     .scale = 8,
     .defaultValue = "16",
     .flags = "--bits",
     .alsoSet = "ape.source_bits=0",
     .help = "bits per sample of the output"},
    SameAsSourceRow("ape.source_bits",
                    "keep the source's bit depth (8, 16 or 24; wider samples and float become 24 "
                    "bits with dither) instead of ape.bits; --bits source sets it"),
    SameAsSourceRow("ape.source_channels",
                    "keep the source's channels instead of ape.channels (Monkey's Audio holds at "
                    "most two); --channels source sets it"),

    // FLAC.
    {.key = "flac.level",
     .type = kInteger,
     .store = OptionStore::Conf,
     .low = 0,
     .high = 8,
     .defaultValue = "5",
     .flags = "--level",
     .help = "compression level, 0 (fast) to 8 (small)"},
    {.key = "flac.verify",
     .type = kFlag,
     .store = OptionStore::Conf,
     .defaultValue = "0",
     .help = "decode each frame again while encoding and fail on any difference"},
    {.key = "flac.bits",
     .type = kChoice,
     .store = OptionStore::Conf,
     .names = kSourceBits,
     .defaultValue = "source",
     .flags = "--bits",
     .help = "bits per sample: the source's (wider samples and float become 24 bits with "
             "dither), 16 or 24"},
    ChannelsInConfRow("flac.channels", "channels: the source's (1 to 8), 1 or 2"),

    // Opus.
    {.key = "opus.bitrate",
     .type = kInteger,
     .store = OptionStore::Conf,
     .low = 6,
     .high = 510,
     .defaultValue = "128",
     .flags = "--bitrate",
     .help = "bitrate (kbit/s) of the whole stream"},
    {.key = "opus.mode",
     .type = kChoice,
     .store = OptionStore::Conf,
     .names = kOpusModes,
     .defaultValue = "vbr",
     .help = "variable, constrained variable or constant bitrate"},
    {.key = "opus.complexity",
     .type = kInteger,
     .store = OptionStore::Conf,
     .low = 0,
     .high = 10,
     .defaultValue = "10",
     .flags = "--level",
     .help = "encoder complexity, 0 (fast) to 10 (best)"},
    {.key = "opus.application",
     .type = kChoice,
     .store = OptionStore::Conf,
     .names = kOpusApplications,
     .defaultValue = "audio",
     .help = "tune for music and sound (audio) or for speech (voip)"},
    ChannelsInConfRow("opus.channels",
                      "channels: the source's (1 to 8), 1 or 2; the audio is resampled to 48 kHz"),

    // AAC-LC in MP4.
    {.key = "aac.bitrate",
     .type = kInteger,
     .store = OptionStore::Conf,
     .low = 32,
     .high = 320,
     .defaultValue = "192",
     .flags = "--bitrate",
     .help = "bitrate (kbit/s) of the whole stream"},
    ChannelsInConfRow("aac.channels", "channels: the source's (1 to 8), 1 or 2"),
};

#undef VLK_FIELD

// Reads a field of the in-memory record as a number; memcpy avoids any alignment or aliasing
// assumption, U16 and U8 are zero-extended, and a Bit field gives 0 or 1.
int64_t ReadRaw(const ConverterSettings& s, FieldRef f) {
    const auto* base = reinterpret_cast<const unsigned char*>(&s) + f.offset;
    switch (f.kind) {
        case FieldKind::I32: {
            int32_t v;
            std::memcpy(&v, base, 4);
            return v;
        }
        case FieldKind::U16: {
            uint16_t v;
            std::memcpy(&v, base, 2);
            return v;
        }
        case FieldKind::U8:
            return *base;
        case FieldKind::Bit:
            return (*base & f.mask) != 0;
        // Chars, F32 and None fields have no integer reading, so they give 0.
        default:
            return 0;
    }
}

// Writes a number into the field at its own width, truncating it: 70000 written to a U16 field
// becomes 4464.
void WriteRaw(ConverterSettings& s, FieldRef f, int64_t value) {
    auto* base = reinterpret_cast<unsigned char*>(&s) + f.offset;
    switch (f.kind) {
        case FieldKind::I32: {
            const int32_t v = int32_t(value);
            std::memcpy(base, &v, 4);
            break;
        }
        case FieldKind::U16: {
            const uint16_t v = uint16_t(value);
            std::memcpy(base, &v, 2);
            break;
        }
        case FieldKind::U8:
            *base = uint8_t(value);
            break;
        case FieldKind::Bit:
            *base = uint8_t(value ? (*base | f.mask) : (*base & ~f.mask));
            break;
        default:
            break;
    }
}

// Float fields are copied in the same way as ReadRaw copies integers.
float ReadFloat(const ConverterSettings& s, FieldRef f) {
    float v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&s) + f.offset, 4);
    return v;
}

// std::to_chars gives the shortest text that reads back as the same float, so 0.5f prints as "0.5"
// and not with trailing digits.
std::string FloatText(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string out(text, end);
    // 1 reads as 1.0, as the quality list is shown.
    if (out.find_first_of(".e") == std::string::npos) out += ".0";
    return out;
}

// Joins items with commas and a final "or": {"a", "b", "c"} becomes "a, b or c"; one item is
// returned as it is, and none gives an empty string.
std::string ListText(const std::vector<std::string>& items) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

// The conf file's text for a row, checked; nothing when absent or not allowed.
bool TextAllowed(const OptionRow& row, std::string_view text) {
    // Decides whether a text is a legal value for the row, without touching any record or conf.
    switch (row.type) {
        case OptionType::Flag:
            return text == "0" || text == "1";
        case OptionType::Integer: {
            const auto v = ParseWholeNumber(text);
            return v && *v >= row.low && *v <= row.high;
        }
        case OptionType::Choice:
            // A row with names accepts only those names, even when it also has codes; only
            // nameless rows are checked against their number list.
            if (!row.names.empty()) {
                return std::find(row.names.begin(), row.names.end(), text) != row.names.end();
            }
            // Text that is not a whole number becomes -99999, which no value list in the table
            // holds, so it is refused; rows that list only floats, such as ogg.quality, are
            // refused here and handled by SetOptionValue before this test.
            return std::find(row.values.begin(), row.values.end(),
                             ParseWholeNumber(text).value_or(-99999)) != row.values.end();
        case OptionType::Text:
            // A Text row without a check accepts any text, including an empty one.
            return !row.check || row.check(text).empty();
    }
    // Reached only for a type value outside the enumeration.
    return false;
}

}  // namespace

// from_chars accepts a leading '-' but not '+' or spaces; trailing text ("12x"), empty text and
// values outside the int32_t range all give nothing.
std::optional<int32_t> ParseWholeNumber(std::string_view text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// alsoSet holds "key=value", such as "gogo.bitrate_mode=cbr", and that value is set on the named
// row; an unknown key is ignored, and a refusal from SetOptionValue is not reported.
void ApplyImpliedValue(const OptionRow& row, ConverterSettings& settings, ConfFile& conf) {
    if (row.alsoSet.empty()) return;
    const size_t eq = row.alsoSet.find('=');
    if (const OptionRow* implied = FindOption(row.alsoSet.substr(0, eq))) {
        SetOptionValue(*implied, row.alsoSet.substr(eq + 1), settings, conf);
    }
}

// The whole table in declaration order.
std::span<const OptionRow> OptionRows() {
    return kRows;
}

// Linear search returning the first row with that exact key, or null when no row has it.
const OptionRow* FindOption(std::string_view key) {
    for (const auto& row : kRows) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

// The empty result is reached only for a type value outside the enumeration.
std::string_view OptionTypeName(OptionType type) {
    switch (type) {
        case OptionType::Flag:
            return "flag";
        case OptionType::Integer:
            return "integer";
        case OptionType::Choice:
            return "choice";
        case OptionType::Text:
            return "text";
    }
    return "";
}

// The text before the last dot: "gogo.bitrate" gives "gogo", and a key without a dot, such as
// "target", gives an empty section.
std::string_view OptionSection(const OptionRow& row) {
    const size_t dot = row.key.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : row.key.substr(0, dot);
}

// Names take precedence; otherwise the integer values and then the float values are listed
// unscaled, so wav.bits lists "8" and "16", and ogg.quality lists "1.0" down to "0.1".
std::vector<std::string> ChoiceTexts(const OptionRow& row) {
    std::vector<std::string> items;
    for (const auto name : row.names) items.emplace_back(name);
    if (items.empty()) {
        for (const int32_t v : row.values) items.push_back(std::to_string(v));
        for (const float v : row.floatValues) items.push_back(FloatText(v));
    }
    return items;
}

// allowedText replaces the generated text; otherwise opus.bitrate gives "6 to 510" and
// general.existing gives "overwrite, rename or skip".
std::string AllowedValuesText(const OptionRow& row) {
    if (!row.allowedText.empty()) return std::string(row.allowedText);
    switch (row.type) {
        case OptionType::Flag:
            return "0 or 1";
        case OptionType::Integer:
            return std::to_string(row.low) + " to " + std::to_string(row.high);
        case OptionType::Text:
            return "text";
        case OptionType::Choice:
            return ListText(ChoiceTexts(row));
    }
    return {};
}

// A Text row with an empty default, as general.output_folder has, defaults to the home folder,
// which is computed on each call.
std::string DefaultText(const OptionRow& row) {
    if (row.type == OptionType::Text && row.defaultValue.empty()) return DefaultOutputFolder();
    return std::string(row.defaultValue);
}

// Conf rows read vlk.conf (through ConfValue, so a refused value shows as its default);
// settings-file rows read the record.
std::string OptionValue(const OptionRow& row, const ConverterSettings& s, const ConfFile& conf) {
    if (row.store == OptionStore::Conf) return ConfValue(row, conf);
    const FieldRef f = row.field;
    if (f.kind == FieldKind::Chars) {
        const char* text = reinterpret_cast<const char*>(&s) + f.offset;
        // strnlen stops at the field size, so a folder buffer without a NUL yields at most 1024
        // characters.
        return std::string(text, strnlen(text, f.size));
    }
    if (f.kind == FieldKind::F32) return FloatText(ReadFloat(s, f));
    const int64_t raw = ReadRaw(s, f);
    if (!row.names.empty()) {
        for (size_t i = 0; i < row.values.size(); ++i) {
            if (row.values[i] == raw) return std::string(row.names[i]);
        }
    }
    // Shown in user units: a wav.bits field holding 2 bytes prints as "16".
    return std::to_string(raw * row.scale);
}

// Returns an empty string on success, or otherwise the reason, such as "takes 0 or 1, not yes"; on
// refusal neither the record nor the conf changes.
std::string SetOptionValue(const OptionRow& row, std::string_view text, ConverterSettings& s,
                           ConfFile& conf) {
    const std::string refused = "takes " + AllowedValuesText(row) + ", not " + std::string(text);
    if (row.store == OptionStore::Conf) {
        // A conf row is stored exactly as given once TextAllowed accepts it; no record field is
        // written.
        if (!TextAllowed(row, text)) return refused;
        conf.Set(row.key, text);
        return {};
    }
    const FieldRef f = row.field;
    if (f.kind == FieldKind::Chars) {
        // Text the size of the field or longer is refused, which keeps room for the NUL: the
        // 1024-byte folder takes at most 1023 bytes.
        if (text.size() >= f.size) {
            return "takes at most " + std::to_string(f.size - 1) + " bytes";
        }
        auto* field = reinterpret_cast<char*>(&s) + f.offset;
        // Zeroing the whole field first clears the tail of a longer previous value, so the file
        // image holds only zeros after the new text.
        std::memset(field, 0, f.size);
        std::memcpy(field, text.data(), text.size());
        return {};
    }
    // Float rows need the parsed number to equal a list entry exactly; "0.5" and "0.50" both parse
    // to 0.5f, which matches the fifth-from-last entry, and the value is stored with index 5.
    if (!row.floatValues.empty()) {
        float value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const auto it = std::find(row.floatValues.begin(), row.floatValues.end(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
            it == row.floatValues.end()) {
            return refused;
        }
        std::memcpy(reinterpret_cast<unsigned char*>(&s) + f.offset, &value, 4);
        WriteRaw(s, row.indexField, it - row.floatValues.begin());
        return {};
    }
    // After this test, a name is sure to be in names and a number sure to parse, so the lookup and
    // the dereference below cannot fail.
    if (!TextAllowed(row, text)) return refused;
    int32_t value = 0;
    if (!row.names.empty()) {
        const auto it = std::find(row.names.begin(), row.names.end(), text);
        // The name's position selects the code at the same position in values.
        value = row.values[size_t(it - row.names.begin())];
    } else {
        value = *ParseWholeNumber(text);
    }
    // The stored index is the value's position in values: ape.level "3000" stores index 2.
    if (row.indexField.kind != FieldKind::None) {
        const auto it = std::find(row.values.begin(), row.values.end(), value);
        WriteRaw(s, row.indexField, it - row.values.begin());
    }
    // Integer division by scale: wav.bits "16" stores 2 and "8" stores 1.
    WriteRaw(s, f, value / row.scale);
    return {};
}

// Conf rows and the folder text always count as valid; a list field needs its index in range and
// its value equal to the entry at that index.
bool StoredValueValid(const OptionRow& row, const ConverterSettings& s) {
    const FieldRef f = row.field;
    if (row.store != OptionStore::SettingsFile || f.kind == FieldKind::Chars) return true;
    if (row.indexField.kind != FieldKind::None) {
        const int64_t index = ReadRaw(s, row.indexField);
        if (!row.floatValues.empty()) {
            return index >= 0 && size_t(index) < row.floatValues.size() &&
                   ReadFloat(s, f) == row.floatValues[size_t(index)];
        }
        return index >= 0 && size_t(index) < row.values.size() &&
               ReadRaw(s, f) == row.values[size_t(index)];
    }
    // Compared in user units: a wav.bits byte of 3 is 24, which is not in {8, 16}, so it is
    // invalid.
    const int64_t shown = ReadRaw(s, f) * row.scale;
    switch (row.type) {
        case OptionType::Flag:
            return shown == 0 || shown == 1;
        case OptionType::Integer:
            return shown >= row.low && shown <= row.high;
        case OptionType::Choice:
            return std::find(row.values.begin(), row.values.end(), shown) != row.values.end();
        case OptionType::Text:
            return true;
    }
    return false;
}

// Only settings-file rows are reset; SetOptionValue needs a ConfFile, but such rows never write to
// it, so a local one is passed; implied values are not applied.
void ResetToDefault(const OptionRow& row, ConverterSettings& s) {
    if (row.store != OptionStore::SettingsFile) return;
    ConfFile unused;
    SetOptionValue(row, DefaultText(row), s, unused);
}

// The raw, unscaled field value; F32 and Chars fields read as 0.
int32_t StoredNumber(const OptionRow& row, const ConverterSettings& s) {
    return int32_t(ReadRaw(s, row.field));
}

// Writes the raw value without scaling or range checks and leaves any index field untouched.
void SetStoredNumber(const OptionRow& row, ConverterSettings& s, int32_t value) {
    WriteRaw(s, row.field, value);
}

// The length of the row's float list when it has one, otherwise of its integer list; Integer, Flag
// and Text rows have none and give 0.
size_t ListSize(const OptionRow& row) {
    return row.floatValues.empty() ? row.values.size() : row.floatValues.size();
}

// A row without an index field gives -1.
int32_t StoredIndex(const OptionRow& row, const ConverterSettings& s) {
    return row.indexField.kind == FieldKind::None ? -1 : int32_t(ReadRaw(s, row.indexField));
}

// An index outside the list writes nothing and gives false; otherwise the value (divided by scale)
// and, where there is one, the index are written together, so gogo.bitrate at index 0 stores 8
// with index 0.
bool SetByIndex(const OptionRow& row, ConverterSettings& s, size_t index) {
    if (index >= ListSize(row)) return false;
    if (!row.floatValues.empty()) {
        std::memcpy(reinterpret_cast<unsigned char*>(&s) + row.field.offset,
                    &row.floatValues[index], 4);
    } else {
        WriteRaw(s, row.field, row.values[index] / row.scale);
    }
    if (row.indexField.kind != FieldKind::None) WriteRaw(s, row.indexField, int64_t(index));
    return true;
}

namespace {

// A "source", "16" or "24" style choice as the layout field it sets.
uint16_t LayoutField(const std::string& text, uint16_t scale) {
    // "source" becomes 0; a number is divided by scale, so "24" bits with scale 8 gives 3 bytes,
    // and unparsable text also gives 0.
    return text == "source" ? 0 : uint16_t(ParseWholeNumber(text).value_or(0) / scale);
}

// False for an unknown key; a refused conf value counts as its row's default.
bool ConfFlag(std::string_view key, const ConfFile& conf) {
    const OptionRow* row = FindOption(key);
    return row && ConfValue(*row, conf) == "1";
}

}  // namespace

// Starts from the stored layout and zeroes only the members whose source_* flag is set: with
// wav.source_bits=1 alone, bytesPerSample becomes 0 and channelCount keeps its stored value.
WavPcmSettings LayoutFromRows(std::string_view section, const WavPcmSettings& stored,
                              const ConfFile& conf) {
    const std::string prefix(section);
    WavPcmSettings layout = stored;
    if (ConfFlag(prefix + ".source_bits", conf)) layout.bytesPerSample = 0;
    if (ConfFlag(prefix + ".source_channels", conf)) layout.channelCount = 0;
    return layout;
}

// Reads the same source_channels flag that LayoutFromRows uses for channels; for the lossy rows it
// means that a mono source stays mono.
bool KeepsMono(std::string_view section, const ConfFile& conf) {
    return ConfFlag(std::string(section) + ".source_channels", conf);
}

// The keys are in the table, and ConfValue returns only accepted text or the row's default, so
// every lookup and parse can be dereferenced; for example, opus.bitrate "96" gives 96.
OpusSettings OpusSettingsFrom(const ConfFile& conf) {
    OpusSettings opus;
    opus.bitrate = *ParseWholeNumber(ConfValue(*FindOption("opus.bitrate"), conf));
    const std::string mode = ConfValue(*FindOption("opus.mode"), conf);
    opus.mode = mode == "cbr"    ? OpusSettings::Mode::Cbr
                : mode == "cvbr" ? OpusSettings::Mode::ConstrainedVbr
                                 : OpusSettings::Mode::Vbr;
    opus.complexity = *ParseWholeNumber(ConfValue(*FindOption("opus.complexity"), conf));
    opus.voip = ConfValue(*FindOption("opus.application"), conf) == "voip";
    // Only channels are set; bytesPerSample keeps the 0 from the member initialiser, and "source"
    // also gives 0.
    opus.pcm.channelCount = LayoutField(ConfValue(*FindOption("opus.channels"), conf), 1);
    return opus;
}

AacSettings AacSettingsFrom(const ConfFile& conf) {
    AacSettings aac;
    // Every value is read through ConfValue, so a bitrate outside 32..320 arrives here as the
    // default 192.
    aac.bitrate = *ParseWholeNumber(ConfValue(*FindOption("aac.bitrate"), conf));
    aac.pcm.channelCount = LayoutField(ConfValue(*FindOption("aac.channels"), conf), 1);
    return aac;
}

FlacSettings FlacSettingsFrom(const ConfFile& conf) {
    FlacSettings flac;
    flac.level = *ParseWholeNumber(ConfValue(*FindOption("flac.level"), conf));
    flac.verify = ConfFlag("flac.verify", conf);
    // "24" gives 3 bytes, "16" gives 2 and "source" gives 0.
    flac.pcm.bytesPerSample = LayoutField(ConfValue(*FindOption("flac.bits"), conf), 8);
    flac.pcm.channelCount = LayoutField(ConfValue(*FindOption("flac.channels"), conf), 1);
    return flac;
}

// A key absent from the conf gives the default silently; a value the row refuses also gives the
// default and, when warning is given, a message such as "flac.level: 0 to 8, not 12; using 5".
std::string ConfValue(const OptionRow& row, const ConfFile& conf, std::string* warning) {
    const std::optional<std::string> text = conf.Get(row.key);
    if (!text) return DefaultText(row);
    if (TextAllowed(row, *text)) return *text;
    if (warning) {
        *warning = std::string(row.key) + ": " + AllowedValuesText(row) + ", not " + *text +
                   "; using " + DefaultText(row);
    }
    return DefaultText(row);
}

}  // namespace vlk
