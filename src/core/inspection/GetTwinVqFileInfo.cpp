// SPDX-License-Identifier: GPL-3.0-or-later
// Describes a TwinVQ file from its common chunk.
#include <cstring>

#include "ByteOrder.h"
#include "inspection/InfoFile.h"
#include "inspection/InfoReaders.h"
#include "inspection/InfoText.h"

namespace vlk {

std::string GetTwinVqFileInfo(const std::string& path) {
    constexpr const char* kNotTwinVq = "Not A Valid TwinVQ File";
    const InfoFile file(path);
    if (!file.IsOpen()) return kInfoCannotOpen;
    // "TWIN", version and header size, then the "COMM" chunk: tag, size, channel mode, bit rate
    // in kbit/s, sample rate in kHz, the numbers big-endian.
    const std::vector<uint8_t> head = file.ReadAt(0, 36);
    if (head.size() < 20 || std::memcmp(head.data(), "TWIN", 4) != 0 ||
        std::memcmp(head.data() + 16, "COMM", 4) != 0) {
        return kNotTwinVq;
    }
    if (head.size() < 36) return kNotTwinVq;
    const uint32_t channelMode = LoadBe32(head.data() + 24);
    const uint32_t bitRate = LoadBe32(head.data() + 28);
    const uint32_t sampleRate = LoadBe32(head.data() + 32);
    if (channelMode == 0) return InfoText("TwinVQ Mono %uKbps %uKHz", bitRate, sampleRate);
    if (channelMode == 1) return InfoText("TwinVQ Stereo %uKbps %uKHz", bitRate, sampleRate);
    return kNotTwinVq;
}

}  // namespace vlk
