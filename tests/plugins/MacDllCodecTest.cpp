// SPDX-License-Identifier: GPL-3.0-or-later
// MACDll.so against the outside world: the reference encoder's files and ffmpeg's decoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "plugins/MacDllTestSupport.h"

namespace vlk::test {
namespace {

const char* const kFixtures[] = {"pluck_s16_44k", "pink_m8_22k", "sine_m16_48k", "special_s16_44k",
                                 "pink_s24_44k"};
const int kLevels[] = {1000, 2000, 3000, 4000, 5000};

std::string FixtureDir() {
    return DataDir() + "/ape";
}

// The PCM of a fixture source (they all have the canonical 44-byte header).
std::vector<uint8_t> SourcePcm(const std::string& name) {
    std::vector<uint8_t> wav = ReadBytes(FixtureDir() + "/" + name + ".wav");
    return std::vector<uint8_t>(wav.begin() + std::min<size_t>(44, wav.size()), wav.end());
}

class MacDllCodec : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dll_.Ok()) << "MACDll.so missing or incomplete in " << BinaryDir()
                               << "/Plugins";
        ASSERT_TRUE(std::filesystem::exists(FixtureDir() + "/README.md"))
            << "the reference files are missing from " << FixtureDir();
    }
    MacDll dll_;
    ScratchDir dir_;
};

TEST_F(MacDllCodec, DecodesEveryReferenceFileToItsSource) {
    for (const char* name : kFixtures) {
        const std::vector<uint8_t> source = SourcePcm(name);
        ASSERT_FALSE(source.empty()) << name;
        for (int level : kLevels) {
            const std::string ape =
                FixtureDir() + "/" + name + "_c" + std::to_string(level) + ".ape";
            const Decoded d = Decompress(dll_, ape);
            EXPECT_EQ(d.open_error, 0) << ape;
            EXPECT_EQ(d.error, 0) << ape;
            EXPECT_TRUE(d.pcm == source)
                << ape << ": decoded " << d.pcm.size() << " bytes, source " << source.size();
        }
    }
}

// Our frame data must equal the reference encoder's byte for byte (descriptor, header, seek
// table and MD5 may differ: the reference stores the WAV header and sizes its table its own way).
TEST_F(MacDllCodec, FrameDataEqualsTheReferenceEncodersAtEveryLevel) {
    for (const char* name : kFixtures) {
        const std::vector<uint8_t> wav = ReadBytes(FixtureDir() + "/" + name + ".wav");
        ASSERT_GE(wav.size(), 44u) << name << ".wav is missing or cut";
        const std::vector<uint8_t> source = SourcePcm(name);
        const mac::WAVEFORMATEX wf =
            PcmFormat(LoadLe16(&wav[22]), LoadLe16(&wav[34]), LoadLe32(&wav[24]));
        for (int level : kLevels) {
            const std::string label = std::string(name) + " level " + std::to_string(level);
            const std::string ours_path = dir_ / "ours.ape";
            ASSERT_EQ(Compress(dll_, ours_path, wf, source, level, 1 << 16), 0) << label;
            const std::vector<uint8_t> ours = ReadBytes(ours_path);
            const std::vector<uint8_t> ref =
                ReadBytes(FixtureDir() + "/" + name + "_c" + std::to_string(level) + ".ape");
            ApeLayout a, r;
            ASSERT_TRUE(ParseApe(ours, a)) << label;
            ASSERT_TRUE(ParseApe(ref, r)) << label;
            EXPECT_EQ(a.frames, r.frames) << label;
            EXPECT_EQ(a.final_blocks, r.final_blocks) << label;
            EXPECT_EQ(a.blocks_per_frame, r.blocks_per_frame) << label;
            const uint8_t* x = ours.data() + a.frame0;
            const uint8_t* y = ref.data() + r.frame0;
            size_t diff = 0;
            const size_t common = std::min(a.frame_bytes, r.frame_bytes);
            while (diff < common && x[diff] == y[diff]) ++diff;
            if (diff == common && a.frame_bytes == r.frame_bytes) continue;
            // Name the frame holding the first difference, by the reference's seek table.
            size_t frame = 0;
            while (frame + 1 < r.seek.size() && r.seek[frame + 1] - r.seek[0] <= diff) ++frame;
            ADD_FAILURE() << label << ": frame data differs at byte " << diff << " (frame " << frame
                          << ", byte " << diff - (r.seek[frame] - r.seek[0])
                          << " into it); lengths ours " << a.frame_bytes << ", reference "
                          << r.frame_bytes;
        }
    }
}

struct RoundTrip {
    int channels;
    int bits;
    const char* kind;
};

// Every file we write decodes with ffmpeg (CRCs checked) to exactly the source PCM, at every
// level, width and channel count. 100000 blocks make two frames at levels up to 3000.
TEST_F(MacDllCodec, FfmpegDecodesOurFilesToTheSourcePcm) {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    const RoundTrip cases[] = {{1, 8, "pink"},  {2, 8, "loud"},  {1, 16, "sweep"}, {2, 16, "pink"},
                               {1, 24, "loud"}, {2, 24, "loud"}, {2, 24, "pink"},  {2, 16, "loud"}};
    for (const RoundTrip& c : cases) {
        const std::vector<uint8_t> pcm = SynthPcm(c.kind, c.channels, c.bits, 100000);
        for (int level : kLevels) {
            std::ostringstream label;
            label << c.channels << " ch " << c.bits << "-bit " << c.kind << " level " << level;
            const std::string path = dir_ / "rt.ape";
            ASSERT_EQ(Compress(dll_, path, PcmFormat(c.channels, c.bits, 8000), pcm, level, 4096),
                      0)
                << label.str();
            std::vector<uint8_t> decoded;
            std::string errors;
            ASSERT_TRUE(FfmpegDecode(path, c.bits, decoded, &errors)) << label.str() << errors;
            EXPECT_EQ(errors, "") << label.str();
            EXPECT_TRUE(decoded == pcm)
                << label.str() << ": ffmpeg gave " << decoded.size() << " bytes of " << pcm.size();
        }
    }
}

// 16-bit frames of silence, identical channels and one silent channel take the special paths.
TEST_F(MacDllCodec, SpecialFramesRoundTripThroughFfmpegAndOurDecoder) {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
    const uint32_t frame = 73728;
    const std::vector<uint8_t> noise = SynthPcm("pink", 1, 16, frame);
    std::vector<uint8_t> pcm(size_t(frame) * 4 * 4, 0);  // frame 0: digital silence
    for (uint32_t i = 0; i < frame; ++i) {
        for (int k = 0; k < 2; ++k) {
            const uint8_t b = noise[2 * i + k];
            pcm[size_t(frame) * 4 * 1 + 4 * i + k] = b;  // frame 1: identical channels
            pcm[size_t(frame) * 4 * 1 + 4 * i + 2 + k] = b;
            pcm[size_t(frame) * 4 * 2 + 4 * i + 2 + k] = b;  // frame 2: channel 0 silent
            pcm[size_t(frame) * 4 * 3 + 4 * i + k] = b;      // frame 3: channel 1 silent
        }
    }
    const std::string path = dir_ / "special.ape";
    ASSERT_EQ(Compress(dll_, path, PcmFormat(2, 16, 44100), pcm, 2000, 1 << 16), 0);
    std::vector<uint8_t> decoded;
    std::string errors;
    ASSERT_TRUE(FfmpegDecode(path, 16, decoded, &errors)) << errors;
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(decoded == pcm);
    EXPECT_TRUE(Decompress(dll_, path).pcm == pcm);
    // The silent frame costs a CRC, a flags word and the coder's five flush bytes.
    ApeLayout layout;
    ASSERT_TRUE(ParseApe(ReadBytes(path), layout));
    ASSERT_EQ(layout.seek.size(), 4u);
    EXPECT_EQ(layout.seek[1] - layout.seek[0], 13u);
}

// The descriptor's MD5 covers stored WAV header, frame data, WAV tail, header and seek table, in
// that order; checked with md5sum on a file that has all of them.
TEST_F(MacDllCodec, DescriptorMd5CoversHeaderFramesTailAndSeekTable) {
    if (!HaveTool("md5sum")) GTEST_SKIP() << "md5sum not installed";
    const std::vector<uint8_t> pcm = SynthPcm("pink", 2, 16, 80000);
    const std::vector<uint8_t> wav = MakeWav(2, 44100, 16, pcm);
    const std::string path = dir_ / "md5.ape";
    int error = -1;
    mac::APE_COMPRESS_HANDLE c = dll_.compress_create(&error);
    ASSERT_NE(c, nullptr);
    const mac::WAVEFORMATEX wf = PcmFormat(2, 16, 44100);
    ASSERT_EQ(dll_.compress_start(c, path.c_str(), &wf, int64_t(pcm.size()), 2000, wav.data(), 44),
              0);
    ASSERT_EQ(dll_.compress_add(c, const_cast<uint8_t*>(pcm.data()), int(pcm.size())), 0);
    uint8_t tail[6] = {'L', 'I', 'S', 'T', 0, 0};
    ASSERT_EQ(dll_.compress_finish(c, tail, 6, 6), 0);
    dll_.compress_destroy(c);

    const std::vector<uint8_t> file = ReadBytes(path);
    ApeLayout layout;
    ASSERT_TRUE(ParseApe(file, layout));
    const size_t header = 52, seek = 52 + 24, stored = seek + 4 * layout.seek_entries;
    ASSERT_EQ(stored + 44, layout.frame0);
    std::vector<uint8_t> covered(file.begin() + stored,
                                 file.begin() + layout.frame0 + layout.frame_bytes + 6);
    covered.insert(covered.end(), file.begin() + header, file.begin() + stored);
    WriteBytes(dir_ / "covered.bin", covered);
    std::string sum;
    ASSERT_EQ(RunCommand("md5sum " + ShellQuote(dir_ / "covered.bin"), &sum), 0);
    std::string stored_md5;
    for (int i = 0; i < 16; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", file[36 + i]);
        stored_md5 += hex;
    }
    EXPECT_EQ(sum.substr(0, 32), stored_md5);

    // The tail comes back through the interface and does not disturb ffmpeg.
    mac::APE_DECOMPRESS_HANDLE d = dll_.decompress_create(path.c_str(), nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dll_.decompress_get_info(d, mac::APE_INFO_WAV_TERMINATING_BYTES, 0, 0), 6);
    uint8_t back[6] = {};
    EXPECT_EQ(
        dll_.decompress_get_info(d, mac::APE_INFO_WAV_TERMINATING_DATA, int64_t(intptr_t(back)), 6),
        0);
    EXPECT_EQ(std::memcmp(back, tail, 6), 0);
    dll_.decompress_destroy(d);
    if (HaveTool("ffmpeg")) {
        std::vector<uint8_t> ff;
        ASSERT_TRUE(FfmpegDecode(path, 16, ff));
        EXPECT_TRUE(ff == pcm);
    }
}

}  // namespace
}  // namespace vlk::test
