// SPDX-License-Identifier: GPL-3.0-or-later
// Describes a Monkey's Audio file (format version 3990 and later) from its header. The header is
// found where the codec plug-in finds it: after an ID3v2 tag, within the same search distance.
#include <cstring>

#include "ByteOrder.h"
#include "Id3v2.h"
#include "MonkeysAudioInterface.h"
#include "inspection/InfoFile.h"
#include "inspection/InfoReaders.h"
#include "inspection/InfoText.h"

namespace vlk {

std::string GetApeFileInfo(const std::string& path) {
    constexpr const char* kNotApe = "Not A Valid MonkeysAudio File";
    const InfoFile file(path);
    if (!file.IsOpen()) return kInfoCannotOpen;
    // Descriptor (52 bytes: "MAC ", version, ...), then the header, whose bits per sample,
    // channel count and sample rate stand at 16 to 23 of it.
    const std::vector<uint8_t> id3 = file.ReadAt(0, id3v2::kHeaderBytes);
    uint64_t start = id3v2::TagLength(id3.data(), id3.size());
    std::vector<uint8_t> head = file.ReadAt(start, 76);
    if (head.size() >= 4 && std::memcmp(head.data(), "MAC ", 4) != 0) {
        const std::vector<uint8_t> junk = file.ReadAt(start, mac::kDescriptorSearchBytes + 3);
        const void* hit = memmem(junk.data(), junk.size(), "MAC ", 4);
        if (!hit) return kNotApe;
        start += uint64_t(static_cast<const uint8_t*>(hit) - junk.data());
        head = file.ReadAt(start, 76);
    }
    if (head.size() < 6 || std::memcmp(head.data(), "MAC ", 4) != 0) return kNotApe;
    if (LoadLe16(head.data() + 4) < 3990) return "MonkeysAudio Old Format Not Supported";
    if (head.size() < 76) return kNotApe;
    const uint16_t bitsPerSample = LoadLe16(head.data() + 68);
    const uint16_t channels = LoadLe16(head.data() + 70);
    const uint32_t sampleRate = LoadLe32(head.data() + 72);
    if (channels == 1) {
        return InfoText("MonkeysAudio Mono %uBit %uHz", unsigned(bitsPerSample), sampleRate);
    }
    if (channels == 2) {
        return InfoText("MonkeysAudio Stereo %uBit %uHz", unsigned(bitsPerSample), sampleRate);
    }
    return "Unrecognized MonkeysAudio Format";
}

}  // namespace vlk
