// SPDX-License-Identifier: GPL-3.0-or-later
// Telling a file's content from its first bytes: container signatures, MPEG and ADTS frame
// chains, Ogg's first packet, and the common files that are not audio at all.
#include "inspection/SourceContent.h"

#include <algorithm>
#include <cstring>

#include "Id3v2.h"
#include "inspection/InfoFile.h"

namespace vlk {
namespace {

using Bytes = std::span<const uint8_t>;

bool StartsWith(Bytes b, size_t at, std::string_view magic) {
    return b.size() >= at + magic.size() &&
           std::memcmp(b.data() + at, magic.data(), magic.size()) == 0;
}

// The fields of an MPEG audio frame header that the chain check needs.
struct MpegFrame {
    uint8_t fixed[2];  // the bits every frame of one stream shares (version, layer, rate)
    bool freeFormat = false;
    size_t length = 0;  // bytes, with the padding; 0 for free format
    bool padded = false;
    bool layerOne = false;
};

bool ParseMpegHeader(const uint8_t* p, MpegFrame& f) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (p[1] >> 1) & 3;    // 3: I, 2: II, 1: III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
    static constexpr uint16_t kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2 II, III
    };
    static constexpr uint32_t kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const uint32_t rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const uint32_t bitrate = uint32_t(kBitrates[table][bitrateIndex]) * 1000;
    f.fixed[0] = p[1] & 0xFE;  // the protection bit may differ from frame to frame
    f.fixed[1] = p[2] & 0x0C;
    f.padded = (p[2] & 2) != 0;
    f.layerOne = layer == 3;
    f.freeFormat = bitrateIndex == 0;
    if (f.freeFormat) {
        f.length = 0;
    } else if (layer == 3) {
        f.length = (12 * bitrate / rate + (f.padded ? 1 : 0)) * 4;
    } else {
        const uint32_t perFrame = layer == 1 && !mpeg1 ? 72 : 144;
        f.length = perFrame * bitrate / rate + (f.padded ? 1 : 0);
    }
    return true;
}

bool SameStream(const MpegFrame& a, const MpegFrame& b) {
    return a.fixed[0] == b.fixed[0] && a.fixed[1] == b.fixed[1] && a.freeFormat == b.freeFormat;
}

// Bytes that may follow the last frame of a file: an ID3v1 or APE tag, Lyrics3.
bool TagFollows(Bytes b, size_t at) {
    return StartsWith(b, at, "TAG") || StartsWith(b, at, "APETAGEX") || StartsWith(b, at, "LYRICS");
}

// Whether a chain of MPEG frames starts at `at`: three in a row, or fewer that end with the
// bytes we have (the end of the file, or of the sniffed bytes after two frames). A free-format
// stream has no length in its headers: its frames are as far apart as its first two.
bool MpegChainAt(Bytes b, size_t at, bool whole) {
    MpegFrame first;
    if (b.size() < at + 4 || !ParseMpegHeader(&b[at], first)) return false;
    size_t pos = at, freeLength = 0;
    int frames = 0;
    MpegFrame frame = first;
    for (;;) {
        size_t length = frame.length;
        if (frame.freeFormat) {
            const size_t slot = frame.layerOne ? 4 : 1;
            if (freeLength == 0) {
                // The next header of the same stream: frames are a few dozen bytes at least, and
                // under 6,000 at the highest free bit rate and the lowest sample rate.
                const size_t last = std::min(b.size(), pos + 6000);
                for (size_t next = pos + 24; next + 4 <= last; ++next) {
                    MpegFrame probe;
                    if (ParseMpegHeader(&b[next], probe) && SameStream(first, probe)) {
                        freeLength = next - pos - (frame.padded ? slot : 0);
                        break;
                    }
                }
                if (freeLength == 0) return false;
            }
            length = freeLength + (frame.padded ? slot : 0);
        }
        if (length < 4) return false;
        ++frames;
        pos += length;
        if (frames >= 3) return true;
        if (pos == b.size()) return whole || frames >= 2;
        MpegFrame next;
        if (pos + 4 <= b.size() && ParseMpegHeader(&b[pos], next) && SameStream(first, next)) {
            frame = next;
            continue;
        }
        if (whole) return TagFollows(b, pos);
        return pos + 4 > b.size() && frames >= 2;
    }
}

// The same for ADTS frames of raw AAC: a 12-bit sync, layer 0, a 13-bit frame length.
bool AdtsChainAt(Bytes b, size_t at, bool whole) {
    size_t pos = at;
    for (int frames = 0;; ++frames) {
        if (frames >= 3) return true;
        if (pos == b.size() && frames > 0) return whole || frames >= 2;
        const uint8_t* p = pos + 7 <= b.size() ? &b[pos] : nullptr;
        if (!p || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0 || ((p[2] >> 2) & 0xF) > 12) {
            if (whole) return frames > 0 && TagFollows(b, pos);
            return !p && frames >= 2;
        }
        const size_t length = (size_t(p[3] & 3) << 11) | (size_t(p[4]) << 3) | (p[5] >> 5);
        if (length < 7) return false;
        pos += length;
    }
}

Content SniffOgg(Bytes b) {
    // The first page's header, its segment table, then the first packet.
    if (b.size() < 27 || b[4] != 0) return Content::OggOther;
    const size_t packet = 27 + size_t(b[26]);
    if (StartsWith(b, packet, "\x01vorbis")) return Content::OggVorbis;
    if (StartsWith(b, packet, "OpusHead")) return Content::OggOpus;
    if (StartsWith(b, packet,
                   "\x7F"
                   "FLAC") ||
        StartsWith(b, packet, "fLaC"))
        return Content::OggFlac;
    if (StartsWith(b, packet, "Speex   ")) return Content::OggSpeex;
    return Content::OggOther;
}

// Signatures at the very start of the bytes.
Content SniffSignature(Bytes b) {
    if (StartsWith(b, 0, "OggS")) return SniffOgg(b);
    if ((StartsWith(b, 0, "RIFF") || StartsWith(b, 0, "RF64") || StartsWith(b, 0, "BW64")) &&
        StartsWith(b, 8, "WAVE")) {
        return Content::Wave;
    }
    if (StartsWith(b, 0, "RIFX") && StartsWith(b, 8, "WAVE")) return Content::WaveBigEndian;
    if (StartsWith(b, 0, "riff\x2E\x91\xCF\x11")) return Content::Wave64;
    if (StartsWith(b, 0, "fLaC")) return Content::Flac;
    if (StartsWith(b, 0, "MAC ")) return Content::Ape;
    if (StartsWith(b, 0, "wvpk")) return Content::WavPack;
    if (StartsWith(b, 4, "ftyp")) return Content::Mp4;
    if (StartsWith(b, 0, "FORM") && (StartsWith(b, 8, "AIFF") || StartsWith(b, 8, "AIFC")))
        return Content::Aiff;
    if (StartsWith(b, 0, "\x1A\x45\xDF\xA3")) return Content::Matroska;
    if (StartsWith(b, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11")) return Content::Asf;
    if (StartsWith(b, 0, "TWIN")) return Content::TwinVq;
    if (StartsWith(b, 0, ".snd")) return Content::SunAu;
    if (StartsWith(b, 0, "caff")) return Content::Caf;
    if (StartsWith(b, 0, "Creative Voice File\x1A")) return Content::Voc;
    if (StartsWith(b, 0, "#!AMR")) return Content::Amr;
    if (StartsWith(b, 0, "TTA1")) return Content::Tta;
    if (StartsWith(b, 0, "MPCK") || StartsWith(b, 0, "MP+")) return Content::Musepack;
    if (StartsWith(b, 0, "DSD ") || (StartsWith(b, 0, "FRM8") && StartsWith(b, 12, "DSD ")))
        return Content::Dsd;
    // Tracker modules: their sample data could pass for a chain of MPEG frames.
    if (StartsWith(b, 0, "IMPM") || StartsWith(b, 0, "Extended Module: ") ||
        StartsWith(b, 44, "SCRM")) {
        return Content::Module;
    }
    for (const char* tag : {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN"}) {
        if (StartsWith(b, 1080, tag)) return Content::Module;
    }
    // AC-3's sync word is short: its sample-rate code must be one of the three it defines.
    if (StartsWith(b, 0, "\x0B\x77") && b.size() > 4 && (b[4] >> 6) != 3) return Content::Ac3;
    return Content::Unknown;
}

Content SniffNotAudio(Bytes head) {
    if (StartsWith(head, 0, "\x89PNG") || StartsWith(head, 0, "\xFF\xD8\xFF") ||
        StartsWith(head, 0, "GIF8") ||
        (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WEBP"))) {
        return Content::Image;
    }
    if (StartsWith(head, 0, "%PDF") || StartsWith(head, 0, "PK\x03\x04") ||
        StartsWith(head, 0, "\x1F\x8B") ||
        StartsWith(head, 0,
                   "\x7F"
                   "ELF")) {
        return Content::Document;
    }
    // Text: UTF-8 (ASCII included) without control bytes besides the usual white space. A
    // character cut off by the end of the window still counts.
    const size_t n = std::min<size_t>(head.size(), 512);
    bool text = n > 0;
    for (size_t i = 0; i < n && text;) {
        const uint8_t c = head[i];
        size_t follow = 0;
        if (c < 0x80) {
            text = c >= 0x20 ? c != 0x7F : (c == '\t' || c == '\n' || c == '\r' || c == '\f');
        } else if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
        } else {
            text = false;
        }
        for (size_t k = 1; k <= follow && i + k < n && text; ++k)
            text = (head[i + k] & 0xC0) == 0x80;
        i += 1 + follow;
    }
    return text ? Content::Text : Content::Unknown;
}

}  // namespace

Content SniffContent(Bytes head, Bytes audio, bool audioIsWhole) {
    if (head.empty()) return audioIsWhole ? Content::Empty : Content::Unknown;
    if (const Content c = SniffSignature(head); c != Content::Unknown) return c;
    // Behind an ID3v2 tag: MPEG audio mostly, but FLAC, Monkey's Audio and others are found so.
    if (audio.data() != head.data()) {
        if (const Content c = SniffSignature(audio); c != Content::Unknown) return c;
    }
    // Frames may follow some junk (zeros, a damaged tag): they are looked for through the bytes.
    for (size_t at = 0; at + 4 <= audio.size(); ++at) {
        if (audio[at] != 0xFF) continue;
        if (MpegChainAt(audio, at, audioIsWhole)) return Content::Mpeg;
        if (AdtsChainAt(audio, at, audioIsWhole)) return Content::Adts;
    }
    return SniffNotAudio(head);
}

Content SniffFile(const std::string& path) {
    InfoFile file(path);
    if (!file.IsOpen()) return Content::Unknown;
    const std::vector<uint8_t> head = file.ReadAt(0, kSniffBytes);
    if (head.empty()) return file.Size() == 0 ? Content::Empty : Content::Unknown;
    const uint64_t tag = id3v2::TagLength(head.data(), head.size());
    if (tag == 0) return SniffContent(head, head, head.size() >= file.Size());
    const std::vector<uint8_t> audio = file.ReadAt(tag, kSniffBytes);
    return SniffContent(head, audio, tag + audio.size() >= file.Size());
}

bool IsAudio(Content content) {
    return content != Content::Unknown && content < Content::Empty;
}

std::string_view NotAudioText(Content content) {
    switch (content) {
        case Content::Empty:
            return "empty file";
        case Content::Text:
            return "text, not audio";
        case Content::Image:
            return "an image, not audio";
        case Content::Document:
            return "a document or archive, not audio";
        default:
            return "no audio this program reads";
    }
}

}  // namespace vlk
