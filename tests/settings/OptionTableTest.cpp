// SPDX-License-Identifier: GPL-3.0-or-later
// The option table: the defaults it makes are the record's known bytes, every Settings.dat field
// has exactly one row, each row keeps its values and its sanitising, and vlk.conf rows read and
// fall back as they should.
#include "settings/OptionTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "settings/ConfFile.h"

namespace vlk {
namespace {

std::vector<uint8_t> Image(const ConverterSettings& s) {
    const auto image = EncodeSettings(s);
    return {image.begin(), image.end()};
}

// The defaults as the record spelled them out field by field before the table existed.
ConverterSettings KnownDefaults() {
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

TEST(OptionTable, DefaultsAreTheKnownRecordByteForByte) {
    EXPECT_EQ(Image(DefaultSettings()), Image(KnownDefaults()));
}

TEST(OptionTable, EverySettingsFileFieldHasExactlyOneRow) {
    // Which row claims each byte of the image; the check value (bytes 0-3) is the file's own.
    std::map<size_t, std::string> owner;
    std::set<std::string> keys;
    const auto claim = [&](const OptionRow& row, FieldRef field) {
        ASSERT_NE(field.kind, FieldKind::None) << row.key;
        for (size_t i = field.offset; i < size_t(field.offset) + field.size; ++i) {
            EXPECT_TRUE(owner.emplace(i, std::string(row.key)).second)
                << row.key << " and " << owner[i] << " share byte " << i;
        }
    };
    for (const auto& row : OptionRows()) {
        EXPECT_TRUE(keys.insert(std::string(row.key)).second) << "two rows " << row.key;
        if (row.store != OptionStore::SettingsFile) {
            EXPECT_EQ(row.field.kind, FieldKind::None) << row.key;
            continue;
        }
        claim(row, row.field);
        if (row.indexField.kind != FieldKind::None) claim(row, row.indexField);
    }
    for (size_t i = 4; i < kSettingsFileSize; ++i) EXPECT_TRUE(owner.count(i)) << "byte " << i;
    EXPECT_FALSE(owner.count(0));
}

TEST(OptionTable, EveryRowTakesEachValueItAllowsAndRefusesOthers) {
    for (const auto& row : OptionRows()) {
        SCOPED_TRACE(std::string(row.key));
        ConverterSettings s = DefaultSettings();
        ConfFile conf;
        // The default is one of the allowed values and reads back as itself.
        EXPECT_EQ(OptionValue(row, s, conf), DefaultText(row));
        EXPECT_TRUE(StoredValueValid(row, s));

        std::vector<std::string> allowed;
        for (const auto name : row.names) allowed.emplace_back(name);
        if (row.names.empty()) {
            for (const int32_t v : row.values) allowed.push_back(std::to_string(v));
        }
        if (!row.floatValues.empty()) allowed = {"1.0", "0.5", "0.1"};
        if (row.type == OptionType::Flag) allowed = {"0", "1"};
        if (row.type == OptionType::Integer) {
            allowed = {std::to_string(row.low), std::to_string(row.high)};
        }
        for (const auto& value : allowed) {
            EXPECT_EQ(SetOptionValue(row, value, s, conf), "") << value;
            EXPECT_EQ(OptionValue(row, s, conf), value);
            EXPECT_TRUE(StoredValueValid(row, s)) << value;
        }
        if (row.type != OptionType::Text) {
            const ConverterSettings before = s;
            for (const char* bad : {"", "x", "99999", "-5"}) {
                EXPECT_NE(SetOptionValue(row, bad, s, conf), "") << bad;
            }
            EXPECT_EQ(Image(s), Image(before));
        }
    }
}

TEST(OptionTable, SanitizingPutsBackTheDefaultOfEachBrokenFieldOnly) {
    const auto defaults = Image(DefaultSettings());
    for (const auto& row : OptionRows()) {
        if (row.store != OptionStore::SettingsFile || row.type == OptionType::Text) continue;
        if (row.field.kind == FieldKind::Bit) continue;  // both states are valid
        SCOPED_TRACE(std::string(row.key));
        // A value no row allows in the field, and for a list pair an index past the list.
        ConverterSettings s = DefaultSettings();
        auto* bytes = reinterpret_cast<unsigned char*>(&s);
        std::memset(bytes + row.field.offset, 0x7D, row.field.size);
        ASSERT_FALSE(StoredValueValid(row, s));
        SanitizeSettings(s);
        EXPECT_EQ(Image(s), defaults);
        if (row.indexField.kind != FieldKind::None) {
            s = DefaultSettings();
            const int32_t past = 40;
            std::memcpy(bytes + row.indexField.offset, &past, 4);
            SanitizeSettings(s);
            EXPECT_EQ(Image(s), defaults);
        }
    }
}

TEST(OptionTable, ConfRowsFallBackToTheirDefaultWithAWarning) {
    const OptionRow* lang = FindOption("cli.lang");
    ASSERT_NE(lang, nullptr);
    EXPECT_EQ(lang->store, OptionStore::Conf);
    ConfFile conf;
    std::string warning;
    EXPECT_EQ(ConfValue(*lang, conf, &warning), "zh");
    EXPECT_EQ(warning, "");
    conf.Parse("[cli]\nlang = fr\n");
    EXPECT_EQ(ConfValue(*lang, conf, &warning), "zh");
    EXPECT_EQ(warning, "cli.lang: zh or en, not fr; using zh");
    ConverterSettings s = DefaultSettings();
    EXPECT_EQ(SetOptionValue(*lang, "en", s, conf), "");
    EXPECT_EQ(OptionValue(*lang, s, conf), "en");
    // The record is not where a conf option lives.
    EXPECT_EQ(Image(s), Image(DefaultSettings()));
}

TEST(ConfFile, RewritesOnlyTheValuesItSetsAndKeepsTheRest) {
    ConfFile conf;
    conf.Parse(
        "# my notes\n"
        "[cli]\n"
        "lang = zh\n"
        "future = kept\n"
        "\n"
        "[later]\n"
        "x = 1\n");
    conf.Set("cli.lang", "en");
    conf.Set("cli.added", "2");
    conf.Set("fresh.key", "3");
    EXPECT_EQ(conf.Text(),
              "# my notes\n"
              "[cli]\n"
              "lang = en\n"
              "future = kept\n"
              "added = 2\n"
              "\n"
              "[later]\n"
              "x = 1\n"
              "\n"
              "[fresh]\n"
              "key = 3\n");
    EXPECT_EQ(conf.Get("cli.future"), "kept");
    EXPECT_EQ(conf.Get("later.x"), "1");
    EXPECT_EQ(conf.Get("cli.x"), std::nullopt);
    // Spacing and a repeated key: the last line counts, and only it is changed.
    conf.Parse("[a]\n  b=1\nb =  2  \n");
    EXPECT_EQ(conf.Get("a.b"), "2");
    conf.Set("a.b", "5");
    EXPECT_EQ(conf.Text(), "[a]\n  b=1\nb = 5\n");
}

}  // namespace
}  // namespace vlk
