// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the FFmpegDec plug-in's probe on arbitrary file content, then, for what it
// accepts, an open and the first few reads, as the list and the decoder engine use them.
#include <cstdlib>

#include "FFmpegDecInterface.h"
#include "FuzzFile.h"

extern "C" int32_t ffdecProbe(const char* path, FFDEC_INFO* info, FFDEC_STOP stop, void* opaque);
extern "C" int32_t ffdecOpen(const char* path, FFDEC_INFO* info, FFDEC_STOP stop, void* opaque,
                             FFDEC_STREAM** stream);
extern "C" int32_t ffdecFormat(const FFDEC_STREAM* stream, FFDEC_FORMAT* format);
extern "C" int32_t ffdecRead(FFDEC_STREAM* stream, void* frames, int32_t maxFrames,
                             int32_t* framesRead);
extern "C" double ffdecProgress(const FFDEC_STREAM* stream);
extern "C" void ffdecClose(FFDEC_STREAM* stream);

namespace {

// Enough reads to get past the headers into the decoder, few enough to keep each input quick.
constexpr int kReads = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vlk::fuzz::FuzzFile file;
    const std::string& path = file.Hold(data, size);
    FFDEC_INFO info{};
    const int32_t probed = ffdecProbe(path.c_str(), &info, nullptr, nullptr);
    if (probed != FFDEC_OK) return 0;
    // What the list shows must make sense: a described stream has a layout and a rate.
    if (info.channels < 1 || info.sampleRate < 1 || info.codec[31] != 0) std::abort();

    FFDEC_STREAM* stream = nullptr;
    if (ffdecOpen(path.c_str(), nullptr, nullptr, nullptr, &stream) != FFDEC_OK) return 0;
    FFDEC_FORMAT format{};
    if (ffdecFormat(stream, &format) != FFDEC_OK || format.channels < 1 || format.channels > 8 ||
        (format.bytesPerSample != 2 && format.bytesPerSample != 4) || format.sampleRate < 1) {
        std::abort();
    }
    // Room for 1024 frames of the widest layout the plug-in hands out.
    static int32_t frames[8 * 1024];
    for (int i = 0; i < kReads; ++i) {
        int32_t got = -1;
        const int32_t code = ffdecRead(stream, frames, 1024, &got);
        if (got < 0 || got > 1024) std::abort();
        const double progress = ffdecProgress(stream);
        if (!(progress >= 0.0 && progress <= 1.0)) std::abort();
        if (code != FFDEC_OK) break;
    }
    ffdecClose(stream);
    return 0;
}
