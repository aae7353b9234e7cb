// SPDX-License-Identifier: GPL-3.0-or-later
// MACDll.so's C interface as the engines use it, and its behaviour on damaged or foreign input.
#include <gtest/gtest.h>

#include "plugins/MacDllTestSupport.h"

namespace vlk::test {
namespace {

// Fixture: each test gets a freshly loaded plug-in and its own scratch folder, and SetUp stops the
// test at once when any entry point failed to resolve, so no test ever calls through a null
// function pointer.
class MacDllInterface : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dll_.Ok()) << "MACDll.so missing or incomplete in " << BinaryDir()
                               << "/Plugins";
    }
    // A 16-bit stereo 44.1 kHz file of `blocks` blocks at `level`; returns its PCM.
    std::vector<uint8_t> MakeFile(const std::string& path, uint32_t blocks, int level = 2000) {
        // Stereo 16-bit gives 4 bytes per block, so for example 1500 blocks yield 6000 PCM bytes,
        // which are returned so tests can compare decoded output against them.
        std::vector<uint8_t> pcm = SynthPcm("pink", 2, 16, blocks);
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
        // void; a failed compression still shows up as a test failure.
        EXPECT_EQ(Compress(dll_, path, PcmFormat(2, 16, 44100), pcm, level), 0);
        return pcm;
    }
    MacDll dll_;
    ScratchDir dir_;
};

// The accepted versions are 3940 through 3990; 3930 and 3991 probe just outside each end, and 0 a
// value far outside.
TEST_F(MacDllInterface, ServesInterfaceVersions3940To3990) {
    for (int version : {3940, 3950, 3990}) {
        EXPECT_EQ(dll_.interface_compatibility(version, 1, nullptr), 0) << version;
    }
    for (int version : {3930, 3991, 0}) {
        EXPECT_EQ(dll_.interface_compatibility(version, 1, nullptr), -1) << version;
    }
}

// The encoding engine's calls: 0 bytes (no data call), and 2500 bytes as 1024 + 1024 + 452.
TEST_F(MacDllInterface, CompressesInThousandByteCallsAndEmptyInput) {
    // The block count is bytes / 4 for 2 channels of 2 bytes, so 2500 bytes is 625 blocks; 0 gives
    // empty PCM, for which Compress makes no add call and only starts and finishes.
    for (size_t bytes : {size_t(0), size_t(2500)}) {
        const std::string path = dir_ / ("n" + std::to_string(bytes) + ".ape");
        const std::vector<uint8_t> pcm = SynthPcm("pink", 2, 16, uint32_t(bytes / 4));
        ASSERT_EQ(Compress(dll_, path, PcmFormat(2, 16, 44100), pcm, 5000, 1024), 0);
        const Decoded d = Decompress(dll_, path);
        ASSERT_EQ(d.open_error, 0) << bytes;
        EXPECT_EQ(d.error, 0);
        // The round trip must be bit exact, and the empty file must decode to no samples at all.
        EXPECT_TRUE(d.pcm == pcm) << bytes;
        // ffmpeg serves as an independent decoder; it is skipped for the empty file and when it is
        // not installed.
        if (bytes > 0 && HaveTool("ffmpeg")) {
            std::vector<uint8_t> ff;
            ASSERT_TRUE(FfmpegDecode(path, 16, ff));
            EXPECT_TRUE(ff == pcm);
        }
    }
}

// A cancelled encode: the engine finishes after the first 1024 of many announced bytes.
TEST_F(MacDllInterface, FinishingEarlyLeavesAValidShorterFile) {
    // 200000 blocks announce 800000 bytes, far more than the 1024 bytes (256 blocks) that are
    // actually added.
    const std::vector<uint8_t> pcm = SynthPcm("pink", 2, 16, 200000);
    const std::string path = dir_ / "cancel.ape";
    int error = -1;
    mac::APE_COMPRESS_HANDLE c = dll_.compress_create(&error);
    ASSERT_NE(c, nullptr);
    const mac::WAVEFORMATEX wf = PcmFormat(2, 16, 44100);
    // nullptr and -1 mean no WAV header is given, the same as Compress's defaults.
    ASSERT_EQ(dll_.compress_start(c, path.c_str(), &wf, int64_t(pcm.size()), 3000, nullptr, -1), 0);
    ASSERT_EQ(dll_.compress_add(c, const_cast<uint8_t*>(pcm.data()), 1024), 0);
    // Finish must succeed although the announced total was never reached, and the file must then
    // hold exactly the bytes that were added.
    EXPECT_EQ(dll_.compress_finish(c, nullptr, 0, 0), 0);
    dll_.compress_destroy(c);
    const std::vector<uint8_t> first(pcm.begin(), pcm.begin() + 1024);
    EXPECT_TRUE(Decompress(dll_, path).pcm == first);
    if (HaveTool("ffmpeg")) {
        std::vector<uint8_t> ff;
        ASSERT_TRUE(FfmpegDecode(path, 16, ff));
        EXPECT_TRUE(ff == first);
    }
}

TEST_F(MacDllInterface, ReportsStreamFactsAndServesThousandBlockRequests) {
    const std::string path = dir_ / "facts.ape";
    // 1500 blocks at level 4000 fit in a single frame.
    const std::vector<uint8_t> pcm = MakeFile(path, 1500, 4000);
    mac::APE_DECOMPRESS_HANDLE d = dll_.decompress_create(path.c_str(), nullptr);
    ASSERT_NE(d, nullptr);
    // Field numbers paired with the value expected for this file; 9999 is no field and must give
    // -1. The values follow from the file made above, for example 1500 blocks, 2 channels, 16
    // bits, 44100 Hz, level 4000, and 6000 = 1500 × 4 bytes.
    const struct {
        int field;
        int64_t value;
    } facts[] = {{1007, 4},    {2002, 1500}, {1006, 2},    {1003, 44100},  {1004, 16},
                 {1000, 3990}, {1001, 4000}, {1005, 2},    {1008, 294912}, {1009, 1500},
                 {1010, 1},    {1016, 1500}, {1013, 6000}, {1011, 44},     {1017, 34},
                 {1002, 32},   {2000, 0},    {9999, -1}};
    for (const auto& f : facts)
        EXPECT_EQ(dll_.decompress_get_info(d, f.field, 0, 0), f.value) << "field " << f.field;
    mac::WAVEFORMATEX wf{};
    // The buffer's address goes through the integer argument, and the plug-in fills wf.
    EXPECT_EQ(dll_.decompress_get_info(d, mac::APE_INFO_WAVEFORMATEX, int64_t(intptr_t(&wf)), 0),
              0);
    // memcmp checks every byte, so fields that PcmFormat leaves at zero must come back as zero
    // too; the temporary bound to the reference lives until the end of the full expression.
    EXPECT_EQ(std::memcmp(&wf, &static_cast<const mac::WAVEFORMATEX&>(PcmFormat(2, 16, 44100)),
                          sizeof wf),
              0);
    // No header is stored: the one built on request describes the PCM.
    std::vector<uint8_t> header(44);
    EXPECT_EQ(dll_.decompress_get_info(d, mac::APE_INFO_WAV_HEADER_DATA,
                                       int64_t(intptr_t(header.data())), 44),
              0);
    // Only the first 44 bytes are compared, so the data is plain zeros; its length of 6000 is 1500
    // blocks × 4 bytes.
    const std::vector<uint8_t> expected = MakeWav(2, 44100, 16, std::vector<uint8_t>(6000));
    EXPECT_TRUE(std::equal(header.begin(), header.end(), expected.begin()));

    // Room for 1024 blocks of 4 bytes, which is the size of each request below.
    std::vector<char> buffer(1024 * 4);
    std::vector<int64_t> counts;
    for (int call = 0; call < 3; ++call) {
        int64_t got = -1;
        EXPECT_EQ(dll_.decompress_get_data(d, buffer.data(), 1024, &got), 0);
        counts.push_back(got);
        if (call == 0) {
            EXPECT_EQ(std::memcmp(buffer.data(), pcm.data(), 4096), 0);
        }
    }
    // 1500 blocks split as 1024, then the remaining 476, then 0 to mark the end; reaching the end
    // is not an error.
    EXPECT_EQ(counts, (std::vector<int64_t>{1024, 476, 0}));
    // After the end has been read, the current block equals the total of 1500.
    EXPECT_EQ(dll_.decompress_get_info(d, mac::APE_DECOMPRESS_CURRENT_BLOCK, 0, 0), 1500);

    // Seeking back anywhere gives the same samples again.
    ASSERT_EQ(dll_.decompress_seek(d, 700), 0);
    int64_t got = 0;
    // From block 700 only 1500 - 700 = 800 blocks remain, fewer than the 1024 requested.
    ASSERT_EQ(dll_.decompress_get_data(d, buffer.data(), 1024, &got), 0);
    ASSERT_EQ(got, 800);
    EXPECT_EQ(std::memcmp(buffer.data(), pcm.data() + 700 * 4, 800 * 4), 0);
    // 1501 lies past the file's 1500 blocks, so the seek must fail.
    EXPECT_NE(dll_.decompress_seek(d, 1501), 0);
    dll_.decompress_destroy(d);
}

TEST_F(MacDllInterface, StoresAGivenWavHeaderAndHandsItBack) {
    // Mono 8-bit is 1 byte per block, so 3000 blocks make 3000 bytes, and the complete 44-byte WAV
    // header is handed to Start to be stored.
    const std::vector<uint8_t> pcm = SynthPcm("sweep", 1, 8, 3000);
    const std::vector<uint8_t> wav = MakeWav(1, 8000, 8, pcm);
    const std::string path = dir_ / "stored.ape";
    ASSERT_EQ(Compress(dll_, path, PcmFormat(1, 8, 8000), pcm, 1000, 1024, wav.data(), 44), 0);
    mac::APE_DECOMPRESS_HANDLE d = dll_.decompress_create(path.c_str(), nullptr);
    ASSERT_NE(d, nullptr);
    // With a header stored, the format flags must read 0.
    EXPECT_EQ(dll_.decompress_get_info(d, mac::APE_INFO_FORMAT_FLAGS, 0, 0), 0);
    std::vector<uint8_t> header(44);
    EXPECT_EQ(dll_.decompress_get_info(d, mac::APE_INFO_WAV_HEADER_DATA,
                                       int64_t(intptr_t(header.data())), 44),
              0);
    // The header comes back byte for byte as it was given, the first 44 bytes of wav.
    EXPECT_TRUE(std::equal(header.begin(), header.end(), wav.begin()));
    dll_.decompress_destroy(d);
    // A fresh decode after the handle is destroyed checks the samples themselves.
    EXPECT_TRUE(Decompress(dll_, path).pcm == pcm);
    if (HaveTool("ffmpeg")) {
        std::vector<uint8_t> ff;
        // 8 selects ffmpeg's u8 output, which matches SynthPcm's 8-bit samples offset by 128.
        ASSERT_TRUE(FfmpegDecode(path, 8, ff));
        EXPECT_TRUE(ff == pcm);
    }
}

TEST_F(MacDllInterface, RefusesFormatsItCannotCodeAndMoreDataThanAnnounced) {
    const struct {
        mac::WAVEFORMATEX format;
        int level;
        int error;
    } cases[] = {
        {PcmFormat(2, 12, 44100), 2000, mac::ERROR_INPUT_FILE_UNSUPPORTED_BIT_DEPTH},
        {PcmFormat(2, 32, 44100), 2000, mac::ERROR_INPUT_FILE_UNSUPPORTED_BIT_DEPTH},
        {PcmFormat(3, 16, 44100), 2000, mac::ERROR_INPUT_FILE_UNSUPPORTED_CHANNEL_COUNT},
        {PcmFormat(2, 16, 44100), 2500, mac::ERROR_BAD_PARAMETER},
    };
    // Each case must be refused at Start, before any audio data; create is passed nullptr, so no
    // error pointer is given.
    for (const auto& c : cases) {
        mac::APE_COMPRESS_HANDLE h = dll_.compress_create(nullptr);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(
            dll_.compress_start(h, (dir_ / "x.ape").c_str(), &c.format, 1000, c.level, nullptr, -1),
            c.error);
        dll_.compress_destroy(h);
    }
    mac::WAVEFORMATEX float_format = PcmFormat(2, 16, 44100);
    // Tag 3 replaces PCM while keeping a valid 16-bit width, and it is still reported as an
    // unsupported bit depth.
    float_format.wFormatTag = 3;
    mac::APE_COMPRESS_HANDLE h = dll_.compress_create(nullptr);
    EXPECT_EQ(
        dll_.compress_start(h, (dir_ / "x.ape").c_str(), &float_format, 1000, 2000, nullptr, -1),
        mac::ERROR_INPUT_FILE_UNSUPPORTED_BIT_DEPTH);
    dll_.compress_destroy(h);

    h = dll_.compress_create(nullptr);
    const mac::WAVEFORMATEX wf = PcmFormat(2, 16, 44100);
    // Start does not create missing folders, so an output path in a folder that does not exist is
    // refused.
    EXPECT_EQ(
        dll_.compress_start(h, (dir_ / "missing/x.ape").c_str(), &wf, 1000, 2000, nullptr, -1),
        mac::ERROR_INVALID_OUTPUT_FILE);
    dll_.compress_destroy(h);

    // Room was made for one frame of 73728 blocks; data past it is refused, not lost silently.
    h = dll_.compress_create(nullptr);
    const std::string path = dir_ / "full.ape";
    // 4000 bytes announces only 1000 blocks.
    ASSERT_EQ(dll_.compress_start(h, path.c_str(), &wf, 4000, 2000, nullptr, -1), 0);
    std::vector<uint8_t> pcm = SynthPcm("pink", 2, 16, 73728);
    // One call of 294912 bytes (73728 blocks × 4) fills exactly that frame and is accepted, though
    // it is more than announced.
    EXPECT_EQ(dll_.compress_add(h, pcm.data(), int(pcm.size())), 0);
    // Four more bytes, one further block, go past the frame and are refused with an error code.
    EXPECT_EQ(dll_.compress_add(h, pcm.data(), 4), mac::ERROR_APE_COMPRESS_TOO_MUCH_DATA);
    EXPECT_EQ(dll_.compress_finish(h, nullptr, 0, 0), 0);
    dll_.compress_destroy(h);
    // The finished file holds all 73728 accepted blocks and nothing from the refused call.
    EXPECT_TRUE(Decompress(dll_, path).pcm == pcm);
}

// A multi-frame file whose frames are damaged in different ways: decoding returns only the
// samples of intact frames, then an error; never wrong samples, never a crash.
TEST_F(MacDllInterface, DamagedFramesGiveAnErrorNotWrongSamples) {
    const std::string good = dir_ / "good.ape";
    // At 73728 blocks per frame, 200000 blocks make two full frames and a last frame of 52544.
    const std::vector<uint8_t> pcm = MakeFile(good, 200000, 1000);  // three frames
    const std::vector<uint8_t> file = ReadBytes(good);
    ApeLayout layout;
    ASSERT_TRUE(ParseApe(file, layout));
    ASSERT_EQ(layout.seek.size(), 3u);
    // Byte offsets of frames 1 and 2, taken from the seek table, anchor the damage positions.
    const size_t frame1 = layout.seek[1], frame2 = layout.seek[2];
    const struct {
        const char* what;
        size_t cut;   // keep this many bytes (0: keep all)
        size_t flip;  // xor a byte here (0: none)
        size_t good_blocks;
    } cases[] = {
        {"byte flipped in frame 0", 0, layout.frame0 + 1000, 0},
        {"byte flipped in frame 1's CRC", 0, frame1 + 2, 73728},
        {"byte flipped in frame 1's data", 0, frame1 + 5000, 73728},
        {"cut in frame 2", frame2 + 100, 0, 2 * 73728},
        {"cut in frame 1", frame1 + 7, 0, 73728},
        {"cut 40 bytes before the end", file.size() - 40, 0, 2 * 73728},
    };
    // Each case starts from an unchanged copy of the file; a flip XORs 0x20, and 0 means no flip,
    // so byte 0 is never damaged.
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = file;
        if (c.cut) bad.resize(c.cut);
        if (c.flip) bad[c.flip] ^= 0x20;
        const std::string path = dir_ / "bad.ape";
        WriteBytes(path, bad);
        // 1024 blocks reads each frame in many small requests, while 100000 is larger than one
        // frame, so a request spans a frame boundary; both must stop at the same sample count.
        for (int64_t request : {int64_t(1024), int64_t(100000)}) {
            const Decoded d = Decompress(dll_, path, request);
            ASSERT_EQ(d.open_error, 0) << c.what;
            EXPECT_TRUE(d.error == mac::ERROR_INVALID_CHECKSUM ||
                        d.error == mac::ERROR_DECOMPRESSING_FRAME)
                << c.what << ": error " << d.error;
            // good_blocks × 4 bytes, for example a cut in frame 2 keeps 2 × 73728 × 4 = 589824
            // bytes.
            ASSERT_EQ(d.pcm.size(), c.good_blocks * 4) << c.what;
            // The samples that are returned must equal the start of the original PCM.
            EXPECT_TRUE(std::equal(d.pcm.begin(), d.pcm.end(), pcm.begin())) << c.what;
        }
    }
}

TEST_F(MacDllInterface, RefusesFilesThatAreNotMonkeysAudio3990) {
    const std::string good = dir_ / "good.ape";
    // 5000 blocks at the default level 2000 give a small single-frame file to patch.
    MakeFile(good, 5000);
    const std::vector<uint8_t> file = ReadBytes(good);
    // Returns a copy with a 16-bit little-endian value stored at the given offset, leaving file
    // itself untouched.
    auto patched = [&file](size_t at, uint16_t value) {
        std::vector<uint8_t> f = file;
        StoreLe16(&f[at], value);
        return f;
    };
    // The version sits at offset 4 of the descriptor; 52 + 0, + 16 and + 18 line up with
    // ParseApe's level, bits and channels fields when the header starts at 52.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int error;
    } cases[] = {
        {"empty file", {}, mac::ERROR_INVALID_INPUT_FILE},
        {"a WAV file", MakeWav(2, 44100, 16, std::vector<uint8_t>(4000, 7)),
         mac::ERROR_INVALID_INPUT_FILE},
        {"version 3989", patched(4, 3989), mac::ERROR_UNSUPPORTED_FILE_VERSION},
        {"three channels", patched(52 + 18, 3), mac::ERROR_INPUT_FILE_UNSUPPORTED_CHANNEL_COUNT},
        {"32-bit samples", patched(52 + 16, 32), mac::ERROR_INPUT_FILE_UNSUPPORTED_BIT_DEPTH},
        {"level 6000", patched(52, 6000), mac::ERROR_INVALID_INPUT_FILE},
        {"cut in the descriptor", std::vector<uint8_t>(file.begin(), file.begin() + 40),
         mac::ERROR_INVALID_INPUT_FILE},
        {"cut in the seek table", std::vector<uint8_t>(file.begin(), file.begin() + 78),
         mac::ERROR_INVALID_INPUT_FILE},
    };
    // Create must return null and report this exact error; should it return a handle anyway, the
    // handle is destroyed so it does not leak.
    for (const auto& c : cases) {
        const std::string path = dir_ / "foreign.ape";
        WriteBytes(path, c.bytes);
        int error = 0;
        mac::APE_DECOMPRESS_HANDLE d = dll_.decompress_create(path.c_str(), &error);
        EXPECT_EQ(d, nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (d) dll_.decompress_destroy(d);
    }
    int error = 0;
    // For a file that does not exist, only a nonzero error is required.
    EXPECT_EQ(dll_.decompress_create((dir_ / "does-not-exist.ape").c_str(), &error), nullptr);
    EXPECT_NE(error, 0);
}

TEST_F(MacDllInterface, SkipsAnId3v2TagInFront) {
    const std::string plain = dir_ / "plain.ape";
    const std::vector<uint8_t> pcm = MakeFile(plain, 80000, 3000);
    // An ID3v2.3 tag of 300 bytes (syncsafe size 2/44), mostly padding.
    std::vector<uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 2, 44};
    tagged.resize(310, 0);
    // A frame identifier at the start of the tag body, so the tag is not all zeros.
    std::memcpy(&tagged[10], "TIT2", 4);
    const std::vector<uint8_t> body = ReadBytes(plain);
    tagged.insert(tagged.end(), body.begin(), body.end());
    const std::string path = dir_ / "tagged.ape";
    WriteBytes(path, tagged);
    const Decoded d = Decompress(dll_, path);
    EXPECT_EQ(d.open_error, 0);
    EXPECT_EQ(d.error, 0);
    // Decoding must skip the tag and give exactly the untagged file's samples.
    EXPECT_TRUE(d.pcm == pcm);
}

}  // namespace
}  // namespace vlk::test
