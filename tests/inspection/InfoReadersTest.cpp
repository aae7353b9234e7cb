// SPDX-License-Identifier: GPL-3.0-or-later
// The info readers on files made by real encoders (checked against ffprobe), on hand-built
// headers for what no tool here writes, and on bad input.
#include "inspection/InfoReaders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "ByteOrder.h"
#include "library/MPAFile.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using test::HaveTool;
using test::RunCommand;
using test::ScratchDir;
using test::ShellQuote;
using test::WriteBytes;

// The answer every reader gives when the path cannot be opened as a regular file.
// SurviveTruncatedAndRandomFiles requires that no readable file gets this answer.
constexpr const char* kCannotOpen = "File Doesnot Exist Or In Use";
using Reader = std::string (*)(const std::string&);

// Tool-made fixtures live for the whole test run; each is made once, on first use.
const ScratchDir& Fixtures() {
    // A function-local static: the folder is created on the first call and lives until the program
    // exits. This lets tone.wav and other tool outputs be made once and shared across tests.
    static ScratchDir dir;
    return dir;
}

// Runs command with {in} and {out} replaced by the quoted paths; returns the output path.
std::string MakeWithTool(const std::string& name, std::string command,
                         const std::string& input = "tone.wav") {
    // Each key is replaced everywhere it occurs, searching again from the start after each
    // replacement. For example, "sox {in} {out}" gets the quoted tone.wav path and the quoted
    // output path. An empty input maps {in} to the fixtures folder itself, which only MakeTone's
    // command uses, and it has no {in}.
    const std::string out = Fixtures() / name;
    for (auto [key, value] : {std::pair{"{in}", Fixtures() / input}, std::pair{"{out}", out}}) {
        for (size_t at; (at = command.find(key)) != std::string::npos;) {
            command.replace(at, std::strlen(key), ShellQuote(value));
        }
    }
    // The tool's output is discarded. A nonzero exit only records a failure that shows the
    // command; the path is returned either way, so the reader tests run on whatever file exists.
    EXPECT_EQ(RunCommand(command + " >/dev/null 2>&1"), 0) << command;
    return out;
}

// The made flag limits this to one sox run per process. It writes a one-second 44100 Hz 16-bit
// stereo tone of two sines, which later commands take as {in}. The flag is set even if the run
// failed.
void MakeTone() {
    static bool made = false;
    if (made) return;
    MakeWithTool("tone.wav", "sox -n -r 44100 -c 2 -b 16 {out} synth 1 sine 440 sine 660", "");
    made = true;
}

// What ffprobe says of the first audio stream: key=value pairs.
std::map<std::string, std::string> Probe(const std::string& path) {
    // Asks for the first audio stream only, one key=value per line, such as "sample_rate=44100".
    // The output is split at newlines and each line at its first '='; lines without '=' are
    // skipped. The exit status is not checked, so a failed probe gives an empty map, and lookups
    // with [] then yield empty strings.
    std::string output;
    RunCommand(
        "ffprobe -v error -select_streams a:0 -show_entries "
        "stream=codec_name,sample_rate,channels,bit_rate,bits_per_sample "
        "-of default=noprint_wrappers=1 " +
            ShellQuote(path),
        &output);
    std::map<std::string, std::string> fields;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = output.substr(start, end - start);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

// True only when every named tool is found; callers skip the test instead of failing when one is
// absent.
bool HaveTools(std::initializer_list<const char*> tools) {
    for (const char* tool : tools) {
        if (!HaveTool(tool)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// MPEG

struct MpegCase {
    // The row label, also used as the output file's base name.
    const char* name;
    const char* command;  // {in} is the 44100 Hz stereo tone
    const char* text;     // the whole description; VBR rows give the part before the bit rate
    const char* codec;
    // The sample rate and channel count ffprobe must report for the tool's output.
    int sampleRate;
    int channels;
    int cbrKbps;          // 0 for VBR
    uint32_t xingOffset;  // VBR: where the version and channel count put the tag
};

// The rows cover MPEG 1, 2 and 2.5 Layer III in all four channel modes at constant rates, six lame
// VBR settings, and twolame Layer II. The last row first resamples the tone to a mono 22050 Hz
// WAV, which twolame then encodes.
const MpegCase kMpegCases[] = {
    {"mpeg1_stereo", "lame -m s -b 128 {in} {out}", "MPEG 1 层 III    立体声 128Kbps 44100Hz",
     "mp3", 44100, 2, 128, 0},
    {"mpeg1_joint", "lame -m j -b 128 {in} {out}", "MPEG 1 层 III    环绕立体声  128Kbps 44100Hz",
     "mp3", 44100, 2, 128, 0},
    {"mpeg1_dual", "lame -m d -b 192 {in} {out}", "MPEG 1 层 III    双声道      192Kbps 44100Hz",
     "mp3", 44100, 2, 192, 0},
    {"mpeg1_mono", "lame -m m -b 64 --resample 48 {in} {out}",
     "MPEG 1 层 III    单声 64Kbps 48000Hz", "mp3", 48000, 1, 64, 0},
    {"mpeg2_joint", "lame -m j -b 64 --resample 22.05 {in} {out}",
     "MPEG 2 层 III    环绕立体声  64Kbps 22050Hz", "mp3", 22050, 2, 64, 0},
    {"mpeg2_stereo", "lame -m s -b 96 --resample 24 {in} {out}",
     "MPEG 2 层 III    立体声 96Kbps 24000Hz", "mp3", 24000, 2, 96, 0},
    {"mpeg2_mono", "lame -m m -b 32 --resample 16 {in} {out}",
     "MPEG 2 层 III    单声 32Kbps 16000Hz", "mp3", 16000, 1, 32, 0},
    {"mpeg2_dual", "lame -m d -b 80 --resample 22.05 {in} {out}",
     "MPEG 2 层 III    双声道      80Kbps 22050Hz", "mp3", 22050, 2, 80, 0},
    {"mpeg25_stereo", "lame -m s -b 32 --resample 11.025 {in} {out}",
     "MPEG 2.5 层 III    立体声 32Kbps 11025Hz", "mp3", 11025, 2, 32, 0},
    {"mpeg25_joint", "lame -m j -b 24 --resample 12 {in} {out}",
     "MPEG 2.5 层 III    环绕立体声  24Kbps 12000Hz", "mp3", 12000, 2, 24, 0},
    {"mpeg25_mono", "lame -m m -b 8 --resample 8 {in} {out}",
     "MPEG 2.5 层 III    单声 8Kbps 8000Hz", "mp3", 8000, 1, 8, 0},
    {"mpeg25_dual", "lame -m d -b 32 --resample 11.025 {in} {out}",
     "MPEG 2.5 层 III    双声道      32Kbps 11025Hz", "mp3", 11025, 2, 32, 0},
    {"mpeg1_joint_vbr", "lame -m j -V 2 {in} {out}", "MPEG 1 层 III    环绕立体声 ", "mp3", 44100,
     2, 0, 36},
    {"mpeg1_mono_vbr", "lame -m m -V 4 {in} {out}", "MPEG 1 层 III    单声", "mp3", 44100, 1, 0,
     21},
    {"mpeg2_stereo_vbr", "lame -m s -V 4 --resample 24 {in} {out}", "MPEG 2 层 III    立体声",
     "mp3", 24000, 2, 0, 21},
    {"mpeg2_mono_vbr", "lame -m m -V 4 --resample 22.05 {in} {out}", "MPEG 2 层 III    单声", "mp3",
     22050, 1, 0, 13},
    {"mpeg25_joint_vbr", "lame -m j -V 6 --resample 11.025 {in} {out}",
     "MPEG 2.5 层 III    环绕立体声 ", "mp3", 11025, 2, 0, 21},
    {"mpeg25_mono_vbr", "lame -m m -V 6 --resample 8 {in} {out}", "MPEG 2.5 层 III    单声", "mp3",
     8000, 1, 0, 13},
    {"layer2_stereo", "twolame -m s -b 192 {in} {out}", "MPEG 1 层 II    立体声 192Kbps 44100Hz",
     "mp2", 44100, 2, 192, 0},
    {"layer2_joint", "twolame -m j -b 128 {in} {out}",
     "MPEG 1 层 II    环绕立体声  128Kbps 44100Hz", "mp2", 44100, 2, 128, 0},
    {"layer2_dual", "twolame -m d -b 256 {in} {out}", "MPEG 1 层 II    双声道      256Kbps 44100Hz",
     "mp2", 44100, 2, 256, 0},
    {"layer2_mono", "twolame -m m -b 96 {in} {out}", "MPEG 1 层 II    单声 96Kbps 44100Hz", "mp2",
     44100, 1, 96, 0},
    {"layer2_mpeg2_mono", "sox {in} -r 22050 -c 1 {out}.wav && twolame -m m -b 64 {out}.wav {out}",
     "MPEG 2 层 II    单声 64Kbps 22050Hz", "mp2", 22050, 1, 64, 0},
};

// Layer III bit rates in kbit/s by [MPEG 1 or not][index], for reading a header by hand.
constexpr int kLayer3Kbps[2][15] = {
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};

// Each row's file is checked two ways. ffprobe must agree on codec, rate and channels, so the
// expected text is known to fit the real stream. CBR rows then compare the whole text, and
// ffprobe's bit rate must equal cbrKbps × 1000, for example 128000.
TEST(GetMpegFileInfo, DescribesEncoderOutputAsFfprobeReadsIt) {
    if (!HaveTools({"lame", "twolame", "sox", "ffprobe"})) GTEST_SKIP() << "encoders missing";
    MakeTone();
    for (const MpegCase& c : kMpegCases) {
        SCOPED_TRACE(c.name);
        // Layer II rows get .mp2 and all others .mp3, which Probe and the reader both see.
        const std::string extension = std::string(c.codec) == "mp2" ? ".mp2" : ".mp3";
        const std::string path = MakeWithTool(std::string(c.name) + extension, c.command);
        const std::string text = GetMpegFileInfo(path);

        auto probe = Probe(path);
        EXPECT_EQ(probe["codec_name"], c.codec);
        EXPECT_EQ(probe["sample_rate"], std::to_string(c.sampleRate));
        EXPECT_EQ(probe["channels"], std::to_string(c.channels));
        if (c.cbrKbps) {
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(probe["bit_rate"], std::to_string(c.cbrKbps * 1000));
            continue;
        }
        // VBR: the first frame (lame's tag frame) gives the rate shown, not the average.
        const auto bytes = test::ReadBytes(path);
        // The first frame header is read at offset 0 of the file, so its four bytes must exist.
        ASSERT_GE(bytes.size(), 4u);
        // Both version bits set (mask 0x18) means MPEG 1; anything else takes the second row of
        // kLayer3Kbps, which serves MPEG 2 and 2.5 alike. The bit-rate index is the high nibble of
        // the third byte. For example, 0x90 gives index 9: 128 kbit/s for MPEG 1, 80 for the
        // others.
        const bool mpeg1 = (bytes[1] & 0x18) == 0x18;
        const int firstKbps = kLayer3Kbps[mpeg1 ? 0 : 1][bytes[2] >> 4];
        EXPECT_EQ(text, std::string(c.text) + " " + std::to_string(firstKbps) + "Kbps " +
                            std::to_string(c.sampleRate) + "Hz");
        // The cross-check with CMPAFile: the stream counts as VBR, and the tag sits at the row's
        // offset (36, 21 or 13 by version and channels). The byte rate differs from the first
        // frame's kbit/s × 125 (128 → 16000), so the reader did not show an average.
        CMPAFile file(path, 0);
        EXPECT_TRUE(file.isVbr());
        ASSERT_NE(file.vbrHeader(), nullptr);
        EXPECT_EQ(file.vbrHeader()->offset, c.xingOffset);
        EXPECT_NE(file.bytesPerSecond(), uint32_t(firstKbps) * 125);
    }
}

// Stores word big-endian at at, growing bytes first when needed, so a header can go past the
// current end.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t word) {
    if (bytes.size() < at + 4) bytes.resize(at + 4);
    StoreBe32(bytes.data() + at, word);
}

// Puts count copies of the four-byte header word length bytes apart, after first zero bytes; all
// other bytes are zero. For example, Frames(w, 417, 4) is 1668 bytes with headers at 0, 417, 834
// and 1251.
std::vector<uint8_t> Frames(uint32_t word, size_t length, int count, size_t first = 0) {
    std::vector<uint8_t> bytes(first + length * size_t(count));
    for (int i = 0; i < count; ++i) PutWord(bytes, first + length * size_t(i), word);
    return bytes;
}

TEST(GetMpegFileInfo, HandBuiltStreams) {
    constexpr uint32_t kJoint128 = 0xFFFB9040;  // MPEG 1 Layer III joint stereo, 417 bytes
    // Builds four frames and writes a tag inside the first one at offset at. VBRI gets its byte
    // and frame counts at +10 and +14 and an entry size at +23. Xing gets a flags word of 3 at +4,
    // marking both counts present, then frames at +8 and bytes at +12.
    auto withTag = [&](const char* tag, size_t at, uint32_t frames, uint32_t bytes) {
        auto stream = Frames(kJoint128, 417, 4);
        std::memcpy(stream.data() + at, tag, 4);
        if (std::strcmp(tag, "VBRI") == 0) {
            StoreBe32(stream.data() + at + 10, bytes);
            StoreBe32(stream.data() + at + 14, frames);
            stream[at + 23] = 2;  // bytes per table entry
        } else {
            StoreBe32(stream.data() + at + 4, 3);
            StoreBe32(stream.data() + at + 8, frames);
            StoreBe32(stream.data() + at + 12, bytes);
        }
        return stream;
    };
    // Three frames after first filler bytes. i*7 is cut to a byte and then the top bit is cleared,
    // so no filler byte is 0xFF and no sync can be found before the real first frame.
    auto behind = [&](size_t first) {
        auto stream = Frames(kJoint128, 417, 3, first);
        for (size_t i = 0; i < first; ++i) stream[i] = uint8_t(i * 7);  // never 0xFF at 0xE0
        for (size_t i = 0; i < first; ++i) stream[i] &= 0x7F;
        return stream;
    };
    const std::string joint = "MPEG 1 层 III    环绕立体声  128Kbps 44100Hz";
    const std::string invalid = "Not a Valid MPEG File";
    // Cover art makes tags far longer than the 16 KB searched for the first frame.
    std::vector<uint8_t> tagged = test::Id3v2Tag(std::vector<uint8_t>(40000, 0));
    // The frames follow a tag whose 40000-byte body exceeds the 16 KB search, so the reader finds
    // them only by skipping the tag by its declared size.
    const auto frames = Frames(kJoint128, 417, 4);
    tagged.insert(tagged.end(), frames.begin(), frames.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string text;
    } const cases[] = {
        {"VBRI header", withTag("VBRI", 36, 5000, 4000000), joint},
        {"Xing header under one second", withTag("Xing", 36, 20, 8340), joint},
        {"Xing header without counts", withTag("Xing", 36, 0, 0), joint},
        {"first frame at 16384", behind(16384), joint},
        {"first frame at 16385", behind(16385), invalid},
        {"behind a 40 KB ID3v2 tag", tagged, joint},
        // Free format: the length comes from the next header, the bit rate from the length.
        {"free format", Frames(0xFFFB0040, 417, 5), joint},
        {"emphasis 2", Frames(0xFFFB9042, 417, 5), invalid},
        {"emphasis 1", Frames(0xFFFB9041, 417, 5), joint},
        {"Layer I, 34-byte frames", Frames(0xFFFF10C0, 34, 8),
         "MPEG 1 层 I    单声 32Kbps 44100Hz"},
        {"a WAV file", test::MakeWav(2, 44100, 16, std::vector<uint8_t>(4000, 0x11)), invalid},
        {"empty", {}, invalid},
    };
    // One file is reused and overwritten for each case, so every case is read fresh.
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.mp3", c.bytes);
        EXPECT_EQ(GetMpegFileInfo(dir / "a.mp3"), c.text);
    }
}

// ---------------------------------------------------------------------------------------------
// WAV

TEST(GetWavFileInfo, DescribesSoxAndFfmpegOutputAsFfprobeReadsIt) {
    if (!HaveTools({"sox", "ffmpeg", "ffprobe"})) GTEST_SKIP() << "tools missing";
    MakeTone();
    struct Case {
        const char* name;
        const char* command;
        const char* text;
    } const cases[] = {
        {"sox_stereo16", "sox {in} {out}", "PCM Wave Stereo 16Bit 44100Hz"},
        {"sox_mono8", "sox {in} -r 8000 -c 1 -b 8 {out}", "PCM Wave Mono 8Bit 8000Hz"},
        {"ffmpeg_stereo16", "ffmpeg -y -i {in} -ar 48000 {out}", "PCM Wave Stereo 16Bit 48000Hz"},
        {"ffmpeg_rf64", "ffmpeg -y -i {in} -rf64 always {out}", "PCM Wave Stereo 16Bit 44100Hz"},
        {"ffmpeg_mono_u8", "ffmpeg -y -i {in} -ac 1 -ar 22050 -c:a pcm_u8 {out}",
         "PCM Wave Mono 8Bit 22050Hz"},
        {"sox_float", "sox {in} -e floating-point -b 32 {out}",
         "IEEE Float Wave Stereo 32Bit 44100Hz"},
        {"ffmpeg_24bit_extensible", "ffmpeg -y -i {in} -c:a pcm_s24le {out}",
         "PCM Wave Stereo 24Bit 44100Hz"},
        {"sox_six_channels", "sox -n -r 48000 -c 6 -b 16 {out} synth 0.1 sine 440",
         "PCM Wave 6Ch 16Bit 48000Hz"},
    };
    // Rows whose text starts with "PCM Wave " are also checked against ffprobe. Channels 1 and 2
    // become Mono and Stereo, any other count n becomes "nCh" (6 → "6Ch"), then bits_per_sample
    // and sample_rate follow. The float row returns before probing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeWithTool(std::string(c.name) + ".wav", c.command);
        const std::string text = GetWavFileInfo(path);
        EXPECT_EQ(text, c.text);
        if (text.rfind("PCM Wave ", 0) != 0) continue;
        auto probe = Probe(path);
        const std::string layout = probe["channels"] == "1"   ? "Mono"
                                   : probe["channels"] == "2" ? "Stereo"
                                                              : probe["channels"] + "Ch";
        EXPECT_EQ(text, "PCM Wave " + layout + " " + probe["bits_per_sample"] + "Bit " +
                            probe["sample_rate"] + "Hz");
    }
}

// A RIFF image: the form type, then the given chunks (each padded to an even size).
std::vector<uint8_t> Riff(const char* form,
                          std::vector<std::pair<const char*, std::vector<uint8_t>>> chunks) {
    // The 12-byte header: "RIFF", a size filled in last, and the form type.
    std::vector<uint8_t> out(12);
    std::memcpy(out.data(), "RIFF", 4);
    std::memcpy(out.data() + 8, form, 4);
    // Each chunk is its id, its little-endian unpadded body size, the body, and one zero pad byte
    // when the size is odd. A 5-byte LIST body therefore takes 14 bytes.
    for (auto& [id, body] : chunks) {
        const size_t at = out.size();
        out.resize(at + 8);
        std::memcpy(out.data() + at, id, 4);
        StoreLe32(out.data() + at + 4, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        if (body.size() & 1) out.push_back(0);
    }
    // The RIFF size counts everything after the first 8 bytes, form type included; for one 16-byte
    // fmt chunk that is 28.
    StoreLe32(out.data() + 4, uint32_t(out.size() - 8));
    return out;
}

// A 40-byte extensible "fmt " body for 24-bit stereo at 48 kHz with the given sub-format.
std::vector<uint8_t> Extensible(uint16_t coding) {
    // Writes the extensible fields in order: tag 0xFFFE, 2 channels, 48000 Hz, 288000 bytes per
    // second, block align 6, 24 bits, extension size 22, 24 valid bits and mask 3. coding goes
    // into the first two sub-format bytes; the rest of the sub-format stays zero.
    std::vector<uint8_t> body(40, 0);
    StoreLe16(body.data(), 0xFFFE);
    StoreLe16(body.data() + 2, 2);
    StoreLe32(body.data() + 4, 48000);
    StoreLe32(body.data() + 8, 48000 * 6);
    StoreLe16(body.data() + 12, 6);
    StoreLe16(body.data() + 14, 24);
    StoreLe16(body.data() + 16, 22);
    StoreLe16(body.data() + 18, 24);
    StoreLe32(body.data() + 20, 3);
    StoreLe16(body.data() + 24, coding);
    return body;
}

// A 16-byte fmt body whose byte rate and block align follow from the other fields. For example, 2
// channels at 44100 Hz and 16 bits give 176400 and 4; zero channels give 0 for both.
std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> f(16);
    StoreLe16(f.data(), tag);
    StoreLe16(f.data() + 2, channels);
    StoreLe32(f.data() + 4, rate);
    StoreLe32(f.data() + 8, rate * channels * bits / 8);
    StoreLe16(f.data() + 12, uint16_t(channels * bits / 8));
    StoreLe16(f.data() + 14, bits);
    return f;
}

// These cases show that chunks ahead of fmt are skipped, including an odd LIST with its pad byte.
// fmt must come before data, and data must exist. The RIFF signature and form type are matched
// exactly. Zero channels are unrecognized. Extensible is accepted only with its full body and a
// PCM or float sub-format.
TEST(GetWavFileInfo, WalksChunksAndChecksSignatureTagAndChannels) {
    const std::vector<uint8_t> audio(16, 0);
    const std::vector<uint8_t> odd(5, 'x');
    // A file of 36 bytes cut to 30, so it ends partway through the fmt body.
    auto truncated = Riff("WAVE", {{"fmt ", Fmt(1, 2, 44100, 16)}});
    truncated.resize(30);
    // A valid file whose signature is then turned to lower case.
    auto lowerRiff = Riff("WAVE", {{"fmt ", Fmt(1, 2, 44100, 16)}, {"data", audio}});
    std::memcpy(lowerRiff.data(), "riff", 4);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    } const cases[] = {
        {"LIST before fmt",
         Riff("WAVE", {{"LIST", odd}, {"fmt ", Fmt(1, 2, 44100, 24)}, {"data", audio}}),
         "PCM Wave Stereo 24Bit 44100Hz"},
        {"fact and JUNK before fmt",
         Riff("WAVE", {{"JUNK", std::vector<uint8_t>(28)},
                       {"fact", {1, 0, 0, 0}},
                       {"fmt ", Fmt(1, 1, 11025, 8)},
                       {"data", audio}}),
         "PCM Wave Mono 8Bit 11025Hz"},
        {"six channels", Riff("WAVE", {{"fmt ", Fmt(1, 6, 48000, 16)}, {"data", audio}}),
         "PCM Wave 6Ch 16Bit 48000Hz"},
        // More channels than the PCM step takes: FFmpeg converts it, and describes it.
        {"nine channels", Riff("WAVE", {{"fmt ", Fmt(1, 9, 48000, 16)}, {"data", audio}}),
         "PCM Wave 9Ch 16Bit 48000Hz"},
        {"no channels", Riff("WAVE", {{"fmt ", Fmt(1, 0, 48000, 16)}, {"data", audio}}),
         "Unrecognized Wave Format"},
        {"format tag 3", Riff("WAVE", {{"fmt ", Fmt(3, 2, 48000, 32)}, {"data", audio}}),
         "IEEE Float Wave Stereo 32Bit 48000Hz"},
        {"extensible without its sub-format",
         Riff("WAVE", {{"fmt ", Fmt(0xFFFE, 2, 48000, 16)}, {"data", audio}}),
         "Not A Valid PCM Wave File"},
        {"extensible PCM", Riff("WAVE", {{"fmt ", Extensible(1)}, {"data", audio}}),
         "PCM Wave Stereo 24Bit 48000Hz"},
        {"extensible float", Riff("WAVE", {{"fmt ", Extensible(3)}, {"data", audio}}),
         "IEEE Float Wave Stereo 24Bit 48000Hz"},
        {"extensible MPEG", Riff("WAVE", {{"fmt ", Extensible(0x55)}, {"data", audio}}),
         "Not A Valid PCM Wave File"},
        {"AVI", Riff("AVI ", {{"fmt ", Fmt(1, 2, 44100, 16)}}), "Not A Valid Wave File"},
        {"riff in lower case", lowerRiff, "Not A Valid Wave File"},
        {"data before fmt", Riff("WAVE", {{"data", audio}, {"fmt ", Fmt(1, 2, 44100, 16)}}),
         "Not A Valid Wave File"},
        {"no fmt", Riff("WAVE", {{"LIST", odd}}), "Not A Valid Wave File"},
        // Nothing the conversion could read: listed as such, not described as audio.
        {"fmt without data", Riff("WAVE", {{"fmt ", Fmt(1, 2, 44100, 16)}, {"LIST", odd}}),
         "Not A Valid Wave File"},
        {"fmt cut short", truncated, "Not A Valid Wave File"},
        {"fmt of 14 bytes", Riff("WAVE", {{"fmt ", std::vector<uint8_t>(14, 1)}}),
         "Not A Valid Wave File"},
        {"empty", {}, "Not A Valid Wave File"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.wav", c.bytes);
        EXPECT_EQ(GetWavFileInfo(dir / "a.wav"), c.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Everything the FFmpeg plug-in reads, and the WAVs the PCM step leaves to it.

TEST(GetFfmpegFileInfo, DescribesWhatTheToolsWrite) {
    // The FLAC, Opus, AAC, ALAC, AIFF, WavPack and WMA rows need only ffmpeg, flac and wavpack;
    // sox supplies the tone and several inputs.
    if (!HaveTools({"sox", "ffmpeg", "flac", "wavpack"})) GTEST_SKIP() << "tools missing";
    MakeTone();
    struct Case {
        const char* name;
        const char* command;
        const char* text;
        // Rows use GetFfmpegFileInfo unless they name a reader. The last three pass
        // GetWavFileInfo, showing which WAV encodings it describes itself.
        Reader reader = GetFfmpegFileInfo;
    } const cases[] = {
        {"a.flac", "flac -s -o {out} {in}", "FLAC Stereo 16Bit 44100Hz"},
        {"hi.flac", "sox {in} -b 24 -r 96000 {out}", "FLAC Stereo 24Bit 96000Hz"},
        {"mono.flac", "sox {in} -c 1 {out}", "FLAC Mono 16Bit 44100Hz"},
        {"six.flac", "sox {in} -c 6 {out}", "FLAC 6Ch 16Bit 44100Hz"},
        {"a.opus", "ffmpeg -i {in} -c:a libopus {out}", "Opus Stereo 48000Hz"},
        // The encoder's average bit rate, as the file states it and ffprobe reads it.
        {"a.m4a", "ffmpeg -i {in} -c:a aac -b:a 256k {out}", "AAC LC Stereo {kbps}Kbps 44100Hz"},
        {"alac.m4a", "ffmpeg -i {in} -c:a alac {out}", "ALAC Stereo 16Bit 44100Hz"},
        {"a.aiff", "sox {in} {out}", "AIFF Stereo 16Bit 44100Hz"},
        {"a.aifc", "ffmpeg -i {in} -c:a pcm_s16le -f aiff {out}", "AIFC PCM Stereo 16Bit 44100Hz"},
        {"a.wv", "wavpack -q -o {out} {in}", "WavPack Stereo 16Bit 44100Hz"},
        {"a.wma", "ffmpeg -i {in} -c:a wmav2 -b:a 128k {out}", "WMA Stereo 128Kbps 44100Hz"},
        {"a.webm", "ffmpeg -i {in} -c:a libopus {out}", "Opus Stereo 48000Hz"},
        {"video.mka", "ffmpeg -f lavfi -i color=s=32x32:d=0.2 -c:v ffv1 -f matroska {out}",
         "No Audio Stream In File"},
        {"text.flac", "echo some words > {out}", "Not A Valid Audio File"},
        {"empty.m4a", "touch {out}", "Not A Valid Audio File"},
        // The WAV reader keeps its own texts for what the PCM step reads and hands the rest on.
        {"adpcm.wav", "sox {in} -e ima-adpcm {out}", "IMA ADPCM Wave Stereo 357Kbps 44100Hz",
         GetWavFileInfo},
        {"alaw.wav", "sox {in} -e a-law {out}", "A-law Wave Stereo 705Kbps 44100Hz",
         GetWavFileInfo},
        {"ten.wav", "sox {in} -c 10 {out}", "PCM Wave 10Ch 16Bit 44100Hz", GetWavFileInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeWithTool(c.name, c.command);
        std::string text = c.text;
        // {kbps} is replaced by ffprobe's bit_rate in whole kbit/s with the division truncating,
        // so a bit_rate of 255999 gives "255".
        if (const size_t at = text.find("{kbps}"); at != std::string::npos)
            text.replace(at, 6, std::to_string(std::stoi(Probe(path)["bit_rate"]) / 1000));
        EXPECT_EQ(c.reader(path), text);
    }
}

// A stop request reaches FFmpeg while it opens a file: the row gives up at once, and only while
// the stop is in place.
TEST(GetFfmpegFileInfo, AStopOnThisThreadEndsTheDescription) {
    if (!HaveTools({"sox", "flac"})) GTEST_SKIP() << "tools missing";
    MakeTone();
    const std::string path = MakeWithTool("stop.flac", "flac -s -o {out} {in}");
    // Counts the calls the stop callback gets through its opaque pointer.
    int asked = 0;
    {
        // The callback returns 1 on every call while the ScopedDescribeStop lives, and the reader
        // then gives the cannot-open text. After the scope ends, the same file is described
        // normally, so the stop does not outlive its object.
        const ScopedDescribeStop stop(
            [](void* opaque) -> int32_t {
                ++*static_cast<int*>(opaque);
                return 1;
            },
            &asked);
        EXPECT_EQ(GetFfmpegFileInfo(path), "File Doesnot Exist Or In Use");
    }
    EXPECT_GT(asked, 0);
    EXPECT_EQ(GetFfmpegFileInfo(path), "FLAC Stereo 16Bit 44100Hz");
}

// ---------------------------------------------------------------------------------------------
// TwinVQ and Monkey's Audio: no encoder for either here, so the headers are built by hand.

std::vector<uint8_t> TwinVq(uint32_t mode, uint32_t kbps, uint32_t khz, const char* comm = "COMM") {
    // A 48-byte image: a 12-byte magic text, a big-endian word at 12, then a chunk id with size 12
    // and the channel mode, kbps and kHz as big-endian words. The rest is zero.
    std::vector<uint8_t> out(48);
    std::memcpy(out.data(), "TWIN97012000", 12);
    StoreBe32(out.data() + 12, 100);
    std::memcpy(out.data() + 16, comm, 4);
    StoreBe32(out.data() + 20, 12);
    StoreBe32(out.data() + 24, mode);
    StoreBe32(out.data() + 28, kbps);
    StoreBe32(out.data() + 32, khz);
    return out;
}

// Modes 0 and 1 map to Mono and Stereo; mode 2 and any chunk id other than COMM are refused. The
// kbps word's low byte in the first row is 160, above 127, so the rate must be read without sign
// extension.
TEST(GetTwinVqFileInfo, ReadsTheCommonChunk) {
    // Cut at 30 bytes, partway through the kbps word that starts at 28.
    auto cut = TwinVq(1, 160, 44);
    cut.resize(30);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    } const cases[] = {
        {"stereo, a byte above 127", TwinVq(1, 160, 44), "TwinVQ Stereo 160Kbps 44KHz"},
        {"mono", TwinVq(0, 20, 22), "TwinVQ Mono 20Kbps 22KHz"},
        {"channel mode 2", TwinVq(2, 160, 44), "Not A Valid TwinVQ File"},
        {"other chunk", TwinVq(1, 160, 44, "COMX"), "Not A Valid TwinVQ File"},
        {"cut inside the chunk", cut, "Not A Valid TwinVQ File"},
        {"empty", {}, "Not A Valid TwinVQ File"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.vqf", c.bytes);
        EXPECT_EQ(GetTwinVqFileInfo(dir / "a.vqf"), c.text);
    }
}

// A 96-byte header: magic at 0 and version at 4; bits, channels and sample rate at 68, 70 and 72,
// little-endian. A nonzero filler pattern fills the gap between.
std::vector<uint8_t> Ape(const char* magic, uint16_t version, uint16_t bits, uint16_t channels,
                         uint32_t rate) {
    std::vector<uint8_t> out(96);
    std::memcpy(out.data(), magic, 4);
    StoreLe16(out.data() + 4, version);
    for (size_t i = 6; i < 68; ++i) out[i] = uint8_t(0xA5 ^ i);  // not looked at
    StoreLe16(out.data() + 68, bits);
    StoreLe16(out.data() + 70, channels);
    StoreLe32(out.data() + 72, rate);
    return out;
}

// Versions below 3990 (3989 and 0) are refused as old, and six channels are unrecognized. The
// magic is matched case-sensitively. The header must still be found behind an ID3v2 tag or 5000
// bytes of spaces.
TEST(GetApeFileInfo, ReadsVersionAndHeaderFields) {
    // Cut at 72 bytes, just before the sample rate.
    auto cut = Ape("MAC ", 3990, 16, 2, 44100);
    cut.resize(72);
    // The plug-in decodes these, so the list describes them.
    auto tagged = test::Id3v2Tag(std::vector<uint8_t>(3000, 0));
    auto junk = std::vector<uint8_t>(5000, 0x20);
    const auto ape = Ape("MAC ", 3990, 16, 2, 44100);
    tagged.insert(tagged.end(), ape.begin(), ape.end());
    junk.insert(junk.end(), ape.begin(), ape.end());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    } const cases[] = {
        {"3990 stereo", Ape("MAC ", 3990, 16, 2, 44100), "MonkeysAudio Stereo 16Bit 44100Hz"},
        {"mono", Ape("MAC ", 3999, 24, 1, 96000), "MonkeysAudio Mono 24Bit 96000Hz"},
        {"six channels", Ape("MAC ", 3990, 16, 6, 48000), "Unrecognized MonkeysAudio Format"},
        {"3989", Ape("MAC ", 3989, 16, 2, 44100), "MonkeysAudio Old Format Not Supported"},
        {"version 0", Ape("MAC ", 0, 16, 2, 44100), "MonkeysAudio Old Format Not Supported"},
        {"lower-case signature", Ape("mac ", 3990, 16, 2, 44100), "Not A Valid MonkeysAudio File"},
        {"cut inside the header", cut, "Not A Valid MonkeysAudio File"},
        {"behind an ID3v2 tag", tagged, "MonkeysAudio Stereo 16Bit 44100Hz"},
        {"behind other bytes", junk, "MonkeysAudio Stereo 16Bit 44100Hz"},
        {"empty", {}, "Not A Valid MonkeysAudio File"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.ape", c.bytes);
        EXPECT_EQ(GetApeFileInfo(dir / "a.ape"), c.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Ogg Vorbis

TEST(GetOggVorbisFileInfo, DescribesOggencOutputAsFfprobeReadsIt) {
    if (!HaveTools({"oggenc", "sox", "ffprobe"})) GTEST_SKIP() << "tools missing";
    MakeTone();
    // Mono rows encode a 22050 Hz mono copy of the tone rather than the stereo tone.
    MakeWithTool("mono22.wav", "sox {in} -r 22050 -c 1 {out}");
    struct Case {
        const char* name;
        const char* command;
        const char* kind;  // the text up to the bit rate
    } const cases[] = {
        {"quality_stereo", "oggenc -q 3 -o {out} {in}", "OggVorbis VBR Stereo"},
        {"quality_mono", "oggenc -q 0 -o {out} {in}", "OggVorbis VBR Mono"},
        {"managed_cbr", "oggenc --managed -b 128 -m 128 -M 128 -o {out} {in}",
         "OggVorbis CBR Stereo"},
        {"managed_abr", "oggenc --managed -b 64 -M 96 -o {out} {in}", "OggVorbis ABR Mono"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether the kind names Mono picks both the input file and the channel count ffprobe must
        // report.
        const bool mono = std::strstr(c.kind, "Mono") != nullptr;
        const std::string path =
            MakeWithTool(std::string(c.name) + ".ogg", c.command, mono ? "mono22.wav" : "tone.wav");
        auto probe = Probe(path);
        EXPECT_EQ(probe["codec_name"], "vorbis");
        EXPECT_EQ(probe["channels"], mono ? "1" : "2");
        // ffprobe reports the header's nominal rate for a Vorbis stream.
        const std::string kbps = std::to_string(std::stoi(probe["bit_rate"]) / 1000);
        EXPECT_EQ(GetOggVorbisFileInfo(path),
                  std::string(c.kind) + " " + kbps + "Kbps " + probe["sample_rate"] + "Hz");
    }
}

// One Ogg page holding a Vorbis identification header, with segments entries in its table.
std::vector<uint8_t> OggVorbis(uint8_t channels, int32_t rate, int32_t maximum, int32_t nominal,
                               int32_t minimum, uint8_t segments = 1, uint8_t type = 1,
                               const char* codec = "vorbis") {
    // The page header is "OggS", header-type byte 2 at offset 5 and the segment count at 26; the
    // segment table follows. The packet is a type byte, six codec bytes, four zero bytes, then
    // channels, rate, maximum, nominal, minimum, block sizes and framing. That makes 30 bytes,
    // matching the table's first entry.
    std::vector<uint8_t> out(27 + segments);
    std::memcpy(out.data(), "OggS", 4);
    out[5] = 2;
    out[26] = segments;
    for (size_t i = 0; i < segments; ++i) out[27 + i] = i == 0 ? 30 : 0;
    out.push_back(type);
    out.insert(out.end(), codec, codec + 6);
    const size_t at = out.size();
    out.resize(at + 4 + 1 + 16 + 2);
    out[at + 4] = channels;
    StoreLe32(out.data() + at + 5, uint32_t(rate));
    StoreLe32(out.data() + at + 9, uint32_t(maximum));
    StoreLe32(out.data() + at + 13, uint32_t(nominal));
    StoreLe32(out.data() + at + 17, uint32_t(minimum));
    out[at + 21] = 0xB8;  // block sizes
    out[at + 22] = 1;     // framing
    return out;
}

TEST(GetOggVorbisFileInfo, ChoosesTheKindFromTheThreeBitRates) {
    const auto page = OggVorbis(2, 44100, 0, 128000, 0);
    auto cut = page;
    // Dropping 12 bytes ends the file two bytes into the maximum bit-rate word.
    cut.resize(cut.size() - 12);
    // A RIFF header in front, as old tools wrote, within the 4 KiB the decoder also searches.
    auto wrapped = std::vector<uint8_t>(66, 'R');
    wrapped.insert(wrapped.end(), page.begin(), page.end());
    auto farOff = std::vector<uint8_t>(4097, 0);
    farOff.insert(farOff.end(), page.begin(), page.end());
    // All three rates equal gives CBR. A nominal rate alone gives VBR. A nonzero maximum or
    // minimum beside it, including -1, gives ABR. No rate leaves the bit rate out. The nominal
    // rate is divided by 1000 truncating, so -1500 becomes -1. Six channels are unrecognized.
    // Header type 3, other codecs, Opus and a page beyond 4 KiB are refused.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    } const cases[] = {
        {"all equal", OggVorbis(2, 44100, 128000, 128000, 128000),
         "OggVorbis CBR Stereo 128Kbps 44100Hz"},
        {"nominal only", OggVorbis(1, 22050, 0, 160000, 0), "OggVorbis VBR Mono 160Kbps 22050Hz"},
        {"limits -1", OggVorbis(2, 44100, -1, 112000, -1), "OggVorbis ABR Stereo 112Kbps 44100Hz"},
        {"maximum and nominal", OggVorbis(1, 44100, 192000, 128000, 0),
         "OggVorbis ABR Mono 128Kbps 44100Hz"},
        {"none given", OggVorbis(2, 44100, 0, 0, 0), "OggVorbis Stereo 44100Hz"},
        {"none given, mono", OggVorbis(1, 8000, 0, 0, 0), "OggVorbis Mono 8000Hz"},
        {"truncating division", OggVorbis(2, 44100, 0, 127999, 0),
         "OggVorbis VBR Stereo 127Kbps 44100Hz"},
        {"negative nominal", OggVorbis(2, 44100, 0, -1500, 0),
         "OggVorbis VBR Stereo -1Kbps 44100Hz"},
        {"255 segments", OggVorbis(2, 48000, 0, 96000, 0, 255),
         "OggVorbis VBR Stereo 96Kbps 48000Hz"},
        {"six channels", OggVorbis(6, 48000, 0, 256000, 0), "Unrecognized OggVorbis Format"},
        {"header type 3", OggVorbis(2, 44100, 0, 128000, 0, 1, 3), "Not A Valid OggVorbis File"},
        {"another codec", OggVorbis(2, 48000, 0, 0, 0, 1, 0x80, "theora"),
         "Not A Valid OggVorbis File"},
        {"Opus", OggVorbis(2, 48000, 0, 0, 0, 1, 'O', "pusHea"), "Not A Valid OggVorbis File"},
        {"cut inside the header", cut, "Not A Valid OggVorbis File"},
        {"empty", {}, "Not A Valid OggVorbis File"},
        {"66 bytes in front", wrapped, "OggVorbis VBR Stereo 128Kbps 44100Hz"},
        {"beyond 4 KiB", farOff, "Not A Valid OggVorbis File"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "a.ogg", c.bytes);
        EXPECT_EQ(GetOggVorbisFileInfo(dir / "a.ogg"), c.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Every reader

const std::pair<const char*, Reader> kReaders[] = {
    {"wav", GetWavFileInfo},       {"vqf", GetTwinVqFileInfo}, {"mp3", GetMpegFileInfo},
    {"ogg", GetOggVorbisFileInfo}, {"ape", GetApeFileInfo},    {"flac", GetFfmpegFileInfo},
};

// Each reader gets a missing path, a folder and a FIFO, all named with its own extension, and must
// answer kCannotOpen for each. Opening the FIFO must not hang the test.
TEST(InfoReaders, AnythingButAnOpenableRegularFileCannotBeOpened) {
    ScratchDir dir;
    for (auto [extension, reader] : kReaders) {
        SCOPED_TRACE(extension);
        const std::string base = dir / extension;
        EXPECT_EQ(reader(base + "-missing." + extension), kCannotOpen);
        std::filesystem::create_directory(base + "-folder." + extension);
        EXPECT_EQ(reader(base + "-folder." + extension), kCannotOpen);
        // A FIFO would block an ordinary open until someone writes to it.
        ASSERT_EQ(::mkfifo((base + "-fifo." + extension).c_str(), 0600), 0);
        EXPECT_EQ(reader(base + "-fifo." + extension), kCannotOpen);
    }
}

TEST(InfoReaders, SurviveTruncatedAndRandomFiles) {
    // Valid headers of every kind cut at every length where the readers look (and more sparsely
    // beyond), and random bytes: each reader must answer with a text, never crash (the test
    // build runs with AddressSanitizer) or take bytes the file does not have.
    const std::vector<std::vector<uint8_t>> headers = {
        Riff("WAVE", {{"LIST", std::vector<uint8_t>(3)}, {"fmt ", Fmt(1, 2, 44100, 16)}}),
        TwinVq(1, 160, 44),
        Frames(0xFFFB9040, 417, 2),
        OggVorbis(2, 44100, 0, 128000, 0, 3),
        Ape("MAC ", 3990, 16, 2, 44100),
    };
    // Each header is cut at every length from 0 to 99, then every 29 bytes from 100 on. The
    // 834-byte MPEG image thus yields 0 through 99, then 100, 129, up to 825.
    std::vector<std::vector<uint8_t>> files;
    for (const auto& header : headers) {
        for (size_t length = 0; length <= header.size(); length += length < 100 ? 1 : 29) {
            files.emplace_back(header.begin(), header.begin() + ptrdiff_t(length));
        }
    }
    // The fixed seed makes the noise the same on every run. There are 40 blobs of 0 to 2999 bytes,
    // and the odd-numbered nonempty ones start with 0xFF so a sync search begins at once.
    std::mt19937 random(20240613);
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t> noise(random() % 3000);
        for (uint8_t& b : noise) b = uint8_t(random());
        if (!noise.empty() && i % 2) noise[0] = 0xFF;
        files.push_back(noise);
    }
    ScratchDir dir;
    // Every file goes through every reader whatever its extension. The answer must be nonempty and
    // must not be the cannot-open text, since each file is a readable regular file.
    for (auto [extension, reader] : kReaders) {
        const std::string path = dir / (std::string("a.") + extension);
        for (const auto& bytes : files) {
            WriteBytes(path, bytes);
            const std::string text = reader(path);
            ASSERT_FALSE(text.empty()) << extension << ", " << bytes.size() << " bytes";
            ASSERT_NE(text, kCannotOpen);
        }
    }
}

TEST(InfoReaders, DescribeTheFuzzSeedCorpus) {
    // The seeds are (the starts of) files of each reader's format, and inputs the fuzzers find
    // worth keeping land there too: each must still be recognised as its format (an unsupported
    // variant such as extensible WAV may be named as such), never refused as foreign.
    const std::pair<const char*, Reader> targets[] = {
        {"wav_info", GetWavFileInfo},   {"twinvq_info", GetTwinVqFileInfo},
        {"mpeg_info", GetMpegFileInfo}, {"ogg_info", GetOggVorbisFileInfo},
        {"ape_info", GetApeFileInfo},
    };
    // The answers that count as foreign or unreadable. Any other text passes, such as an
    // Unrecognized or Old Format Not Supported answer, or "Not A Valid PCM Wave File".
    const std::vector<std::string> errors = {kCannotOpen,
                                             "Not A Valid Wave File",
                                             "Not A Valid TwinVQ File",
                                             "Not a Valid MPEG File",
                                             "Not A Valid OggVorbis File",
                                             "Not A Valid MonkeysAudio File"};
    for (auto [target, reader] : targets) {
        // The corpus folder comes from VLK_SOURCE_DIR, with one subfolder per target. A missing
        // folder stops the test rather than passing with nothing read.
        const std::filesystem::path folder =
            std::filesystem::path(VLK_SOURCE_DIR) / "fuzz/corpus" / target;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            SCOPED_TRACE(entry.path().string());
            const std::string text = reader(entry.path().string());
            EXPECT_EQ(std::find(errors.begin(), errors.end(), text), errors.end()) << text;
        }
    }
}

}  // namespace
}  // namespace vlk
