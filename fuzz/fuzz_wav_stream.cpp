// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: the WAV header read forward from a pipe, and the audio after it read to the
// stream's end, as an encoder reads a decoder's output.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "RiffWave.h"
#include "base/File.h"
#include "engines/PcmFrames.h"
#include "engines/WavHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) std::abort();
    vlk::File in = vlk::File::Adopt(ends[0]);
    {
        vlk::File out = vlk::File::Adopt(ends[1]);
        // The whole input fits in the pipe, so one thread can write it all before reading.
        if (size > size_t(::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20)) || !out.Write(data, size))
            return 0;
    }
    const auto wav = vlk::ReadWavAudio(in);
    if (!wav) return 0;
    vlk::AudioChunks chunks(in, wav->dataLength);
    std::vector<uint8_t> buffer(4096);
    uint64_t total = 0;
    while (const size_t n = chunks.Next(buffer)) total += n;
    if (total > size || (chunks.Complete() && wav->dataLength != vlk::riff::kLengthToEnd &&
                         total != wav->dataLength)) {
        std::abort();
    }
    return 0;
}
