// SPDX-License-Identifier: GPL-3.0-or-later
// The scan of tag headers before TagLib reads a file. It walks the same items, in the same way,
// as TagLib will, and patches what is past the limits into something TagLib skips: an ID3v2
// frame into an unknown, uncompressed one; a FLAC block into padding; an APE text item into a
// binary one; a whole tag, where its items cannot be hidden one by one, into an empty one.
#include "tags/TagLimits.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "ByteOrder.h"
#include "tags/FdStream.h"

namespace vlk::tags {
namespace {

constexpr std::string_view kDropped = "tag items larger than allowed were left out";

// Exactly n bytes at `at`, or false.
uint64_t FileSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

// The first offset >= from where pattern starts, or -1; reads in bounded pieces.
int64_t Find(int fd, uint64_t size, std::string_view pattern, uint64_t from) {
    constexpr size_t kPiece = 64 * 1024;
    std::vector<uint8_t> piece(kPiece + pattern.size());
    for (uint64_t at = from; at < size; at += kPiece) {
        const size_t n = size_t(std::min<uint64_t>(piece.size(), size - at));
        if (!ReadFullyAt(fd, at, piece.data(), n)) return -1;
        const auto hit = std::search(piece.begin(), piece.begin() + ptrdiff_t(n), pattern.begin(),
                                     pattern.end());
        if (hit != piece.begin() + ptrdiff_t(n)) return int64_t(at + uint64_t(hit - piece.begin()));
    }
    return -1;
}

// What one file's tags have brought along so far.
struct Budget {
    const TagLimits& limits;
    TagVetting& out;
    uint64_t kept = 0;
    uint64_t text = 0;

    void Hide(uint64_t offset, std::vector<uint8_t> bytes) {
        out.patches.push_back({offset, std::move(bytes)});
        out.warning = kDropped;
    }
    // Counts an item in, or says it must be hidden.
    bool Take(uint64_t size, bool isText, bool isPicture) {
        const uint64_t cap = isText ? limits.text : isPicture ? limits.picture : limits.tag;
        if (size > cap || kept + size > limits.tag) return false;
        if (isText && text + size > limits.allText) return false;
        kept += size;
        if (isText) text += size;
        return true;
    }
};

// ID3v2 sizes as TagLib reads them: seven bits a byte, or a plain big-endian number when a top
// bit shows the writer ignored that rule.
uint32_t SynchsafeOrPlain(const uint8_t* p) {
    if ((p[0] | p[1] | p[2] | p[3]) & 0x80) return LoadBe32(p);
    return (uint32_t(p[0]) << 21) | (uint32_t(p[1]) << 14) | (uint32_t(p[2]) << 7) | p[3];
}

bool ValidFrameId(const uint8_t* p, size_t n, size_t idLength) {
    if (n < idLength) return false;
    for (size_t i = 0; i < idLength; ++i) {
        const uint8_t c = p[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool IsTextFrame(const uint8_t* id, size_t idLength) {
    const std::string_view s(reinterpret_cast<const char*>(id), idLength);
    return id[0] == 'T' || s == "COMM" || s == "USLT" || s == "COM" || s == "ULT";
}

// The ID3v2 tag whose header is at `offset`. The body is read whole, after its size passed the
// tag limit, because a tag with unsynchronisation must be decoded before its frames are found.
void VetId3v2(int fd, uint64_t size, uint64_t offset, Budget& budget) {
    uint8_t head[10];
    if (offset + 10 > size || !ReadFullyAt(fd, offset, head, 10)) return;
    if (std::memcmp(head, "ID3", 3) != 0) return;
    if ((head[6] | head[7] | head[8] | head[9]) & 0x80) return;  // TagLib reads no body then
    const uint32_t tagSize = SynchsafeOrPlain(head + 6);
    const unsigned version = head[3];
    const uint8_t flags = head[5];
    // An emptied size makes TagLib see a tag without frames.
    auto hideTag = [&] { budget.Hide(offset + 6, {0, 0, 0, 0}); };
    if (tagSize == 0) return;
    if (tagSize > budget.limits.tag) return hideTag();
    std::vector<uint8_t> body(std::min<uint64_t>(tagSize, size - std::min(size, offset + 10)));
    if (!ReadFullyAt(fd, offset + 10, body.data(), body.size())) return;

    const bool tagUnsync = (flags & 0x80) && version <= 3;
    if (tagUnsync) {
        // 0xFF 0x00 stands for 0xFF; frame offsets then no longer match the file's.
        size_t w = 0;
        for (size_t r = 0; r < body.size(); ++r) {
            body[w++] = body[r];
            if (body[r] == 0xFF && r + 1 < body.size() && body[r + 1] == 0) ++r;
        }
        body.resize(w);
    }
    size_t position = 0;
    size_t length = body.size();
    if (flags & 0x40 && length >= 4) {
        const uint32_t extended = SynchsafeOrPlain(body.data());
        if (extended <= length) position += extended, length -= extended;
    }
    if ((flags & 0x10) && length >= 10) length -= 10;
    const size_t idLength = version < 3 ? 3 : 4;
    const size_t headerLength = version < 3 ? 6 : 10;
    std::vector<size_t> hide;  // frame offsets in the body
    while (length > headerLength && position < length - headerLength) {
        const uint8_t* frame = body.data() + position;
        const size_t rest = body.size() - position;
        if (frame[0] == 0) break;  // padding
        uint64_t frameSize;
        bool compressed = false;
        if (version < 3) {
            frameSize = (uint32_t(frame[3]) << 16) | (uint32_t(frame[4]) << 8) | frame[5];
        } else if (version == 3) {
            frameSize = LoadBe32(frame + 4);
            compressed = frame[9] & 0x80;
        } else {
            frameSize = SynchsafeOrPlain(frame + 4);
            // Some writers put plain sizes in ID3v2.4 frames; TagLib takes the reading after
            // which the next frame begins.
            if (frameSize > 127) {
                const uint64_t plain = LoadBe32(frame + 4);
                const auto validAt = [&](uint64_t n) {
                    return n + 10 < rest && ValidFrameId(frame + n + 10, rest - n - 10, 4);
                };
                if (!validAt(frameSize) && validAt(plain)) frameSize = plain;
            }
            compressed = frame[9] & 0x08;
        }
        const bool dataLength = version >= 4 && (frame[9] & 0x01);
        if (frameSize <= (dataLength ? 4u : 0u) || frameSize > rest ||
            !ValidFrameId(frame, rest, idLength)) {
            break;  // TagLib stops here too
        }
        const bool text = IsTextFrame(frame, idLength);
        const bool picture = std::string_view(reinterpret_cast<const char*>(frame), idLength) ==
                             (version < 3 ? "PIC" : "APIC");
        // TagLib inflates a compressed frame without any bound, so none is let through.
        if (compressed || !budget.Take(frameSize, text, picture)) hide.push_back(position);
        position += headerLength + size_t(frameSize);
    }
    if (hide.empty()) return;
    if (tagUnsync) return hideTag();
    for (const size_t at : hide) {
        std::vector<uint8_t> unknown(idLength, 'X');
        if (version >= 3)
            unknown.insert(unknown.end(),
                           {body[at + 4], body[at + 5], body[at + 6], body[at + 7], 0, 0});
        budget.Hide(offset + 10 + at, std::move(unknown));
    }
}

// The APE tag whose footer TagLib finds: the last 32 bytes, or the 32 before an ID3v1 tag.
void VetApe(int fd, uint64_t size, Budget& budget) {
    uint64_t end = size;
    uint8_t id3v1[3];
    if (size >= 128 && ReadFullyAt(fd, size - 128, id3v1, 3) && std::memcmp(id3v1, "TAG", 3) == 0)
        end = size - 128;
    if (end < 32) return;
    uint8_t footer[32];
    if (!ReadFullyAt(fd, end - 32, footer, 32) || std::memcmp(footer, "APETAGEX", 8) != 0) return;
    const uint32_t tagSize = LoadLe32(footer + 12);
    const uint32_t items = LoadLe32(footer + 16);
    if (tagSize <= 32 || tagSize > size) return;
    if (tagSize > budget.limits.tag) return budget.Hide(end - 32 + 12, {0, 0, 0, 0});
    const uint64_t start = end - 32 + 32 - tagSize;  // TagLib's own arithmetic
    if (start > end) return;
    std::vector<uint8_t> data(tagSize - 32);
    if (!ReadFullyAt(fd, start, data.data(), data.size())) return;
    size_t pos = 0;
    for (uint32_t i = 0; i < items && data.size() >= 11 && pos <= data.size() - 11; ++i) {
        const auto zero = std::find(data.begin() + ptrdiff_t(pos + 8), data.end(), 0);
        if (zero == data.end()) return;
        const size_t keyLength = size_t(zero - data.begin()) - pos - 8;
        const uint32_t valueLength = LoadLe32(data.data() + pos);
        const bool text = ((data[pos + 4] >> 1) & 3) == 0;
        if (text && !budget.Take(valueLength, true, false)) {
            // A binary item stays bytes in TagLib; a text one would be widened to four bytes a
            // character.
            budget.Hide(start + pos + 4, {uint8_t(data[pos + 4] | 0x02)});
        } else if (!text) {
            budget.kept += valueLength;
        }
        pos += keyLength + valueLength + 9;
    }
}

void VetMpeg(int fd, uint64_t size, Budget& budget) {
    // TagLib takes the first "ID3" before the first MPEG frame it trusts; the first one in the
    // file is the only one it can take.
    const int64_t at = Find(fd, size, "ID3", 0);
    if (at >= 0) VetId3v2(fd, size, uint64_t(at), budget);
    VetApe(fd, size, budget);
}

uint64_t Id3v2Length(int fd, uint64_t size, uint64_t offset, const TagVetting& vetting) {
    uint8_t head[10];
    if (offset + 10 > size || !ReadFullyAt(fd, offset, head, 10)) return 0;
    for (const BytePatch& p : vetting.patches) {
        for (size_t i = 0; i < p.bytes.size(); ++i) {
            if (p.offset + i >= offset && p.offset + i < offset + 10)
                head[p.offset + i - offset] = p.bytes[i];
        }
    }
    if (std::memcmp(head, "ID3", 3) != 0) return 0;
    return 10 + SynchsafeOrPlain(head + 6) + ((head[5] & 0x10) ? 10 : 0);
}

void VetFlac(int fd, uint64_t size, Budget& budget) {
    uint64_t from = 0;
    uint8_t id3[3];
    if (size >= 3 && ReadFullyAt(fd, 0, id3, 3) && std::memcmp(id3, "ID3", 3) == 0) {
        VetId3v2(fd, size, 0, budget);
        from = Id3v2Length(fd, size, 0, budget.out);
    }
    const int64_t start = Find(fd, size, "fLaC", from);
    if (start < 0) return;
    uint64_t next = uint64_t(start) + 4;
    bool first = true, comment = false;
    for (;;) {
        uint8_t header[4];
        if (!ReadFullyAt(fd, next, header, 4)) return;
        const uint8_t type = header[0] & 0x7F;
        const uint32_t length =
            (uint32_t(header[1]) << 16) | (uint32_t(header[2]) << 8) | header[3];
        if (next + 4 + length > size) return;
        // STREAMINFO stays: TagLib refuses a file that does not begin with it.
        const bool padding = type == 1;
        const bool picture = type == 6;
        const bool firstComment = type == 4 && !comment;
        comment = comment || type == 4;
        if (!first && !padding) {
            // Comments hold text but are one block of at most 16 MB; TagLib drops a second one.
            const bool keep = type == 4 ? !firstComment || budget.Take(length, false, false)
                                        : budget.Take(length, false, picture);
            if (!keep) budget.Hide(next, {uint8_t((header[0] & 0x80) | 1)});
        }
        first = false;
        next += 4 + length;
        if (header[0] & 0x80) return;
    }
}

// RIFF and AIFF chunks as TagLib lists them: it stops at the first invalid name or size.
void VetChunks(int fd, uint64_t size, Budget& budget, bool bigEndian) {
    uint64_t offset = 12;
    while (offset + 8 <= size) {
        uint8_t head[8];
        if (!ReadFullyAt(fd, offset, head, 8)) return;
        for (int i = 0; i < 4; ++i) {
            if (head[i] < 32 || head[i] > 126) return;
        }
        const uint32_t chunkSize = bigEndian ? LoadBe32(head + 4) : LoadLe32(head + 4);
        if (offset + 8 + chunkSize > size) return;
        const std::string_view name(reinterpret_cast<const char*>(head), 4);
        if (name == "ID3 " || name == "id3 ") {
            VetId3v2(fd, size, offset + 8, budget);
        } else if (name == "LIST" && !bigEndian && !budget.Take(chunkSize, true, false)) {
            // TagLib reads a LIST chunk whole; an INFO list is only text.
            budget.Hide(offset, {'J', 'U', 'N', 'K'});
        }
        offset += 8 + chunkSize;
        uint8_t pad;
        if ((offset & 1) && ReadFullyAt(fd, offset, &pad, 1) && pad == 0) ++offset;
    }
}

// An MP4 atom: its type, where its body starts and where it ends.
struct Atom {
    char type[4];
    uint64_t start, body, end;
};

bool ReadAtom(int fd, uint64_t at, uint64_t limit, Atom& atom) {
    uint8_t head[16];
    if (at + 8 > limit || !ReadFullyAt(fd, at, head, 8)) return false;
    uint64_t length = LoadBe32(head);
    std::memcpy(atom.type, head + 4, 4);
    atom.start = at;
    atom.body = at + 8;
    if (length == 1) {
        if (!ReadFullyAt(fd, at + 8, head + 8, 8)) return false;
        length = (uint64_t(LoadBe32(head + 8)) << 32) | LoadBe32(head + 12);
        atom.body = at + 16;
    } else if (length == 0) {
        length = limit - at;
    }
    if (length < atom.body - at || at + length > limit) return false;
    atom.end = at + length;
    return true;
}

bool FindAtom(int fd, uint64_t from, uint64_t limit, const char* type, Atom& atom) {
    for (uint64_t at = from; ReadAtom(fd, at, limit, atom); at = atom.end) {
        if (std::memcmp(atom.type, type, 4) == 0) return true;
        if (atom.end <= at) return false;
    }
    return false;
}

void VetMp4(int fd, uint64_t size, Budget& budget) {
    Atom moov{}, udta{}, meta{}, ilst{};
    if (!FindAtom(fd, 0, size, "moov", moov) || !FindAtom(fd, moov.body, moov.end, "udta", udta) ||
        !FindAtom(fd, udta.body, udta.end, "meta", meta) ||
        !FindAtom(fd, meta.body + 4, meta.end, "ilst", ilst)) {
        return;
    }
    // TagLib reads every item of the list, so an oversized one hides the whole list.
    Atom item{};
    for (uint64_t at = ilst.body; ReadAtom(fd, at, ilst.end, item) && item.end > at;
         at = item.end) {
        const bool cover = std::memcmp(item.type, "covr", 4) == 0;
        if (!budget.Take(item.end - at, !cover, cover)) {
            return budget.Hide(ilst.start + 4, {'f', 'r', 'e', 'e'});
        }
    }
}

}  // namespace

const TagLimits& TagLimits::Default() {
    static const TagLimits limits;
    return limits;
}

TagVetting VetTags(int fd, TagFormat format, const TagLimits& limits) {
    TagVetting vetting;
    Budget budget{limits, vetting};
    const uint64_t size = FileSize(fd);
    switch (format) {
        case TagFormat::Mpeg:
            VetMpeg(fd, size, budget);
            break;
        case TagFormat::Flac:
            VetFlac(fd, size, budget);
            break;
        case TagFormat::Wav:
            VetChunks(fd, size, budget, false);
            break;
        case TagFormat::Aiff:
            VetChunks(fd, size, budget, true);
            break;
        case TagFormat::Ape:
        case TagFormat::WavPack:
            VetApe(fd, size, budget);
            break;
        case TagFormat::Mp4:
            VetMp4(fd, size, budget);
            break;
        // Ogg comments are read by our own bounded reader, never by TagLib.
        case TagFormat::OggVorbis:
        case TagFormat::Opus:
        case TagFormat::OggFlac:
        // FFmpeg reads Matroska tags; their values are held to the limits as they come.
        case TagFormat::Matroska:
        case TagFormat::None:
            break;
    }
    return vetting;
}

}  // namespace vlk::tags
