// SPDX-License-Identifier: GPL-3.0-or-later
// Ogg pages walked for the second packet of the first logical stream, which is the comment
// header of Vorbis and Opus alike; the packet is read through in file order, never assembled.
#include "tags/OggComments.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "ByteOrder.h"
#include "tags/FdStream.h"

namespace vlk::tags {
namespace {

struct Span {
    uint64_t offset, length;
};

// Where the bytes of packet 1 of the first stream lie in the file, page by page. A packet
// that never ends (a cut file) keeps what was found.
std::vector<Span> CommentPacket(int fd) {
    std::vector<Span> spans;
    uint64_t at = 0;
    uint32_t serial = 0;
    bool first = true;
    unsigned packet = 0;
    for (;;) {
        uint8_t head[27 + 255];
        if (!ReadFullyAt(fd, at, head, 27) || std::memcmp(head, "OggS", 4) != 0) return spans;
        const unsigned segments = head[26];
        if (!ReadFullyAt(fd, at + 27, head + 27, segments)) return spans;
        const uint32_t pageSerial = LoadLe32(head + 14);
        if (first) serial = pageSerial;
        first = false;
        uint64_t data = at + 27 + segments;
        uint64_t pageLength = 0;
        for (unsigned i = 0; i < segments; ++i) pageLength += head[27 + i];
        if (pageSerial == serial) {
            for (unsigned i = 0; i < segments; ++i) {
                const uint8_t lace = head[27 + i];
                if (packet == 1 && lace > 0) {
                    if (!spans.empty() && spans.back().offset + spans.back().length == data) {
                        spans.back().length += lace;
                    } else {
                        spans.push_back({data, lace});
                    }
                }
                data += lace;
                if (lace < 255 && ++packet > 1) return spans;
            }
        }
        at += 27 + segments + pageLength;
    }
}

// The packet as a byte stream.
class PacketReader {
  public:
    PacketReader(int fd, std::vector<Span> spans) : fd_(fd), spans_(std::move(spans)) {}

    // Reads n bytes into to (null: skips them); false when the packet ends first.
    bool Read(void* to, uint64_t n) {
        auto* out = static_cast<uint8_t*>(to);
        while (n > 0) {
            if (span_ >= spans_.size()) return false;
            const Span& s = spans_[span_];
            const uint64_t take = std::min(n, s.length - within_);
            if (out) {
                if (!ReadFullyAt(fd_, s.offset + within_, out, size_t(take))) return false;
                out += take;
            }
            n -= take;
            within_ += take;
            if (within_ == s.length) ++span_, within_ = 0;
        }
        return true;
    }
    bool Le32(uint32_t& v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        v = LoadLe32(b);
        return true;
    }

  private:
    int fd_;
    std::vector<Span> spans_;
    size_t span_ = 0;
    uint64_t within_ = 0;
};

constexpr std::string_view kPictureKey = "METADATA_BLOCK_PICTURE";

}  // namespace

OggComments ReadOggComments(int fd, OggCodec codec, const TagLimits& limits) {
    OggComments out;
    PacketReader packet(fd, CommentPacket(fd));
    // FLAC's packet is a metadata block: its type (4, comments; the top bit marks the last
    // block) and a 24-bit length before the comments themselves.
    const std::string_view magic = codec == OggCodec::Opus     ? std::string_view("OpusTags", 8)
                                   : codec == OggCodec::Vorbis ? std::string_view("\x03vorbis", 7)
                                                               : std::string_view();
    char head[8];
    uint32_t vendor = 0, count = 0;
    if (codec == OggCodec::Flac) {
        uint8_t block[4];
        if (!packet.Read(block, sizeof block) || (block[0] & 0x7F) != 4) return out;
    }
    if (!packet.Read(head, magic.size()) || std::string_view(head, magic.size()) != magic ||
        !packet.Le32(vendor) || !packet.Read(nullptr, vendor) || !packet.Le32(count)) {
        return out;
    }
    out.valid = true;
    uint64_t kept = 0, text = 0;
    // Base64 takes four characters for three bytes.
    const uint64_t pictureText = limits.picture / 3 * 4 + 4;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!packet.Le32(length)) break;
        // Keys are short; the first bytes say which field this is and what it may hold.
        std::string field(std::min<uint32_t>(length, 64), '\0');
        if (!packet.Read(field.data(), field.size())) break;
        const size_t equals = field.find('=');
        if (equals == std::string::npos || equals == 0) {
            if (!packet.Read(nullptr, length - field.size())) break;
            continue;
        }
        std::string key = field.substr(0, equals);
        for (char& c : key) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        const bool picture = key == kPictureKey;
        const uint64_t value = length - equals - 1;
        // A picture counts by its decoded size, as the other formats count theirs.
        const uint64_t size = picture ? value / 4 * 3 : value;
        const bool fits = (picture ? value <= pictureText
                                   : value <= limits.text && text + value <= limits.allText) &&
                          kept + size <= limits.tag;
        if (!fits) {
            out.warning = "tag items larger than allowed were left out";
            if (!packet.Read(nullptr, length - field.size())) break;
            continue;
        }
        kept += size;
        if (!picture) text += value;
        const size_t had = field.size();
        field.resize(length);
        if (!packet.Read(field.data() + had, length - had)) break;
        out.fields.emplace_back(std::move(key), field.substr(equals + 1));
    }
    return out;
}

}  // namespace vlk::tags
