// SPDX-License-Identifier: GPL-3.0-or-later
// Telling content from the first bytes: frame chains (with a tag, junk, free format, a file of
// one frame), Ogg's first packet, signatures, and what is not audio.
#include "inspection/SourceContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vlk {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::string_literals;

// count MPEG-1 layer III frames of the given header bytes, each length bytes long.
Bytes MpegFrames(int count, size_t length, uint8_t b2 = 0x90) {
    // Each frame is length bytes of filler 0x55 with a four-byte header FF FB b2 44 in front, so
    // every frame starts exactly length bytes after the one before; the b2 default of 0x90 gives
    // the 128 kbit/s, 44.1 kHz header whose frames are 417 bytes.
    Bytes out;
    for (int i = 0; i < count; ++i) {
        Bytes frame(length, 0x55);
        frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = b2, frame[3] = 0x44;
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

// The 13-bit ADTS frame length is split over three header bytes: for 371, byte 3 gets 371 >> 11 =
// 0 in its low bits, byte 4 gets 371 >> 3 = 46, and byte 5 gets (371 & 7) << 5 = 96 in its top
// three bits.
Bytes AdtsFrames(int count, size_t length) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        Bytes frame(length, 0x21);
        frame[0] = 0xFF, frame[1] = 0xF1, frame[2] = 0x50, frame[3] = 0x80;
        frame[3] |= uint8_t(length >> 11);
        frame[4] = uint8_t(length >> 3);
        frame[5] = uint8_t((length & 7) << 5);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

// Builds a first Ogg page: the capture pattern, version 0, header type 2, then zeros up to byte 26
// for the fields that follow, one segment whose lacing value is the packet size, then the packet
// itself; a packet must stay under 256 bytes to fit that single byte.
Bytes OggFirstPage(const std::string& packet) {
    Bytes page{'O', 'g', 'g', 'S', 0, 2};
    page.resize(26, 0);
    page.push_back(1);
    page.push_back(uint8_t(packet.size()));
    page.insert(page.end(), packet.begin(), packet.end());
    return page;
}

// Takes a by value so the result can be returned without touching the caller's vector.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Passes the same bytes as both of SniffContent's first two arguments and true as the third, the
// flag the FrameChains cases call whole, so each signature case is judged as a complete file.
Content Sniff(const Bytes& file) {
    return SniffContent(file, file, true);
}

TEST(SourceContent, FrameChains) {
    // 128 kbit/s at 44.1 kHz: 417 bytes a frame without padding.
    const Bytes three = MpegFrames(3, 417);
    struct Case {
        const char* what;
        Bytes bytes;
        bool whole;
        Content expected;
    };
    // A single frame counts only when whole is true and the bytes end with the frame or with a TAG
    // trailer; twenty stray bytes after it with whole false give Unknown, as do frames whose
    // spacing does not match their headers.
    const Case cases[] = {
        {"three frames", three, false, Content::Mpeg},
        {"after zeros", Cat(Bytes(700, 0), three), false, Content::Mpeg},
        {"one frame that is the file", MpegFrames(1, 417), true, Content::Mpeg},
        {"one frame and an ID3v1 tag", Cat(MpegFrames(1, 417), Text("TAG"s)), true, Content::Mpeg},
        {"one frame of a longer file", Cat(MpegFrames(1, 417), Bytes(20, 1)), false,
         Content::Unknown},
        {"frames of the wrong length", MpegFrames(3, 400), false, Content::Unknown},
        // Free format: the bit-rate index is 0, the frames are as far apart as the first two.
        {"free format", MpegFrames(3, 1000, 0x00), false, Content::Mpeg},
        {"ADTS", AdtsFrames(3, 371), false, Content::Adts},
        {"ADTS, wrong lengths", Cat(AdtsFrames(1, 371), Bytes(500, 0x21)), false, Content::Unknown},
    };
    for (const Case& c : cases) {
        // The case name is streamed into the failure message so a failing row can be told apart
        // from the others.
        EXPECT_EQ(SniffContent(c.bytes, c.bytes, c.whole), c.expected) << c.what;
    }
}

TEST(SourceContent, SignaturesOggPacketsAndWhatIsNotAudio) {
    struct Case {
        const char* what;
        Bytes bytes;
        Content expected;
    };
    const Case cases[] = {
        {"Vorbis", OggFirstPage("\x01vorbis\x00\x00\x00\x00\x02"s), Content::OggVorbis},
        {"Opus", OggFirstPage("OpusHead\x01\x02"s), Content::OggOpus},
        {"FLAC in Ogg",
         OggFirstPage("\x7F"
                      "FLAC\x01\x00"s),
         Content::OggFlac},
        {"Speex", OggFirstPage("Speex   1.2"s), Content::OggSpeex},
        {"Theora", OggFirstPage("\x80theora"s), Content::OggOther},
        {"WAV", Text("RIFF\x24\x00\x00\x00WAVEfmt "s), Content::Wave},
        {"RF64", Text("RF64\xFF\xFF\xFF\xFFWAVEds64"s), Content::Wave},
        {"big-endian WAV", Text("RIFX\x00\x00\x00\x24WAVEfmt "s), Content::WaveBigEndian},
        {"WebP is no WAV", Text("RIFF\x24\x00\x00\x00WEBPVP8 "s), Content::Image},
        {"FLAC", Text("fLaC\x00\x00\x00\x22"s), Content::Flac},
        {"MP4",
         Text("\x00\x00\x00\x20"
              "ftypM4A "s),
         Content::Mp4},
        {"AIFF",
         Text("FORM\x00\x00\x01\x00"
              "AIFFCOMM"s),
         Content::Aiff},
        {"AC-3", Bytes{0x0B, 0x77, 0x12, 0x34, 0x14, 0x40}, Content::Ac3},
        // Module sample data can look like MPEG frames: the module's own mark comes first.
        {"Impulse Tracker", Cat(Text("IMPMsong"s), MpegFrames(4, 417)), Content::Module},
        {"FastTracker 2", Text("Extended Module: song"s), Content::Module},
        {"Scream Tracker 3", Cat(Bytes(44, 0x20), Text("SCRM"s)), Content::Module},
        {"ProTracker", Cat(Bytes(1080, 0x01), Text("M.K."s)), Content::Module},
        {"text", Text("#EXTM3U\nsong.mp3\n"s), Content::Text},
        {"PNG", Cat(Text("\x89PNG\r\n\x1A\n"s), Bytes(64, 0)), Content::Image},
        {"binary", Bytes{0x00, 0x01, 0x02, 0x03, 0x10}, Content::Unknown},
        {"empty", Bytes{}, Content::Empty},
    };
    // Each row is sniffed as a whole file, so the Module rows show a tracker mark winning even
    // when MPEG frames follow it.
    for (const Case& c : cases) EXPECT_EQ(Sniff(c.bytes), c.expected) << c.what;
}

TEST(SourceContent, FilesLookBehindAnId3v2Tag) {
    const test::ScratchDir dir;
    // A 3,000-byte tag: the audio starts past what the first read of the file holds.
    Bytes tag = Text("ID3\x03\x00\x00\x00\x00\x17\x38"s);
    tag.resize(10 + 3000, 0);
    test::WriteBytes(dir / "tagged.mp3", Cat(tag, MpegFrames(4, 417)));
    test::WriteBytes(dir / "tagged.flac", Cat(tag, Text("fLaC\x00\x00\x00\x22"s)));
    // A tag with nothing behind it must not count as audio, even under an .mp3 name.
    test::WriteBytes(dir / "tag-only.mp3", tag);
    EXPECT_EQ(SniffFile(dir / "tagged.mp3"), Content::Mpeg);
    EXPECT_EQ(SniffFile(dir / "tagged.flac"), Content::Flac);
    EXPECT_EQ(SniffFile(dir / "tag-only.mp3"), Content::Unknown);
    // A file that cannot be opened yields Unknown rather than an error.
    EXPECT_EQ(SniffFile(dir / "missing.mp3"), Content::Unknown);
}

}  // namespace
}  // namespace vlk
