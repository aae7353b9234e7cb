// SPDX-License-Identifier: GPL-3.0-or-later
// GoGo.so through the MPGE interface alone: the item table as the output shows it, the frame
// count and processFrame's return codes, call order, refused items and sources, write errors.
#include <list>
#include <utility>

#include "GoGoInterface.h"
#include "base/PluginLibrary.h"
#include "engines/Mp3FrameTestSupport.h"

namespace vlk {
namespace {

using namespace vlk::test;

using Items = std::vector<std::pair<UPARAM, std::pair<UPARAM, UPARAM>>>;

// Fixture that loads the GoGo library and resolves every MPGE entry point the tests call. Its
// Start, Get and EncodeWith helpers drive one work area through initializeWork, setConfigure,
// detectConfigure and the coding calls, in that order.
class GoGoPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test calls through an
        // unresolved null function pointer.
        ASSERT_TRUE(lib.IsLoaded());
        ASSERT_TRUE(lib.Resolve("MPGE_initializeWork", initializeWork) &&
                    lib.Resolve("MPGE_setConfigure", setConfigure) &&
                    lib.Resolve("MPGE_getConfigure", getConfigure) &&
                    lib.Resolve("MPGE_detectConfigure", detectConfigure) &&
                    lib.Resolve("MPGE_processFrame", processFrame) &&
                    lib.Resolve("MPGE_closeCoder", closeCoder) &&
                    lib.Resolve("MPGE_endCoder", endCoder) &&
                    lib.Resolve("MPGE_getUnitStates", getUnitStates) &&
                    lib.Resolve("MPGE_processTrack", processTrack));
        // Two seconds of stereo: 88200 sample frames with a different set of tones on each side.
        // This lets the mono case later be compared against the left channel alone.
        stereo = TwoTones(44100, 2 * 44100, {kLeftTones, kRightTones});
        WriteWavFile(dir / "in.wav", 2, 44100, stereo);
    }

    // The pointer handed to the plugin must stay valid at least until detectConfigure opens the
    // files. std::list never moves its elements on push_back, so every earlier pointer stays good;
    // a vector could reallocate and leave them dangling.
    UPARAM Name(const std::string& path) {
        names.push_back(path);
        return reinterpret_cast<UPARAM>(names.back().c_str());
    }

    // A fresh work area with the two files and the items set; returns detectConfigure's code.
    MERET Start(const std::string& in, const std::string& out, const Items& items = {}) {
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile inside
        // functions returning void.
        EXPECT_EQ(initializeWork(), ME_NOERR);
        EXPECT_EQ(setConfigure(MC_INPUTFILE, MC_INPDEV_FILE, Name(in)), ME_NOERR);
        EXPECT_EQ(setConfigure(MC_OUTPUTFILE, MC_OUTDEV_FILE, Name(out)), ME_NOERR);
        // Items are set after both file names and in the order given, and each failure is tagged
        // with its item number.
        for (const auto& [item, values] : items) {
            EXPECT_EQ(setConfigure(item, values.first, values.second), ME_NOERR) << item;
        }
        return detectConfigure();
    }

    UPARAM Get(UPARAM item) {
        // Sentinel: a getConfigure that reports ME_NOERR without writing leaves this value and
        // fails the caller's comparison.
        UPARAM v = 0xDEAD;
        EXPECT_EQ(getConfigure(item, &v), ME_NOERR) << item;
        return v;
    }

    // Encodes in.wav with the items; the MP3 bytes.
    std::vector<uint8_t> EncodeWith(const Items& items, const std::string& in = {}) {
        const std::string out = dir / "out.mp3";
        EXPECT_EQ(Start(in.empty() ? dir / "in.wav" : in, out, items), ME_NOERR);
        EXPECT_EQ(processTrack(), ME_NOERR);
        EXPECT_EQ(closeCoder(), ME_NOERR);
        EXPECT_EQ(endCoder(), ME_NOERR);
        return ReadBytes(out);
    }

    PluginLibrary lib{"GoGo"};
    MPGE_INITIALIZEWORK initializeWork = nullptr;
    MPGE_SETCONFIGURE setConfigure = nullptr;
    MPGE_GETCONFIGURE getConfigure = nullptr;
    MPGE_DETECTCONFIGURE detectConfigure = nullptr;
    MPGE_PROCESSFRAME processFrame = nullptr;
    MPGE_CLOSECODER closeCoder = nullptr;
    MPGE_ENDCODER endCoder = nullptr;
    MPGE_GETUNITSTATES getUnitStates = nullptr;
    MPGE_PROCESSTRACK processTrack = nullptr;
    ScratchDir dir;
    std::vector<int16_t> stereo;
    // Backing store for every path passed through Name, kept for the fixture's lifetime.
    std::list<std::string> names;
};

TEST_F(GoGoPlugin, OneFramePerCallUntilTheInputIsUsedUp) {
    struct Case {
        const char* name;
        size_t frames;  // sample frames of the source
        uint32_t rate;
        UPARAM outRate;
        UPARAM calls;  // the reported total
    };
    // For example, 1152 * 10 + 500 = 12020 source frames makes ten full frames plus one partial
    // frame of 500, so 11 calls. 576 * 3 at 22050 makes exactly 3 MPEG-2 frames.
    const Case cases[] = {
        {"ten and a bit frames", 1152 * 10 + 500, 44100, 44100, 11},
        {"exactly four frames", 1152 * 4, 48000, 48000, 4},
        {"MPEG-2 frames of 576", 576 * 3, 22050, 22050, 3},
        // 44100 to 32000: each call takes the 1587.6 source frames of one output frame.
        {"resampled", 1588 * 5, 44100, 32000, 5},
        {"no audio at all", 0, 44100, 44100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWavFile(dir / "n.wav", 2, c.rate, Sines(c.rate, c.frames, {440.0, 550.0}));
        ASSERT_EQ(Start(dir / "n.wav", dir / "n.mp3", {{MC_OUTFREQ, {c.outRate, 0}}}), ME_NOERR);
        EXPECT_EQ(Get(MG_COUNT_FRAME), c.calls);
        // Runs calls - 1 times, so the zero-frame case never enters it and its very first call
        // must already report ME_EMPTYSTREAM.
        for (UPARAM i = 1; i < c.calls; ++i) ASSERT_EQ(processFrame(), ME_NOERR) << "call " << i;
        // The call of the last frame also flushes and finishes the file.
        EXPECT_EQ(processFrame(), ME_EMPTYSTREAM);
        // The last call returns ME_EMPTYSTREAM yet still counts as a frame, so the frame counter
        // reaches the reported total.
        EXPECT_EQ(Get(MG_FRAME), c.calls);
        EXPECT_EQ(processFrame(), ME_EMPTYSTREAM) << "stays used up";
        EXPECT_EQ(closeCoder(), ME_NOERR);
        EXPECT_EQ(endCoder(), ME_NOERR);
        // Probing needs the external tools and real audio, so the empty source is not checked.
        if (c.frames > 0 && HaveOracles()) {
            const ProbeFacts facts = Probe(dir / "n.mp3");
            EXPECT_EQ(facts.sampleRate, int(c.outRate));
            EXPECT_EQ(facts.channels, 2);
        }
    }
}

TEST_F(GoGoPlugin, RefusesCallsOutOfOrderAndValuesOutOfRange) {
    ASSERT_EQ(initializeWork(), ME_NOERR);
    // Ending right after initializing removes the work area, so every call below, a second
    // endCoder included, finds none.
    ASSERT_EQ(endCoder(), ME_NOERR);
    // No work area.
    EXPECT_EQ(setConfigure(MC_BITRATE, 128, 0), ME_INTERNALERROR);
    EXPECT_EQ(processFrame(), ME_INTERNALERROR);
    EXPECT_EQ(closeCoder(), ME_INTERNALERROR);
    EXPECT_EQ(endCoder(), ME_INTERNALERROR);

    ASSERT_EQ(initializeWork(), ME_NOERR);
    struct Case {
        UPARAM item, v1, v2;
    };
    // Each entry is one item with an invalid or missing value. MC_VBRBITRATE with 192 above 128 is
    // refused here, while 96 to 256 is accepted later.
    const Case refused[] = {
        {MC_INPUTFILE, 1, Name(dir / "in.wav")},  // standard input is not offered
        {MC_INPUTFILE, MC_INPDEV_FILE, 0},
        {MC_ENCODEMODE, 5, 0},
        {MC_BITRATE, 0, 0},
        {MC_EMPHASIS, 2, 0},
        {MC_VBR, 10, 0},
        {MC_VBRBITRATE, 192, 128},
        {MC_ENCODE_QUALITY, 10, 0},
        {MC_USEMMX, 2, 0},
        {MC_STARTOFFSET, 0, 0},
        {MC_ADDTAG, 0, 0},
        {99, 0, 0},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(setConfigure(c.item, c.v1, c.v2), ME_PARAMERROR) << c.item << " " << c.v1;
    }
    UPARAM v = 0;
    // Calls made before detectConfigure: frames cannot be coded and the frame count is not known
    // yet. A null out-pointer is a parameter error rather than an order error.
    EXPECT_EQ(processFrame(), ME_INTERNALERROR) << "before detectConfigure";
    EXPECT_EQ(getConfigure(MG_COUNT_FRAME, &v), ME_INTERNALERROR) << "not known yet";
    EXPECT_EQ(getConfigure(MG_BITRATE, nullptr), ME_PARAMERROR);
    EXPECT_EQ(detectConfigure(), ME_PARAMERROR) << "no files named";
    // endCoder succeeds even though detectConfigure failed, so a refused setup can still be torn
    // down.
    EXPECT_EQ(endCoder(), ME_NOERR);

    ASSERT_EQ(Start(dir / "in.wav", dir / "out.mp3"), ME_NOERR);
    // Once detectConfigure has succeeded, items can no longer change, and a second detect is
    // refused.
    EXPECT_EQ(setConfigure(MC_BITRATE, 128, 0), ME_INTERNALERROR) << "fixed after detect";
    EXPECT_EQ(detectConfigure(), ME_INTERNALERROR);
    // Closing is allowed before any frame is coded; after it no frame can be coded.
    EXPECT_EQ(closeCoder(), ME_NOERR);
    EXPECT_EQ(processFrame(), ME_INTERNALERROR) << "closed";
    EXPECT_EQ(endCoder(), ME_NOERR);

    unsigned long units = 0;
    // The unit query needs no work area, since endCoder has already run; the FPU bit must always
    // be reported.
    EXPECT_EQ(getUnitStates(&units), ME_NOERR);
    EXPECT_TRUE(units & MU_tFPU);
}

TEST_F(GoGoPlugin, DetectRefusesSourcesAndConfigurations) {
    WriteBytes(dir / "text.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});
    WriteBytes(dir / "24bit.wav", MakeWav(2, 44100, 24, std::vector<uint8_t>(600, 0)));
    // Writes 3 into the block-align field of the canonical header. For 16-bit stereo that field
    // should be 4, so the mismatch must be refused.
    auto wrongAlign = MakeWav(2, 44100, 16, std::vector<uint8_t>(400, 0));
    wrongAlign[32] = 3;
    WriteBytes(dir / "align.wav", wrongAlign);
    struct Case {
        const char* name;
        std::string in, out;
        Items items;
        MERET code;
    };
    const Case cases[] = {
        {"missing source", dir / "missing.wav", dir / "o.mp3", {}, ME_INFILE_NOFOUND},
        {"not a WAV", dir / "text.wav", dir / "o.mp3", {}, ME_WAVETYPE_ERR},
        {"24-bit", dir / "24bit.wav", dir / "o.mp3", {}, ME_WAVETYPE_ERR},
        {"block align", dir / "align.wav", dir / "o.mp3", {}, ME_WAVETYPE_ERR},
        {"input rate not the WAV's",
         dir / "in.wav",
         dir / "o.mp3",
         {{MC_INPFREQ, {48000, 0}}},
         ME_FREQERROR},
        {"output rate", dir / "in.wav", dir / "o.mp3", {{MC_OUTFREQ, {22000, 0}}}, ME_FREQERROR},
        {"bitrate", dir / "in.wav", dir / "o.mp3", {{MC_BITRATE, {144, 0}}}, ME_BITRATEERROR},
        {"output folder missing", dir / "in.wav", dir / "no/o.mp3", {}, ME_OUTFILE_NOFOUND},
    };
    // After each refused detect, processFrame stays an order error, but closeCoder and endCoder
    // still succeed, so the next case starts from a clean state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Start(c.in, c.out, c.items), c.code);
        EXPECT_EQ(processFrame(), ME_INTERNALERROR);
        EXPECT_EQ(closeCoder(), ME_NOERR);
        EXPECT_EQ(endCoder(), ME_NOERR);
    }
    // Several refused cases name o.mp3 in an existing folder, and none of them may leave the file
    // behind.
    EXPECT_FALSE(PathExists(dir / "o.mp3")) << "no output for a refused source";
}

TEST_F(GoGoPlugin, ItemsShowInTheOutput) {
    if (!HaveOracles()) GTEST_SKIP() << "ffmpeg missing";
    struct Case {
        const char* name;
        Items items;
        // mode and emphasis are the raw MPEG header field values: 0 stereo, 1 joint, 2 dual
        // channel, 3 mono; emphasis 0 none, 1 50/15 µs, 3 CCITT. tag is the Xing/Info tag name, or
        // "" for no tag frame.
        int channels, rate, mode, emphasis, bitrate;  // bitrate 0: not checked (VBR)
        const char* tag;
        bool lameExtension;
    };
    const Case cases[] = {
        {"defaults: joint 128, no tag for CBR", {}, 2, 44100, 1, 0, 128, "", false},
        {"stereo 192, emphasis 50/15",
         {{MC_ENCODEMODE, {MC_MODE_STEREO, 0}},
          {MC_BITRATE, {192, 0}},
          {MC_EMPHASIS, {MC_EMP_5015MS, 0}}},
         2,
         44100,
         0,
         1,
         192,
         "",
         false},
        {"dual channel, CCITT",
         {{MC_ENCODEMODE, {MC_MODE_DUALCHANNEL, 0}}, {MC_EMPHASIS, {MC_EMP_CCITT, 0}}},
         2,
         44100,
         2,
         3,
         128,
         "",
         false},
        {"mono at 32000 with LAME tag",
         {{MC_ENCODEMODE, {MC_MODE_MONO, 0}},
          {MC_OUTFREQ, {32000, 0}},
          {MC_BITRATE, {64, 0}},
          {MC_WRITELAMETAG, {1, 0}}},
         1,
         32000,
         3,
         0,
         64,
         "Info",
         true},
        {"VBR with the VBR tag",
         {{MC_VBR, {1, 0}}, {MC_VBRBITRATE, {96, 256}}},
         2,
         44100,
         1,
         0,
         0,
         "Xing",
         false},
        {"ABR 160 with LAME tag",
         {{MC_ABR, {1, 0}}, {MC_BITRATE, {160, 0}}, {MC_WRITELAMETAG, {1, 0}}},
         2,
         44100,
         1,
         0,
         0,
         "Xing",
         true},
        {"VBR without tags",
         {{MC_VBR, {4, 0}}, {MC_WRITEVBRTAG, {0, 0}}},
         2,
         44100,
         1,
         0,
         0,
         "",
         false},
        {"filters, quality and units",
         {{MC_USEPSY, {0, 0}},
          {MC_USELPF16, {1, 0}},
          {MC_ENCODE_QUALITY, {2, 0}},
          {MC_USESSE2, {1, 0}},
          {MC_USEALTIVEC, {1, 0}}},
         2,
         44100,
         1,
         0,
         128,
         "",
         false},
    };
    const auto left = Channel(stereo, 2, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mp3 = EncodeWith(c.items);
        const Mp3Tag tag = TagFrame(mp3);
        EXPECT_EQ(tag.name, c.tag);
        EXPECT_EQ(tag.lameExtension, c.lameExtension);
        // The first audio frame follows the tag frame, when there is one.
        Mp3Frame audioFrame = FirstFrame(mp3);
        ASSERT_TRUE(audioFrame.found);
        EXPECT_EQ(audioFrame.offset, 0u);
        if (!tag.name.empty()) {
            audioFrame = FirstFrame({mp3.begin() + long(audioFrame.length), mp3.end()});
        }
        EXPECT_EQ(audioFrame.mode, c.mode);
        EXPECT_EQ(audioFrame.emphasis, c.emphasis);
        // VBR and ABR cases carry 0 here, because their frame bitrates vary.
        if (c.bitrate) {
            EXPECT_EQ(audioFrame.bitrate, c.bitrate);
        }

        WriteBytes(dir / "check.mp3", mp3);
        const ProbeFacts facts = Probe(dir / "check.mp3");
        EXPECT_EQ(facts.codec, "mp3");
        EXPECT_EQ(facts.channels, c.channels);
        EXPECT_EQ(facts.sampleRate, c.rate);
        // Only 44100 outputs can be compared sample for sample with the 44100 source; the 32000
        // case would need resampling.
        if (c.rate == 44100) {
            const auto decoded = FfmpegDecode(dir / "check.mp3");
            // Mono is the left channel of the stereo source.
            const Alignment a = AlignedSnr(left, Channel(decoded, size_t(c.channels), 0));
            EXPECT_GT(a.snr, 15.0);
            // With a LAME extension, ffmpeg trims the stored encoder delay, so the decode lines up
            // with lag 0.
            EXPECT_EQ(a.lag, c.lameExtension ? 0u : 1105u) << "LAME's encoder delay";
        }
    }
}

TEST_F(GoGoPlugin, ReadsBackWhatWasSet) {
    ASSERT_EQ(Start(dir / "in.wav", dir / "out.mp3",
                    {{MC_ENCODEMODE, {MC_MODE_MONO, 0}},
                     {MC_OUTFREQ, {22050, 0}},
                     {MC_BITRATE, {64, 0}},
                     {MC_USEKNI, {1, 0}},
                     {MC_USEPSY, {0, 0}}}),
              ME_NOERR);
    // 22050 output selects MPEG-2, which is why the samples per frame read back as 576 and the
    // version as 2. The input rate comes from the WAV itself.
    EXPECT_EQ(Get(MG_ENCODEMODE), MC_MODE_MONO);
    EXPECT_EQ(Get(MG_BITRATE), 64u);
    EXPECT_EQ(Get(MG_INPFREQ), 44100u);
    EXPECT_EQ(Get(MG_OUTFREQ), 22050u);
    EXPECT_EQ(Get(MG_NUM_OF_SAMPLES), 576u);
    EXPECT_EQ(Get(MG_MPEG_VERSION), 2u);
    EXPECT_EQ(Get(MG_USEKNI), 1u);
    // MMX was never set here and reads back 0. MG_FRAME is 0 because no frame has been coded yet.
    EXPECT_EQ(Get(MG_USEMMX), 0u);
    EXPECT_EQ(Get(MG_USEPSY), 0u);
    EXPECT_EQ(Get(MG_FRAME), 0u);
    EXPECT_EQ(closeCoder(), ME_NOERR);
    EXPECT_EQ(endCoder(), ME_NOERR);
}

TEST_F(GoGoPlugin, EightBitMonoAndChunkedSources) {
    if (!HaveOracles()) GTEST_SKIP() << "ffmpeg missing";
    // 8-bit mono with a LIST chunk before the data: only the audio is encoded.
    const auto mono = Sines(44100, 44100, {600.0});
    std::vector<uint8_t> pcm8(mono.size());
    // Signed 16-bit to unsigned 8-bit: keep the top byte and add 128. For example, -32768 gives
    // -128 + 128 = 0, and 32767 gives 127 + 128 = 255.
    for (size_t i = 0; i < mono.size(); ++i) pcm8[i] = uint8_t((mono[i] >> 8) + 128);
    const auto plain = MakeWav(1, 44100, 8, pcm8);
    // In the canonical 44-byte header the first 36 bytes are RIFF plus fmt, so the LIST chunk goes
    // in just before the data chunk.
    std::vector<uint8_t> wav(plain.begin(), plain.begin() + 36);
    // Bytes: "LIST", size 5, "INFOx", then one pad byte, because RIFF chunks are word-aligned. The
    // -1 below drops the literal's terminating NUL, leaving 14 bytes.
    const char listChunk[] = "LIST\x05\0\0\0INFOx\0";  // odd size, padded
    wav.insert(wav.end(), listChunk, listChunk + sizeof listChunk - 1);
    wav.insert(wav.end(), plain.begin() + 36, plain.end());
    // The RIFF size field must grow by the inserted chunk: file size minus the 8-byte RIFF header.
    StoreLe32(&wav[4], uint32_t(wav.size() - 8));
    WriteBytes(dir / "mono8.wav", wav);
    // Stereo mode on a mono source makes two identical channels, each checked against the mono
    // signal.
    const auto mp3 = EncodeWith({{MC_8BIT_PCM, {1, 0}},
                                 {MC_MONO_PCM, {1, 0}},
                                 {MC_ENCODEMODE, {MC_MODE_STEREO, 0}},
                                 {MC_WRITELAMETAG, {1, 0}}},
                                dir / "mono8.wav");
    WriteBytes(dir / "check.mp3", mp3);
    EXPECT_EQ(Probe(dir / "check.mp3").channels, 2);
    const auto decoded = FfmpegDecode(dir / "check.mp3");
    // An exact sample count shows that the LAME tag lets the decoder trim both delay and padding.
    ASSERT_EQ(decoded.size(), mono.size() * 2);
    EXPECT_GT(SnrDb(mono, Channel(decoded, 2, 0)), 20.0);
    EXPECT_GT(SnrDb(mono, Channel(decoded, 2, 1)), 20.0);
}

TEST_F(GoGoPlugin, AShortWriteIsAnError) {
    // On Linux every write to /dev/full fails with ENOSPC, while opening it succeeds, so
    // detectConfigure passes.
    if (!PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(Start(dir / "in.wav", "/dev/full"), ME_NOERR);
    MERET r;
    // Codes frames until the first non-success result, which must be the write error.
    while ((r = processFrame()) == ME_NOERR) {
    }
    EXPECT_EQ(r, ME_WRITEERROR);
    EXPECT_EQ(processFrame(), ME_INTERNALERROR) << "a failed encoding stays failed";
    // The close result is not checked after a failed write; only endCoder must still succeed.
    closeCoder();
    EXPECT_EQ(endCoder(), ME_NOERR);
}

}  // namespace
}  // namespace vlk
