// SPDX-License-Identifier: GPL-3.0-or-later
// The tag reader with its limits in force: the first byte picks the tag family, the rest is the
// file. Run with a malloc limit, so a tag that still makes TagLib allocate without bound shows.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tags/TagCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vlk::tags::TagFormat;
    if (size < 1) return 0;
    static constexpr TagFormat kFormats[] = {
        TagFormat::Mpeg,    TagFormat::OggVorbis, TagFormat::Ape,     TagFormat::Wav,
        TagFormat::Flac,    TagFormat::Opus,      TagFormat::Mp4,     TagFormat::Aiff,
        TagFormat::WavPack, TagFormat::OggFlac,   TagFormat::Matroska};
    const TagFormat format = kFormats[data[0] % std::size(kFormats)];
    const int fd = ::memfd_create("fuzz_tags", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data + 1, size - 1) == ssize_t(size - 1)) {
        // Small limits, so inputs of fuzzing size reach every limit.
        vlk::tags::TagLimits limits;
        limits.picture = 4096;
        limits.tag = 16384;
        limits.text = 1024;
        limits.allText = 4096;
        vlk::tags::TagRecord record;
        vlk::tags::ReadTags("/proc/self/fd/" + std::to_string(fd), format, record, limits);
        // Whatever was read stays within them.
        uint64_t pictures = 0;
        for (const auto& p : record.pictures) pictures += p.data.size();
        if (pictures > limits.tag) __builtin_trap();
    }
    ::close(fd);
    return 0;
}
