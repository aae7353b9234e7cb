// SPDX-License-Identifier: GPL-3.0-or-later
// Describes an Ogg Vorbis file from the identification header on its first page.
#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "ByteOrder.h"
#include "inspection/InfoFile.h"
#include "inspection/InfoReaders.h"
#include "inspection/InfoText.h"

namespace vlk {

std::string GetOggVorbisFileInfo(const std::string& path) {
    constexpr const char* kNotOggVorbis = "Not A Valid OggVorbis File";
    const InfoFile file(path);
    if (!file.IsOpen()) return kInfoCannotOpen;
    // Page header (27), segment table (up to 255), then the identification header up to the
    // minimum bit rate (28): everything the description needs lies in the 310 bytes from the
    // first page. Like the decoder, which reads 4 KiB before it gives up, the first page is
    // looked for in that much (old tools put a RIFF header in front).
    constexpr size_t kSearch = 4096;
    const std::vector<uint8_t> head = file.ReadAt(0, kSearch + 27 + 255 + 28);
    static constexpr std::string_view kCapture = "OggS";
    const auto searched = head.begin() + ptrdiff_t(std::min(head.size(), kSearch));
    const auto page = std::search(head.begin(), searched, kCapture.begin(), kCapture.end());
    if (page == searched) return kNotOggVorbis;
    ByteCursor in(std::span<const uint8_t>(head).subspan(size_t(page - head.begin())));
    in.Skip(4 + 22);   // the capture pattern, found above, and the fields up to the segments
    in.Skip(in.U8());  // segment table
    const uint8_t headerType = in.U8();
    char codec[6];
    in.Bytes(codec, 6);
    if (!in.Ok() || headerType != 1 || std::memcmp(codec, "vorbis", 6) != 0) {
        return kNotOggVorbis;
    }
    in.Skip(4);  // Vorbis version
    const uint8_t channels = in.U8();
    const int32_t sampleRate = int32_t(in.Le32());
    const int32_t maximum = int32_t(in.Le32());
    const int32_t nominal = int32_t(in.Le32());
    const int32_t minimum = int32_t(in.Le32());
    if (!in.Ok()) return kNotOggVorbis;  // cut off inside the header
    if (channels != 1 && channels != 2) return "Unrecognized OggVorbis Format";

    const char* layout = channels == 1 ? "Mono" : "Stereo";
    if (maximum == 0 && nominal == 0 && minimum == 0) {
        return InfoText("OggVorbis %s %dHz", layout, sampleRate);
    }
    const char* kind = "ABR";
    if (maximum == nominal && nominal == minimum) {
        kind = "CBR";
    } else if (maximum == 0 && minimum == 0) {
        kind = "VBR";
    }
    return InfoText("OggVorbis %s %s %dKbps %dHz", kind, layout, nominal / 1000, sampleRate);
}

int64_t OggVorbisDurationMs(const std::string& path) {
    const InfoFile file(path);
    if (!file.IsOpen()) return -1;
    // The first page holds the identification header: "\x01vorbis", version, channels, rate.
    const std::vector<uint8_t> first = file.ReadAt(0, 27 + 255 + 30);
    if (first.size() < 28 || std::memcmp(first.data(), "OggS", 4) != 0) return -1;
    const size_t packet = 27 + size_t(first[26]);
    if (first.size() < packet + 16 || std::memcmp(&first[packet], "\x01vorbis", 7) != 0) return -1;
    const uint32_t rate = LoadLe32(&first[packet + 12]);
    if (rate == 0) return -1;
    // The last page that ends a packet carries the position of the stream's last sample.
    constexpr size_t kTail = 65536;
    const uint64_t from = file.Size() > kTail ? file.Size() - kTail : 0;
    const std::vector<uint8_t> tail = file.ReadAt(from, kTail);
    for (size_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
        if (std::memcmp(&tail[at], "OggS", 4) != 0) continue;
        const int64_t granule = int64_t(LoadLe64(&tail[at + 6]));
        if (granule >= 0) return granule * 1000 / int64_t(rate);
    }
    return -1;
}

}  // namespace vlk
