// SPDX-License-Identifier: GPL-3.0-or-later
// The option table: one row per setting the program has, whether Settings.dat holds it (at a
// fixed place in the 1336 bytes) or vlk.conf does. The defaults, the sanitiser, vlkconvert's
// flags, --set and --list-options all read these rows instead of naming fields again.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ConfFile.h"
#include "settings/ConverterSettings.h"

namespace vlk {

enum class OptionType : uint8_t {
    Flag,     // 0 or 1
    Integer,  // low to high
    Choice,   // one of a list of numbers, or of names standing for codes
    Text,
};

enum class OptionStore : uint8_t { SettingsFile, Conf };

// How a value sits in the Settings.dat image.
enum class FieldKind : uint8_t { None, I32, U16, U8, Bit, F32, Chars };

struct FieldRef {
    FieldKind kind = FieldKind::None;
    uint16_t offset = 0;
    uint16_t size = 0;
    uint8_t mask = 0;  // the bit of a Bit field
};

// What a vlkconvert shorthand does besides setting the row, for the knobs whose command-line
// scale is not the stored one.
enum class FlagUse : uint8_t {
    Plain,
    Mp3Channels,  // 1 or 2: mono, or the two-channel mode already chosen (stereo if it was mono)
    ApeLevel,     // 1 to 5, or Monkey's Audio's own 1000 to 5000
    OggQuality,   // 1 to 10, as oggenc counts; the record keeps tenths
};

struct OptionRow {
    std::string_view key;  // "section.name"; the section of a target's options is its name
    OptionType type = OptionType::Integer;
    OptionStore store = OptionStore::SettingsFile;
    FieldRef field{};       // where Settings.dat keeps the value
    FieldRef indexField{};  // the list position kept beside a Choice value, when there is one
    std::span<const int32_t> values{};          // Choice: the values as shown
    std::span<const float> floatValues{};       // Choice over a list of fractions
    std::span<const std::string_view> names{};  // Choice: one name per value, shown and taken
    int32_t low = 0, high = 0;                  // Integer
    int32_t scale = 1;                          // stored = shown / scale (bits kept as bytes)
    std::string_view defaultValue{};            // as text; a Text row without one asks DefaultText
    // vlkconvert's shorthands, blank-separated. "--NAME" where NAME is one of the names sets it
    // and takes no value; any other flag takes the value. A knob (--bitrate) is found through
    // the target's section.
    std::string_view flags{};
    std::string_view alsoSet{};  // "key=value": the mode a shorthand implies
    FlagUse flagUse = FlagUse::Plain;
    std::string_view allowedText{};  // how the allowed values read, when the list would not do
    std::string_view help{};
    // A Text row's own rule: what is wrong with a value, or empty when it is taken.
    std::string (*check)(std::string_view text) = nullptr;
};

std::span<const OptionRow> OptionRows();
// A whole decimal number and nothing else ("12", "-1"), as options take them.
std::optional<int32_t> ParseWholeNumber(std::string_view text);
// Sets what a row's alsoSet names (the mode a value implies), when it names anything.
void ApplyImpliedValue(const OptionRow& row, ConverterSettings& settings, ConfFile& conf);
const OptionRow* FindOption(std::string_view key);

// "flag", "integer", "choice" or "text".
std::string_view OptionTypeName(OptionType type);
// The part of a row's key before its last dot ("lame" of "lame.bitrate"); a target's options
// are the rows of its name.
std::string_view OptionSection(const OptionRow& row);
// A choice row's values as they are shown and taken: its names, or its numbers as text.
std::vector<std::string> ChoiceTexts(const OptionRow& row);
// "0 to 9", "8, 16 or 24", "cbr, abr or vbr", or the row's own words.
std::string AllowedValuesText(const OptionRow& row);
// The default as text (the home folder for the output folder).
std::string DefaultText(const OptionRow& row);

// The current value of a row as text, from the record or the conf file.
std::string OptionValue(const OptionRow& row, const ConverterSettings& settings,
                        const ConfFile& conf);
// Sets a row from text; an empty string when taken, else what is wrong ("takes ..., not ...").
std::string SetOptionValue(const OptionRow& row, std::string_view text, ConverterSettings& settings,
                           ConfFile& conf);
// Whether the stored field holds a value the row allows (Settings.dat rows only).
bool StoredValueValid(const OptionRow& row, const ConverterSettings& settings);
// Puts the row's default into the record (Settings.dat rows only).
void ResetToDefault(const OptionRow& row, ConverterSettings& settings);

// Raw access for controls bound to a row (Settings.dat rows only): the number the record holds
// (a flag, a code, an integer, a list value before scaling), and for rows with a list the
// position in it.
int32_t StoredNumber(const OptionRow& row, const ConverterSettings& settings);
void SetStoredNumber(const OptionRow& row, ConverterSettings& settings, int32_t value);
size_t ListSize(const OptionRow& row);
// The stored position of a list pair, or -1 for a row without one.
int32_t StoredIndex(const OptionRow& row, const ConverterSettings& settings);
// Sets a list row to the entry at index (and the position beside it); false past the list.
bool SetByIndex(const OptionRow& row, ConverterSettings& settings, size_t index);

// The PCM layout of a target section (wav, ape): the record's, with 0 (the source's) where its
// source_bits or source_channels row in vlk.conf says so.
WavPcmSettings LayoutFromRows(std::string_view section, const WavPcmSettings& stored,
                              const ConfFile& conf);
// Whether a lossy target section (lame, gogo, blade, ogg) keeps a mono source mono.
bool KeepsMono(std::string_view section, const ConfFile& conf);
// The FLAC rows of vlk.conf as the encoder takes them.
FlacSettings FlacSettingsFrom(const ConfFile& conf);
// The Opus rows of vlk.conf as the encoder takes them.
OpusSettings OpusSettingsFrom(const ConfFile& conf);
// The AAC rows of vlk.conf as the encoder takes them.
AacSettings AacSettingsFrom(const ConfFile& conf);

// A conf row's value, falling back to the default (with a warning through *warning) when the
// file holds one the row does not allow.
std::string ConfValue(const OptionRow& row, const ConfFile& conf, std::string* warning = nullptr);

}  // namespace vlk
