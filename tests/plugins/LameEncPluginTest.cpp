// SPDX-License-Identifier: GPL-3.0-or-later
// Lame_Enc.so through its published entry points: both configuration kinds, chunk sizes, handle
// checks, and beWriteVBRHeader completing the header frame of the stream finished last.
#include <cstring>

#include "BladeEncInterface.h"
#include "base/PluginLibrary.h"
#include "engines/CodecTestSupport.h"

namespace vlk {
namespace {

using namespace vlk::test;

// Fixture that resolves the BladeEnc-style entry points of the Lame_Enc library. EncodeFile runs
// init, encode, deinit and close in that order, and Plain and Lame build the two configuration
// kinds.
class LameEncPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(lib.IsLoaded());
        ASSERT_TRUE(lib.Resolve("beInitStream", init) && lib.Resolve("beEncodeChunk", encode) &&
                    lib.Resolve("beDeinitStream", deinit) && lib.Resolve("beCloseStream", close) &&
                    lib.Resolve("beVersion", version) &&
                    lib.Resolve("beWriteVBRHeader", writeVbrHeader));
    }

    // Encodes interleaved PCM of the stream's channel count into path; returns the init code.
    BE_ERR EncodeFile(BE_CONFIG config, const std::vector<int16_t>& pcm, const std::string& path,
                      uint32_t* samplesPerChunk = nullptr) {
        // chunk receives the number of interleaved 16-bit samples per encode call, e.g. 2304 for
        // stereo (1152 per channel). bufferSize receives the output bytes one call may produce.
        uint32_t chunk = 0, bufferSize = 0;
        HBE_STREAM stream = nullptr;
        const BE_ERR error = init(&config, &chunk, &bufferSize, &stream);
        // The chunk size is reported even when init fails, and the failure cases expect 0.
        if (samplesPerChunk) *samplesPerChunk = chunk;
        if (error != BE_ERR_SUCCESSFUL) return error;
        std::vector<uint8_t> mp3(bufferSize), file;
        std::vector<int16_t> block(chunk);
        // The last chunk may be short: only its first n samples are copied and passed, and block's
        // stale tail is ignored.
        for (size_t at = 0; at < pcm.size(); at += chunk) {
            const size_t n = std::min<size_t>(chunk, pcm.size() - at);
            std::copy(pcm.begin() + long(at), pcm.begin() + long(at + n), block.begin());
            uint32_t bytes = 0;
            EXPECT_EQ(encode(stream, uint32_t(n), block.data(), mp3.data(), &bytes), 0u);
            file.insert(file.end(), mp3.begin(), mp3.begin() + bytes);
        }
        uint32_t bytes = 0;
        // deinit flushes the frames still buffered. Its bytes come after all chunk output, and the
        // file is written only after close.
        EXPECT_EQ(deinit(stream, mp3.data(), &bytes), 0u);
        file.insert(file.end(), mp3.begin(), mp3.begin() + bytes);
        EXPECT_EQ(close(stream), 0u);
        WriteBytes(path, file);
        return error;
    }

    static BE_CONFIG Plain(uint32_t rate, uint8_t mode, uint16_t kbps) {
        BE_CONFIG c;
        // Zeroing the whole struct leaves every field not set below at 0.
        std::memset(&c, 0, sizeof c);
        c.dwConfig = BE_CONFIG_MP3;
        c.format.mp3.dwSampleRate = rate;
        c.format.mp3.byMode = mode;
        c.format.mp3.wBitrate = kbps;
        return c;
    }
    static BE_CONFIG Lame(int32_t mode, bool vbr) {
        BE_CONFIG c;
        std::memset(&c, 0, sizeof c);
        c.dwConfig = BE_CONFIG_LAME;
        c.format.LHV1.dwStructVersion = 1;
        c.format.LHV1.dwStructSize = 331;
        c.format.LHV1.dwSampleRate = 44100;
        c.format.LHV1.nMode = mode;
        c.format.LHV1.dwBitrate = 128;
        c.format.LHV1.bEnableVBR = vbr;
        c.format.LHV1.nVBRQuality = 4;
        c.format.LHV1.bWriteVBRHeader = 1;
        return c;
    }

    PluginLibrary lib{"Lame_Enc"};
    BEINITSTREAM init = nullptr;
    BEENCODECHUNK encode = nullptr;
    BEDEINITSTREAM deinit = nullptr;
    BECLOSESTREAM close = nullptr;
    BEVERSION version = nullptr;
    BEWRITEVBRHEADER writeVbrHeader = nullptr;
    ScratchDir dir;
};

TEST_F(LameEncPlugin, ReportsItsVersion) {
    BE_VERSION v;
    // Filling with 0xEE makes any field that version leaves unwritten fail the major-version
    // check.
    std::memset(&v, 0xEE, sizeof v);
    version(&v);
    EXPECT_EQ(v.byMajorVersion, 3);
    EXPECT_NE(std::string(v.zHomepage).find("lame"), std::string::npos);
}

TEST_F(LameEncPlugin, ConfigurationKinds) {
    struct Case {
        const char* name;
        BE_CONFIG config;
        BE_ERR error;
        uint32_t samplesPerChunk;
    };
    BE_CONFIG unknown = Plain(44100, BE_MP3_MODE_STEREO, 128);
    // A configuration kind the plugin does not know, built from an otherwise valid plain config.
    unknown.dwConfig = 7;
    const Case cases[] = {
        {"plain stereo", Plain(44100, BE_MP3_MODE_STEREO, 128), BE_ERR_SUCCESSFUL, 2304},
        {"plain mono", Plain(32000, BE_MP3_MODE_MONO, 64), BE_ERR_SUCCESSFUL, 1152},
        {"plain at 22050", Plain(22050, BE_MP3_MODE_STEREO, 128), BE_ERR_INVALID_FORMAT_PARAMETERS,
         0},
        {"unknown kind", unknown, BE_ERR_INVALID_FORMAT, 0},
        {"lame joint stereo", Lame(BE_MP3_MODE_JSTEREO, false), BE_ERR_SUCCESSFUL, 2304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The channel count follows from the expected chunk: 1152 means mono. Refused cases fall
        // to 2, which they never use.
        const size_t channels = c.samplesPerChunk == 1152 ? 1 : 2;
        // 20000 sample frames are always synthesized at 44100, whatever rate the config names.
        const auto pcm = Sines(44100, 20000, std::vector<double>(channels, 440.0));
        uint32_t chunk = 0;
        EXPECT_EQ(EncodeFile(c.config, pcm, dir / "out.mp3", &chunk), c.error);
        if (c.error != BE_ERR_SUCCESSFUL) continue;
        EXPECT_EQ(chunk, c.samplesPerChunk);
        if (HaveOracles()) {
            const ProbeFacts facts = Probe(dir / "out.mp3");
            EXPECT_EQ(facts.codec, "mp3");
            EXPECT_EQ(facts.channels, int(channels));
        }
    }
}

TEST_F(LameEncPlugin, RefusesHandlesItDidNotGiveOrHasClosed) {
    BE_CONFIG config = Plain(44100, BE_MP3_MODE_STEREO, 128);
    uint32_t chunk = 0, bufferSize = 0, bytes = 0;
    HBE_STREAM stream = nullptr;
    ASSERT_EQ(init(&config, &chunk, &bufferSize, &stream), 0u);
    std::vector<uint8_t> mp3(bufferSize);
    std::vector<int16_t> pcm(chunk, 0);
    // More than one chunk could overrun the buffer size the stream reported.
    std::vector<int16_t> tooMuch(8 * size_t(chunk), 0);
    EXPECT_EQ(encode(stream, 8 * chunk, tooMuch.data(), mp3.data(), &bytes),
              BE_ERR_INVALID_FORMAT_PARAMETERS);
    // The address of a local int was never returned by init, so it must be rejected like null.
    int foreign = 0;
    EXPECT_EQ(encode(&foreign, chunk, pcm.data(), mp3.data(), &bytes), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(encode(nullptr, chunk, pcm.data(), mp3.data(), &bytes), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(close(stream), 0u);
    // A closed handle is refused by close and deinit alike.
    EXPECT_EQ(close(stream), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(deinit(stream, mp3.data(), &bytes), BE_ERR_INVALID_HANDLE);
}

TEST_F(LameEncPlugin, WriteVbrHeaderCompletesTheFrameOfTheLastStream) {
    const auto pcm = Sines(44100, 3 * 44100, {440.0, 660.0});
    ASSERT_EQ(EncodeFile(Lame(BE_MP3_MODE_JSTEREO, true), pcm, dir / "vbr.mp3"), 0u);
    const auto before = ReadBytes(dir / "vbr.mp3");
    // A file the same size as the stream's output, but all zeros.
    WriteBytes(dir / "other.mp3", std::vector<uint8_t>(before.size(), 0));
    // A file that does not start with this stream's frame is left alone.
    EXPECT_EQ(writeVbrHeader((dir / "other.mp3").c_str()), BE_ERR_INVALID_FORMAT);
    EXPECT_EQ(ReadBytes(dir / "other.mp3"), std::vector<uint8_t>(before.size(), 0));

    // Encoding again makes vbr.mp3's stream the one finished last, so its header frame is still
    // pending.
    ASSERT_EQ(EncodeFile(Lame(BE_MP3_MODE_JSTEREO, true), pcm, dir / "vbr.mp3"), 0u);
    // The header is rewritten in place: same size, different bytes.
    ASSERT_EQ(writeVbrHeader((dir / "vbr.mp3").c_str()), 0u);
    const auto after = ReadBytes(dir / "vbr.mp3");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before);
    // Once written, there is nothing pending any more.
    EXPECT_NE(writeVbrHeader((dir / "vbr.mp3").c_str()), 0u);
    if (HaveOracles()) {
        // Playing time must be within one frame (1152 / 44100 s) of 3 s, and the decoded sample
        // count must match the source exactly.
        EXPECT_NEAR(Probe(dir / "vbr.mp3").Playing(), 3.0, 1152.0 / 44100);
        EXPECT_EQ(FfmpegDecode(dir / "vbr.mp3").size(), pcm.size());
    }
}

}  // namespace
}  // namespace vlk
