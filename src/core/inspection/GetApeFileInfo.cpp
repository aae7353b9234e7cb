// Describes a Monkey's Audio file (format version 3990 and later) from its header.
#include <cstring>

#include "ByteOrder.h"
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
    const std::vector<uint8_t> head = file.ReadAt(0, 76);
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
