// SPDX-License-Identifier: GPL-3.0-or-later
// The APE decoder engine through the MACDll plug-in, on files made by the reference encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ByteOrder.h"
#include "engines/Engines.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using Bytes = std::vector<uint8_t>;

std::string Fixture(const std::string& name) {
    return test::DataDir() + "/ape/" + name;
}

StepPlan MakeTask(const std::string& source, const std::string& destination) {
    StepPlan task;
    task.source = source;
    task.destination = destination;
    task.base = 0;
    task.span = 30;
    return task;
}

class DecApeMonkeyThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(Fixture("README.md")))
            << "the reference files are missing from " << Fixture("");
    }
    test::ScratchDir dir_;
};

// What follows the "data" chunk's header.
Bytes AudioOf(const Bytes& wav) {
    static constexpr char kData[] = {'d', 'a', 't', 'a'};
    const auto at = std::search(wav.begin(), wav.end(), std::begin(kData), std::end(kData));
    return at == wav.end() ? Bytes() : Bytes(at + 8, wav.end());
}

TEST_F(DecApeMonkeyThreadTest, ReferenceFilesDecodeToTheirSources) {
    for (const char* name :
         {"pluck_s16_44k", "pink_m8_22k", "sine_m16_48k", "special_s16_44k", "pink_s24_44k"}) {
        const Bytes source = test::ReadBytes(Fixture(std::string(name) + ".wav"));
        for (const char* level : {"1000", "3000", "5000"}) {
            const std::string ape = Fixture(std::string(name) + "_c" + level + ".ape");
            ConversionTask task(MakeTask(ape, dir_ / "out.wav"));
            DecApeMonkeyThread(&task);
            EXPECT_EQ(task.Status(), StepStatus::Done) << name << " " << level;
            EXPECT_EQ(task.progress, 30);
            // The same audio after the header, which for 24 bits is WAVE_FORMAT_EXTENSIBLE where
            // the source's is a plain one.
            const Bytes out = test::ReadBytes(dir_ / "out.wav");
            EXPECT_EQ(AudioOf(out), AudioOf(source)) << name << " " << level;
            EXPECT_EQ(LoadLe16(&out[20]), source[34] > 16 ? 0xFFFE : 1) << name;
        }
    }
}

TEST_F(DecApeMonkeyThreadTest, DamagedOrForeignFilesFail) {
    Bytes damaged = test::ReadBytes(Fixture("pluck_s16_44k_c2000.ape"));
    damaged[damaged.size() / 2] ^= 0x40;
    test::WriteBytes(dir_ / "damaged.ape", damaged);
    Bytes truncated = test::ReadBytes(Fixture("pluck_s16_44k_c2000.ape"));
    truncated.resize(truncated.size() * 2 / 3);
    test::WriteBytes(dir_ / "truncated.ape", truncated);
    test::WriteBytes(dir_ / "text.ape", {'h', 'e', 'l', 'l', 'o'});
    test::WriteBytes(dir_ / "empty.ape", {});
    struct Case {
        const char* name;
        FailReason reason;
    };
    for (const Case& c :
         {Case{"damaged.ape", FailReason::CodecError},
          Case{"truncated.ape", FailReason::CodecError},
          Case{"text.ape", FailReason::NotThisFormat}, Case{"empty.ape", FailReason::NoAudio},
          Case{"missing.ape", FailReason::SourceUnreadable}}) {
        ConversionTask task(MakeTask(dir_ / c.name, dir_ / "out.wav"));
        DecApeMonkeyThread(&task);
        EXPECT_EQ(task.Status(), StepStatus::Failed) << c.name;
        EXPECT_EQ(task.outcome.reason, c.reason) << c.name << ": " << task.Outcome().Text();
    }
}

TEST_F(DecApeMonkeyThreadTest, CancelStopsInsideTheFirstFrame) {
    // The plug-in watches the flag while it decodes a frame (up to half a minute of audio), so
    // not even the first request's blocks arrive.
    ConversionTask task(MakeTask(Fixture("pluck_s16_44k_c1000.ape"), dir_ / "out.wav"));
    task.cancel = 1;
    DecApeMonkeyThread(&task);
    EXPECT_EQ(task.Status(), StepStatus::Cancelled);
    EXPECT_EQ(test::ReadBytes(dir_ / "out.wav").size(), 44u);
    // The decoder let go of the source.
    std::filesystem::copy_file(Fixture("pluck_s16_44k_c1000.ape"), dir_ / "copy.ape");
    ConversionTask again(MakeTask(dir_ / "copy.ape", dir_ / "out2.wav"));
    DecApeMonkeyThread(&again);
    EXPECT_TRUE(std::filesystem::remove(dir_ / "copy.ape"));
}

}  // namespace
}  // namespace vlk
