// SPDX-License-Identifier: GPL-3.0-or-later
// BladeEnc.so through its plain interface alone: configurations accepted and refused with the
// interface's codes, the header bits of the frames, chunk sizes, the flush and handle checks;
// and its Info tag extension, which fills in only the frame reserved for it.
#include <cstring>

#include "BladeEncInterface.h"
#include "Mp3InfoFrame.h"
#include "base/PluginLibrary.h"
#include "engines/Mp3FrameTestSupport.h"

namespace vlk {
namespace {

using namespace vlk::test;

BE_CONFIG Plain(uint32_t rate, uint8_t mode, uint16_t kbps, int32_t priv = 0, int32_t crc = 0,
                int32_t copyright = 0, int32_t original = 0) {
    BE_CONFIG c;
    std::memset(&c, 0, sizeof c);
    c.dwConfig = BE_CONFIG_MP3;
    c.format.mp3 = {rate, mode, kbps, priv, crc, copyright, original};
    return c;
}

class BladeEncPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        // A missing symbol stops the test here, before any null function pointer can be called.
        ASSERT_TRUE(lib.IsLoaded());
        ASSERT_TRUE(lib.Resolve("beInitStream", init) && lib.Resolve("beEncodeChunk", encode) &&
                    lib.Resolve("beDeinitStream", deinit) && lib.Resolve("beCloseStream", close) &&
                    lib.Resolve("beVersion", version));
    }

    // Encodes interleaved PCM in chunks of the reported size; the bytes of every call and the
    // flush, in order.
    std::vector<uint8_t> EncodeAll(BE_CONFIG config, const std::vector<int16_t>& pcm) {
        // init reports how many samples one call takes and how large the output buffer must be;
        // the buffer is sized once and reused by every call and by the flush.
        uint32_t chunk = 0, bufferSize = 0;
        HBE_STREAM stream = nullptr;
        EXPECT_EQ(init(&config, &chunk, &bufferSize, &stream), BE_ERR_SUCCESSFUL);
        std::vector<uint8_t> mp3(bufferSize), file;
        std::vector<int16_t> block(chunk);
        for (size_t at = 0; at < pcm.size(); at += chunk) {
            // The last call takes what remains: 3000 samples in chunks of 2304 go as 2304, then
            // 696.
            const size_t n = std::min<size_t>(chunk, pcm.size() - at);
            // Only the first n samples are passed on, so whatever the block still holds past them
            // from an earlier chunk is never read.
            std::copy(pcm.begin() + long(at), pcm.begin() + long(at + n), block.begin());
            uint32_t bytes = 0;
            EXPECT_EQ(encode(stream, uint32_t(n), block.data(), mp3.data(), &bytes), 0u);
            file.insert(file.end(), mp3.begin(), mp3.begin() + bytes);
        }
        uint32_t bytes = 0;
        // The flush writes the frames still held by the encoder into the same buffer, and they are
        // appended before the stream is closed.
        EXPECT_EQ(deinit(stream, mp3.data(), &bytes), 0u);
        file.insert(file.end(), mp3.begin(), mp3.begin() + bytes);
        EXPECT_EQ(close(stream), 0u);
        return file;
    }

    PluginLibrary lib{"BladeEnc"};
    BEINITSTREAM init = nullptr;
    BEENCODECHUNK encode = nullptr;
    BEDEINITSTREAM deinit = nullptr;
    BECLOSESTREAM close = nullptr;
    BEVERSION version = nullptr;
    ScratchDir dir;
};

TEST_F(BladeEncPlugin, RefusesWhatThePlainInterfaceCannotSay) {
    // A LAME-kind record and an unknown kind are refused with the format code; bad values in a
    // plain record get the parameter code instead.
    BE_CONFIG lameKind = Plain(44100, BE_MP3_MODE_STEREO, 128);
    lameKind.dwConfig = BE_CONFIG_LAME;
    BE_CONFIG unknownKind = Plain(44100, BE_MP3_MODE_STEREO, 128);
    unknownKind.dwConfig = 7;
    struct Case {
        const char* name;
        BE_CONFIG config;
        BE_ERR error;
    };
    const Case cases[] = {
        {"LAME record", lameKind, BE_ERR_INVALID_FORMAT},
        {"unknown kind", unknownKind, BE_ERR_INVALID_FORMAT},
        {"joint stereo", Plain(44100, BE_MP3_MODE_JSTEREO, 128), BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"mode 4", Plain(44100, 4, 128), BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"22050 Hz", Plain(22050, BE_MP3_MODE_STEREO, 128), BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"0 Hz", Plain(0, BE_MP3_MODE_STEREO, 128), BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"8 kbit/s", Plain(44100, BE_MP3_MODE_STEREO, 8), BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"144 kbit/s", Plain(44100, BE_MP3_MODE_STEREO, 144), BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"384 kbit/s", Plain(48000, BE_MP3_MODE_MONO, 384), BE_ERR_INVALID_FORMAT_PARAMETERS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BE_CONFIG config = c.config;
        uint32_t chunk = 99, bufferSize = 99;
        HBE_STREAM stream = nullptr;
        EXPECT_EQ(init(&config, &chunk, &bufferSize, &stream), c.error);
        // A refused init leaves the handle null.
        EXPECT_EQ(stream, nullptr);
    }
    uint32_t chunk = 0, bufferSize = 0;
    HBE_STREAM stream = nullptr;
    // A null configuration counts as a parameter error, not a format error.
    EXPECT_EQ(init(nullptr, &chunk, &bufferSize, &stream), BE_ERR_INVALID_FORMAT_PARAMETERS);
}

TEST_F(BladeEncPlugin, EncodesEachAcceptedLayoutWithItsHeaderBits) {
    if (!HaveOracles()) GTEST_SKIP() << "ffmpeg missing";
    struct Case {
        const char* name;
        BE_CONFIG config;
        uint32_t chunk;
        int mode, channels;
    };
    // The expected chunk is 1152 samples per frame times the channel count, and the expected mode
    // is the header's channel-mode value: 0 stereo, 2 dual channel, 3 mono.
    const Case cases[] = {
        {"stereo 44100 128, no bits", Plain(44100, BE_MP3_MODE_STEREO, 128), 2304, 0, 2},
        {"dual 48000 320, private+crc", Plain(48000, BE_MP3_MODE_DUALCHANNEL, 320, 1, 1), 2304, 2,
         2},
        {"mono 32000 32, copyright+original", Plain(32000, BE_MP3_MODE_MONO, 32, 0, 0, 1, 1), 1152,
         3, 1},
        {"mono 44100 64, all bits", Plain(44100, BE_MP3_MODE_MONO, 64, 1, 1, 1, 1), 1152, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BE_CONFIG config = c.config;
        const BE_CONFIG_MP3_RECORD& r = config.format.mp3;
        uint32_t chunk = 0, bufferSize = 0;
        HBE_STREAM stream = nullptr;
        ASSERT_EQ(init(&config, &chunk, &bufferSize, &stream), BE_ERR_SUCCESSFUL);
        EXPECT_EQ(chunk, c.chunk);
        EXPECT_GE(bufferSize, 7200u);
        // This stream only reports the sizes; EncodeAll opens a fresh one from the same
        // configuration.
        EXPECT_EQ(close(stream), BE_ERR_SUCCESSFUL);

        const auto pcm = TwoTones(
            r.dwSampleRate, 2 * r.dwSampleRate,
            c.channels == 1 ? std::vector{kLeftTones} : std::vector{kLeftTones, kRightTones});
        const auto mp3 = EncodeAll(config, pcm);
        WriteBytes(dir / "out.mp3", mp3);
        const Mp3Frame f = FirstFrame(mp3);
        ASSERT_TRUE(f.found);
        // The plain interface writes no tag or padding, so the first frame starts at byte 0 and no
        // Info frame is present.
        EXPECT_EQ(f.offset, 0u) << "no tag or padding before the first frame";
        EXPECT_EQ(f.version, 1);
        EXPECT_EQ(f.layer, 3);
        EXPECT_EQ(f.rate, int(r.dwSampleRate));
        EXPECT_EQ(f.bitrate, int(r.wBitrate));
        EXPECT_EQ(f.mode, c.mode);
        EXPECT_EQ(f.privateBit, r.bPrivate != 0);
        EXPECT_EQ(f.crc, r.bCRC != 0);
        EXPECT_EQ(f.copyright, r.bCopyright != 0);
        EXPECT_EQ(f.original, r.bOriginal != 0);
        EXPECT_TRUE(TagFrame(mp3).name.empty());

        const ProbeFacts facts = Probe(dir / "out.mp3");
        EXPECT_EQ(facts.codec, "mp3");
        EXPECT_EQ(facts.channels, c.channels);
        // The flush delivers the end: every input sample comes back after the encoder delay.
        const auto decoded = FfmpegDecode(dir / "out.mp3");
        const auto left = Channel(decoded, size_t(c.channels), 0);
        // AlignedSnr finds the lag, the encoder delay, at which the decoded left channel best
        // matches the input.
        const Alignment a = AlignedSnr(Channel(pcm, size_t(c.channels), 0), left);
        // The looser bound applies only to the 32 kbit/s mono case.
        EXPECT_GT(a.snr, r.wBitrate >= 64 ? 20.0 : 10.0);
        // The decode must cover the lag plus every input frame, and run past that by less than one
        // 1152-sample frame of padding.
        ASSERT_GE(left.size(), a.lag + pcm.size() / size_t(c.channels));
        EXPECT_LT(left.size() - a.lag - pcm.size() / size_t(c.channels), 1152u);
    }
}

TEST_F(BladeEncPlugin, ChunkRulesAndHandles) {
    BE_CONFIG config = Plain(44100, BE_MP3_MODE_STEREO, 128);
    uint32_t chunk = 0, bufferSize = 0, bytes = 0;
    HBE_STREAM stream = nullptr;
    ASSERT_EQ(init(&config, &chunk, &bufferSize, &stream), 0u);
    std::vector<uint8_t> mp3(bufferSize);
    // Two samples beyond a chunk, so the oversized case has data behind it.
    std::vector<int16_t> pcm(chunk + 2, 0);
    struct Case {
        const char* name;
        HBE_STREAM stream;
        uint32_t samples;
        BE_ERR error;
    };
    int foreign = 0;
    // The cases run in order on the same stream; each successful call encodes its samples into it.
    const Case cases[] = {
        {"a whole chunk", stream, chunk, BE_ERR_SUCCESSFUL},
        {"a short chunk", stream, 1000, BE_ERR_SUCCESSFUL},
        {"no samples", stream, 0, BE_ERR_SUCCESSFUL},
        {"more than a chunk", stream, chunk + 2, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"half a stereo frame", stream, 999, BE_ERR_INVALID_FORMAT_PARAMETERS},
        {"foreign handle", &foreign, chunk, BE_ERR_INVALID_HANDLE},
        {"null handle", nullptr, chunk, BE_ERR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentinel shows that a success writes a real byte count, which must fit the reported
        // buffer.
        bytes = 12345;
        EXPECT_EQ(encode(c.stream, c.samples, pcm.data(), mp3.data(), &bytes), c.error);
        if (c.error == BE_ERR_SUCCESSFUL) {
            EXPECT_LE(bytes, bufferSize);
        }
    }
    EXPECT_EQ(deinit(stream, mp3.data(), &bytes), 0u);
    // The earlier successful calls left audio in the encoder, so the flush returns bytes.
    EXPECT_GT(bytes, 0u);
    // After the flush the stream takes nothing more but closing.
    EXPECT_EQ(encode(stream, chunk, pcm.data(), mp3.data(), &bytes), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(deinit(stream, mp3.data(), &bytes), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(close(stream), 0u);
    EXPECT_EQ(close(stream), BE_ERR_INVALID_HANDLE);
}

// The tag goes only where the caller reserved a silent frame of the stream's shape before the
// stream's bytes, once the stream is flushed and before it is closed; any other file is left
// as it was.
TEST_F(BladeEncPlugin, InfoTagFillsOnlyTheFrameReservedForIt) {
    BEWRITEINFOTAG writeTag = nullptr;
    ASSERT_TRUE(lib.Resolve("beWriteInfoTag", writeTag));
    // CRC is switched on, and 44100 Hz stereo at 128 kbit/s is the shape the reserved frame has to
    // match.
    BE_CONFIG config = Plain(44100, BE_MP3_MODE_STEREO, 128, 0, 1);
    uint32_t chunk = 0, bufferSize = 0, bytes = 0;
    HBE_STREAM stream = nullptr;
    ASSERT_EQ(init(&config, &chunk, &bufferSize, &stream), 0u);
    std::vector<uint8_t> mp3(bufferSize), audio;
    // chunk / 2 frames of two tones fill exactly one stereo chunk, which is encoded ten times.
    auto pcm = Sines(44100, chunk / 2, {440.0, 550.0});
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(encode(stream, chunk, pcm.data(), mp3.data(), &bytes), 0u);
        audio.insert(audio.end(), mp3.begin(), mp3.begin() + bytes);
    }
    const std::string path = dir / "out.mp3";
    // Writes a reserved frame of the given shape, then the encoded audio, and returns the bytes
    // written so that refusals can be checked to leave the file unchanged.
    const auto withFrame = [&](mp3info::Shape shape) {
        auto file = mp3info::ReservedFrame(shape);
        file.insert(file.end(), audio.begin(), audio.end());
        WriteBytes(path, file);
        return file;
    };
    // The shape fields run rate, bitrate, mode, as the mono and other-rate cases below show.
    const mp3info::Shape stereo{44100, 128, 0};
    withFrame(stereo);
    // Before the flush the stream is refused with the handle code.
    EXPECT_EQ(writeTag(stream, path.c_str()), BE_ERR_INVALID_HANDLE) << "before the flush";
    ASSERT_EQ(deinit(stream, mp3.data(), &bytes), 0u);
    audio.insert(audio.end(), mp3.begin(), mp3.begin() + bytes);

    // With the flushed frames appended, this file holds the audio alone and no reserved frame.
    WriteBytes(path, audio);
    EXPECT_EQ(writeTag(stream, path.c_str()), BE_ERR_INVALID_FORMAT) << "nothing reserved";
    EXPECT_EQ(ReadBytes(path), audio);
    const auto mono = withFrame({44100, 128, 3});
    EXPECT_EQ(writeTag(stream, path.c_str()), BE_ERR_INVALID_FORMAT) << "a mono frame";
    EXPECT_EQ(ReadBytes(path), mono);
    const auto otherRate = withFrame({48000, 128, 0});
    EXPECT_EQ(writeTag(stream, path.c_str()), BE_ERR_INVALID_FORMAT) << "another rate";
    EXPECT_EQ(ReadBytes(path), otherRate);
    EXPECT_EQ(writeTag(stream, nullptr), BE_ERR_INVALID_FORMAT_PARAMETERS);
    // A path that does not exist is a parameter error, just like a null path.
    EXPECT_EQ(writeTag(stream, (dir / "none.mp3").c_str()), BE_ERR_INVALID_FORMAT_PARAMETERS);
    int foreign = 0;
    EXPECT_EQ(writeTag(&foreign, path.c_str()), BE_ERR_INVALID_HANDLE);

    // A larger bitrate than the stream's is fine: the reserved frame only has to hold the tag.
    const auto reserved = withFrame({44100, 160, 0});
    EXPECT_EQ(writeTag(stream, path.c_str()), BE_ERR_SUCCESSFUL);
    const auto tagged = ReadBytes(path);
    // The tag is written in place: the size stays the same and every audio byte after the reserved
    // frame is unchanged.
    ASSERT_EQ(tagged.size(), reserved.size());
    EXPECT_TRUE(std::equal(tagged.begin() + long(reserved.size() - audio.size()), tagged.end(),
                           audio.begin()));
    EXPECT_EQ(TagFrame(tagged).name, "Info");
    if (HaveOracles()) {
        // With the tag in place ffmpeg yields exactly the ten chunks fed in, whereas the untagged
        // files of the layouts test decode longer by the encoder delay.
        EXPECT_EQ(FfmpegDecode(path).size(), 10u * chunk);
    }
    EXPECT_EQ(close(stream), 0u);
    // After closing, the handle is refused here too.
    EXPECT_EQ(writeTag(stream, path.c_str()), BE_ERR_INVALID_HANDLE) << "after closing";
}

TEST_F(BladeEncPlugin, VersionFillsOnlyThePlainRecord) {
    BE_VERSION v;
    // The fill value shows which bytes version leaves untouched.
    std::memset(&v, 0xEE, sizeof v);
    version(&v);
    EXPECT_EQ(v.byMajorVersion, 3);
    EXPECT_NE(std::string(v.zHomepage).find("lame"), std::string::npos);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&v);
    // Every byte from byAlphaLevel onward must still hold the fill, so only the fields before it
    // are written.
    for (size_t i = offsetof(BE_VERSION, byAlphaLevel); i < sizeof v; ++i) {
        ASSERT_EQ(bytes[i], 0xEE) << "byte " << i;
    }
}

}  // namespace
}  // namespace vlk
