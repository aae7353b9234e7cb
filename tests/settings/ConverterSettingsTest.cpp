// SPDX-License-Identifier: GPL-3.0-or-later
// Settings record: defaults and their bytes, the check value, loading, saving, sanitising.
#include "settings/ConverterSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "base/File.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// Copies the fixed-size encoded array into a vector, for comparisons and for WriteBytes.
std::vector<uint8_t> Image(const ConverterSettings& s) {
    const auto image = EncodeSettings(s);
    return {image.begin(), image.end()};
}

// Every store starts in its own folder, as the program does when it is started there; the current
// directory is put back afterwards.
class SettingsStoreTest : public ::testing::Test {
  protected:
    // Saves the current directory, then changes into the scratch folder; TearDown restores it so
    // later tests are unaffected.
    void SetUp() override {
        saved_ = CurrentDirectory();
        std::filesystem::current_path(dir_.Path());
    }
    void TearDown() override { std::filesystem::current_path(saved_); }
    // The file the default store uses, in the folder the test started in.
    std::string SettingsPath() const { return dir_ / "Settings.dat"; }

    ScratchDir dir_;
    std::string saved_;
};

TEST(ConverterSettings, DefaultsAgreeWithTheirListsAndEncodeToTheKnownBytes) {
    ConverterSettings s = DefaultSettings();
    // The check value is set as a save would set it, before the record is encoded.
    s.checkValue = ComputeSettingsCheckValue(s);
    const auto image = Image(s);
    ASSERT_EQ(image.size(), 1336u);
    // 0x34 0x05 is 1332 little-endian, the check value, and byte 4 holds the target format 1.
    const std::vector<uint8_t> head{0x34, 0x05, 0, 0, 1, 0, 0, 0, 1, 0, 2, 0, 1, 0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), image.begin()));
    const std::string folder = DefaultOutputFolder();
    // The output folder is a NUL-terminated string at offset 14, zero-padded up to 1038, for 1024
    // bytes in all.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[14])), folder);
    for (size_t i = 14 + folder.size(); i < 1038; ++i) ASSERT_EQ(image[i], 0) << i;
    // WAV 16-bit stereo, then the reserved bytes.
    EXPECT_EQ(image[1038], 2);
    EXPECT_EQ(image[1040], 2);
    EXPECT_EQ(image[1042] | image[1043], 0);

    using namespace lists;
    const auto& l = s.mp3Lame;
    // Each stored value must equal the list entry its index selects, so the two fields of a pair
    // never disagree.
    EXPECT_EQ(kMp3Bitrates[size_t(l.cbrBitrateIndex)], l.cbrBitrate);
    EXPECT_EQ(kMp3Bitrates[size_t(l.abrBitrateIndex)], l.abrBitrate);
    EXPECT_EQ(kMp3Bitrates[size_t(l.vbrMaxBitrateIndex)], l.vbrMaxBitrate);
    EXPECT_EQ(kMp3Bitrates[size_t(l.vbrMinBitrateIndex)], l.vbrMinBitrate);
    EXPECT_EQ(kLameVbrMethods[size_t(l.vbrMethodIndex)], l.vbrMethod);
    EXPECT_EQ(kLamePresets[size_t(l.presetIndex)], l.preset);
    EXPECT_EQ(kLameResampleRates[size_t(l.resampleRateIndex)], l.resampleRate);
    const auto& g = s.mp3GoGo;
    EXPECT_EQ(kMp3Bitrates[size_t(g.bitrateIndex)], g.bitrate);
    EXPECT_EQ(kGoGoEmphasis[size_t(g.emphasisIndex)], g.emphasis);
    EXPECT_EQ(kBladeGoGoSampleRates[size_t(g.resampleRateIndex)], g.resampleRate);
    EXPECT_EQ(kBladeBitrates[size_t(s.mp3Blade.bitrateIndex)], s.mp3Blade.bitrate);
    EXPECT_EQ(kOggQualities[size_t(s.oggVorbis.qualityPosition)], s.oggVorbis.quality);
    EXPECT_EQ(kOggBitrates[size_t(s.oggVorbis.abrBitrateIndex)], s.oggVorbis.abrBitrate);
    EXPECT_EQ(kApeLevels[size_t(s.apeMonkey.compressionIndex)], s.apeMonkey.compressionLevel);
}

TEST(ConverterSettings, EncodeAndDecodeAreInverseFieldByField) {
    std::array<uint8_t, kSettingsFileSize> image{};
    // The pattern i × 7 + 3 gives neighbouring bytes different values, so a field read at the
    // wrong offset or width would change the re-encoded image.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + 3);
    // The whole image is compared, including the check value and reserved bytes, so decoding may
    // drop no byte.
    EXPECT_EQ(EncodeSettings(DecodeSettings(image)), image);
    // Little-endian fields at their fixed offsets.
    const ConverterSettings s = DecodeSettings(image);
    // vbrQuality must be the little-endian 32-bit value at bytes 1176 to 1179.
    EXPECT_EQ(uint32_t(s.mp3Lame.vbrQuality),
              uint32_t(image[1176] | image[1177] << 8 | image[1178] << 16 | image[1179] << 24));
    // The last two bytes, 1334 and 1335, hold bytesPerSample.
    EXPECT_EQ(s.apeMonkey.pcm.bytesPerSample, image[1334] | image[1335] << 8);
    EXPECT_EQ(s.filesAtOnce, image[1042]);
    EXPECT_EQ(s.tagOptions, image[1043]);
}

TEST(ConverterSettings, CheckValueDependsOnlyOnTheLastByte) {
    struct Case {
        uint8_t lastByte;
        int32_t expected;
    };
    // The expected value is 1332 plus the last byte read as signed: 0x7F gives 1459, 0x80 gives
    // 1204 and 0xFF gives 1331.
    for (const Case& c : {Case{0x00, 1332}, Case{0x7F, 1459}, Case{0x80, 1204}, Case{0xFF, 1331}}) {
        ConverterSettings s = DefaultSettings();
        // lastByte goes into the high byte, which is the image's last byte; the low byte stays 2.
        s.apeMonkey.pcm.bytesPerSample = uint16_t(c.lastByte << 8 | 2);
        EXPECT_EQ(ComputeSettingsCheckValue(s), c.expected);
        s.targetFormat = 5;  // no other field counts
        std::memset(s.general.outputFolder, 'x', 100);
        EXPECT_EQ(ComputeSettingsCheckValue(s), c.expected);
    }
}

TEST(ConverterSettings, SanitizeResetsEveryOutOfRangeIndexWithItsValue) {
    ConverterSettings s = DefaultSettings();
    s.targetFormat = kLastTargetCode + 1;
    s.general.existingFilePolicy = ExistingFilePolicy(0);
    s.wavPcm.channelCount = 3;
    s.mp3Lame.cbrBitrateIndex = 17;
    s.mp3Lame.cbrBitrate = 999;
    s.mp3Lame.presetIndex = -1;
    s.mp3GoGo.emphasis = 2;
    s.oggVorbis.qualityPosition = 12;
    s.apeMonkey.compressionIndex = 5;
    // A nonzero high byte puts the width out of range, so it is reset to 2.
    s.apeMonkey.pcm.bytesPerSample = 0xFF02;
    s.filesAtOnce = kMaxFilesAtOnce + 1;
    // Fills every byte with 'a' and leaves no terminator, so sanitising must write the NUL itself.
    std::memset(s.general.outputFolder, 'a', sizeof s.general.outputFolder);
    SanitizeSettings(s);
    const ConverterSettings d = DefaultSettings();
    EXPECT_EQ(s.targetFormat, 1);  // past the last target code
    EXPECT_EQ(s.general.existingFilePolicy, ExistingFilePolicy::Rename);
    EXPECT_EQ(s.wavPcm.channelCount, 2);
    EXPECT_EQ(s.mp3Lame.cbrBitrateIndex, d.mp3Lame.cbrBitrateIndex);
    EXPECT_EQ(s.mp3Lame.cbrBitrate, d.mp3Lame.cbrBitrate);
    // An out-of-range index is reset together with its value, here preset index 1 and preset 0.
    EXPECT_EQ(s.mp3Lame.presetIndex, 1);
    EXPECT_EQ(s.mp3Lame.preset, 0);
    EXPECT_EQ(s.mp3GoGo.emphasis, 1);
    EXPECT_EQ(s.oggVorbis.qualityPosition, 5);
    EXPECT_EQ(s.oggVorbis.quality, 0.5f);
    EXPECT_EQ(s.apeMonkey.compressionLevel, 2000);
    EXPECT_EQ(s.apeMonkey.pcm.bytesPerSample, 2);
    EXPECT_EQ(s.general.outputFolder[1023], '\0');
    EXPECT_EQ(s.filesAtOnce, 0);  // one per core
    // In-range values are left alone.
    ConverterSettings valid = DefaultSettings();
    // Index 0 with bitrate 8 is a matching pair, so the image must come back unchanged.
    valid.mp3Lame.cbrBitrateIndex = 0;
    valid.mp3Lame.cbrBitrate = 8;
    valid.general.afterConversion = AfterConversion::DeleteSource;
    valid.filesAtOnce = kMaxFilesAtOnce;
    ConverterSettings copy = valid;
    SanitizeSettings(copy);
    EXPECT_EQ(Image(copy), Image(valid));
}

TEST(ConverterSettings, SanitizeResetsPairsWhoseValueDisagreesWithItsIndex) {
    // Each case breaks one pair while keeping its index in range; the engines read the value,
    // so both fields must come back as the defaults.
    struct Case {
        const char* name;
        void (*spoil)(ConverterSettings&);
    };
    const Case cases[] = {
        {"ogg resample rate", [](ConverterSettings& s) { s.oggVorbis.resampleRate = 1; }},
        {"ogg abr bitrate", [](ConverterSettings& s) { s.oggVorbis.abrBitrateIndex = 0; }},
        {"ogg true vbr bitrate", [](ConverterSettings& s) { s.oggVorbis.trueVbrBitrate = 0; }},
        {"ogg quality", [](ConverterSettings& s) { s.oggVorbis.quality = 0.05f; }},
        {"lame cbr bitrate", [](ConverterSettings& s) { s.mp3Lame.cbrBitrateIndex = 0; }},
        {"lame resample rate", [](ConverterSettings& s) { s.mp3Lame.resampleRate = 96000; }},
        {"lame preset", [](ConverterSettings& s) { s.mp3Lame.preset = 1000; }},
        {"blade sample rate", [](ConverterSettings& s) { s.mp3Blade.sampleRateIndex = 0; }},
        {"blade bitrate", [](ConverterSettings& s) { s.mp3Blade.bitrate = 1; }},
        {"gogo vbr max", [](ConverterSettings& s) { s.mp3GoGo.vbrMaxBitrate = 8; }},
        {"gogo emphasis", [](ConverterSettings& s) { s.mp3GoGo.emphasisIndex = 2; }},
        {"ape level", [](ConverterSettings& s) { s.apeMonkey.compressionLevel = 4000; }},
    };
    // The default record's bytes, which every spoiled record must return to.
    const auto defaults = Image(DefaultSettings());
    for (const Case& c : cases) {
        ConverterSettings s = DefaultSettings();
        c.spoil(s);
        // Guard: the spoil must really change the bytes, or the case would prove nothing.
        ASSERT_NE(Image(s), defaults) << c.name;
        SanitizeSettings(s);
        // Both the index and the value are reset, so the whole image equals the defaults again.
        EXPECT_EQ(Image(s), defaults) << c.name;
    }
}

TEST_F(SettingsStoreTest, FirstStartUsesDefaultsAndCloseWritesThem) {
    SettingsStore store;
    // true means read the file; a fresh folder holds none, so the defaults are used.
    store.LoadSettings(true);
    EXPECT_EQ(store.Record().targetFormat, 1);
    // The argument is stored as the target format at byte 4, as the later tests check.
    store.SaveSettings(1);
    const auto bytes = ReadBytes(SettingsPath());
    ASSERT_EQ(bytes.size(), 1336u);
    // The check value 1332 sits in the first two bytes.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 1332);
    ConverterSettings expected = DefaultSettings();
    expected.checkValue = 1332;
    EXPECT_EQ(bytes, Image(expected));
}

TEST_F(SettingsStoreTest, RejectedFilesGiveDefaults) {
    ConverterSettings custom = DefaultSettings();
    custom.targetFormat = 3;
    custom.mp3Lame.vbrQuality = 7;
    // 1332 is correct here because the last byte of the defaults is 0.
    custom.checkValue = 1332;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto valid = Image(custom);
    auto wrongCheck = valid;
    // 0x35 turns the check value into 1333.
    wrongCheck[0] = 0x35;
    auto shortFile = valid;
    // One byte short, 1335 in all.
    shortFile.pop_back();
    for (const Case& c :
         {Case{"wrong check value", wrongCheck}, Case{"short", shortFile}, Case{"empty", {}}}) {
        WriteBytes(SettingsPath(), c.bytes);
        SettingsStore store;
        store.LoadSettings(true);
        EXPECT_EQ(store.Record().targetFormat, 1) << c.name;
        // The default vbrQuality of 0 shows that nothing from the rejected file got in.
        EXPECT_EQ(store.Record().mp3Lame.vbrQuality, 0) << c.name;
    }
    WriteBytes(SettingsPath(), valid);
    SettingsStore store;
    store.LoadSettings(true);
    EXPECT_EQ(store.Record().targetFormat, 3);
    EXPECT_EQ(store.Record().mp3Lame.vbrQuality, 7);
}

TEST_F(SettingsStoreTest, LastByteFFLoadsOnlyWithCheckValue1331) {
    ConverterSettings custom = DefaultSettings();
    custom.targetFormat = 4;
    // The last byte becomes 0xFF, for which the check value is 1331.
    custom.apeMonkey.pcm.bytesPerSample = 0xFF02;
    for (int32_t check : {1332, 1331}) {
        custom.checkValue = check;
        WriteBytes(SettingsPath(), Image(custom));
        SettingsStore store;
        store.LoadSettings(true);
        // 1332 is rejected, giving the default target 1, while 1331 is accepted, giving target 4.
        EXPECT_EQ(store.Record().targetFormat, check == 1331 ? 4 : 1);
        // A loaded out-of-range width falls back, so the next save carries 1332 again.
        EXPECT_EQ(store.Record().apeMonkey.pcm.bytesPerSample, 2);
    }
}

TEST_F(SettingsStoreTest, LoadingNeverMovesTheCurrentFolderAndSavesGoToTheStartFolder) {
    ScratchDir output;
    ConverterSettings custom = DefaultSettings();
    custom.general.outputLocation = OutputLocation::OutputFolder;
    // The folder path ends with a slash.
    SetOutputFolder(custom.general, output.Path().string() + "/");
    custom.checkValue = 1332;
    WriteBytes(SettingsPath(), Image(custom));
    SettingsStore store;
    const std::string before = CurrentDirectory();
    EXPECT_TRUE(store.LoadSettings(true));
    EXPECT_EQ(CurrentDirectory(), before);
    EXPECT_EQ(store.Record().general.outputLocation, OutputLocation::OutputFolder);
    // The save goes to the start folder even though an output folder is set.
    store.SaveSettings(6);
    EXPECT_EQ(ReadBytes(SettingsPath())[4], 6);
    // Nothing is written into the output folder.
    EXPECT_FALSE(PathExists(output / "Settings.dat"));
}

TEST_F(SettingsStoreTest, VanishedOutputFolderIsKeptWithEncoderSettings) {
    ConverterSettings custom = DefaultSettings();
    custom.general.outputLocation = OutputLocation::OutputFolder;
    SetOutputFolder(custom.general, dir_ / "gone/");
    // Blade index 0 with bitrate 32 is a matching pair, so sanitising keeps it.
    custom.mp3Blade.bitrateIndex = 0;
    custom.mp3Blade.bitrate = 32;
    custom.checkValue = 1332;
    WriteBytes(SettingsPath(), Image(custom));
    SettingsStore store;
    store.LoadSettings(true);
    // Conversions into it fail with a reason; nothing silently goes beside the source.
    EXPECT_EQ(store.Record().general.outputLocation, OutputLocation::OutputFolder);
    // The missing folder is kept as stored, with its trailing slash.
    EXPECT_EQ(std::string(store.Record().general.outputFolder), dir_ / "gone/");
    EXPECT_EQ(store.Record().mp3Blade.bitrate, 32);
}

TEST_F(SettingsStoreTest, RestoreDefaultsDeletesTheFileAtOnce) {
    ConverterSettings custom = DefaultSettings();
    custom.targetFormat = 5;
    custom.checkValue = 1332;
    WriteBytes(SettingsPath(), Image(custom));
    SettingsStore store;
    store.LoadSettings(true);
    ASSERT_EQ(store.Record().targetFormat, 5);
    // false restores the defaults: the file is deleted at once and the record is reset.
    store.LoadSettings(false);
    EXPECT_FALSE(PathExists(SettingsPath()));
    EXPECT_EQ(store.Record().targetFormat, 1);
    store.SaveSettings(0);  // no target checked: the stored one stays
    // Byte 4 still holds target 1 from the defaults.
    EXPECT_EQ(ReadBytes(SettingsPath())[4], 1);
}

TEST_F(SettingsStoreTest, AMissingFolderIsMadeAndAFileInTheWayIsReported) {
    // A store whose settings path lies in a folder that does not exist yet.
    SettingsStore store(dir_ / "no-such-folder/Settings.dat");
    store.LoadSettings(true);
    // Saving creates the missing folder and writes the full 1336 bytes.
    EXPECT_TRUE(store.SaveSettings(2));
    EXPECT_EQ(ReadBytes(dir_ / "no-such-folder/Settings.dat").size(), 1336u);

    // A regular file sits where the folder would have to be.
    WriteBytes(dir_ / "in-the-way", {'x'});
    SettingsStore blocked(dir_ / "in-the-way/Settings.dat");
    blocked.LoadSettings(true);
    std::string error;
    // The save fails, and its message names the path that is in the way.
    EXPECT_FALSE(blocked.SaveSettings(2, &error));
    EXPECT_NE(error.find("in-the-way"), std::string::npos) << error;
}

}  // namespace
}  // namespace vlk
