// Describes a PCM WAV file from its "fmt " chunk.
#include <cstring>

#include "ByteOrder.h"
#include "RiffWave.h"
#include "inspection/InfoFile.h"
#include "inspection/InfoReaders.h"
#include "inspection/InfoText.h"

namespace vlk {
namespace {

constexpr const char* kNotWave = "Not A Valid Wave File";
// Enough for the RIFF header and the chunks current tools put before the audio.
constexpr size_t kPrefixSize = 4096;

bool IdIs(const std::vector<uint8_t>& bytes, size_t at, const char* id) {
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, id, 4) == 0;
}

}  // namespace

std::string GetWavFileInfo(const std::string& path) {
    const InfoFile file(path);
    if (!file.IsOpen()) return kInfoCannotOpen;
    const std::vector<uint8_t> prefix = file.ReadAt(0, kPrefixSize);
    // RF64 (a WAV past 4 GiB) has the same chunks; its ds64 chunk is walked past like any other.
    if (prefix.size() < 12 || !riff::IsWaveForm(prefix.data())) return kNotWave;

    auto bytesAt = [&](uint64_t offset, size_t n) {
        if (offset + n <= prefix.size()) {
            return std::vector<uint8_t>(prefix.begin() + ptrdiff_t(offset),
                                        prefix.begin() + ptrdiff_t(offset + n));
        }
        return file.ReadAt(offset, n);
    };

    // Walk the chunks after "WAVE" as the converter's own WAV reading does, each padded to an
    // even size, so that files with LIST, fact or other chunks before "fmt " are described.
    uint64_t pos = 12;
    for (int chunks = 0; chunks < riff::kMaxChunks && pos + 8 <= file.Size(); ++chunks) {
        const std::vector<uint8_t> head = bytesAt(pos, 8);
        if (head.size() < 8) break;
        const uint32_t size = LoadLe32(head.data() + 4);
        if (IdIs(head, 0, "data")) break;  // the format must come before the audio
        if (IdIs(head, 0, "fmt ")) {
            const std::vector<uint8_t> fmt = bytesAt(pos + 8, size >= 40 ? 26 : 16);
            if (size < 16 || fmt.size() < 16) return kNotWave;
            ByteCursor in(fmt);
            const uint16_t formatTag = in.Le16();
            const uint16_t channels = in.Le16();
            const uint32_t sampleRate = in.Le32();
            in.Skip(6);  // byte rate, block alignment
            const uint16_t bitsPerSample = in.Le16();
            // An extensible format names its sample coding in the sub-format's first two bytes.
            const uint16_t coding = formatTag == riff::kExtensible && fmt.size() >= 26
                                        ? LoadLe16(fmt.data() + 24)
                                        : formatTag;
            if (coding != riff::kIntegerPcm && coding != riff::kFloatPcm) {
                // ADPCM, A-law and the like convert through FFmpeg: describe them as it does.
                return DescribeThroughFfmpeg(path).value_or("Not A Valid PCM Wave File");
            }
            const char* kind = coding == riff::kFloatPcm ? "IEEE Float Wave" : "PCM Wave";
            if (channels == 1)
                return InfoText("%s Mono %uBit %uHz", kind, unsigned(bitsPerSample), sampleRate);
            if (channels == 2) {
                return InfoText("%s Stereo %uBit %uHz", kind, unsigned(bitsPerSample), sampleRate);
            }
            if (channels > 2 && channels <= 8) {
                return InfoText("%s %uCh %uBit %uHz", kind, unsigned(channels),
                                unsigned(bitsPerSample), sampleRate);
            }
            return DescribeThroughFfmpeg(path).value_or("Unrecognized Wave Format");
        }
        pos += 8 + uint64_t(size) + (size & 1u);
    }
    return kNotWave;
}

}  // namespace vlk
