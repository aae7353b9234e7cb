// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: opens arbitrary bytes as a Monkey's Audio file and decodes what it can.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ApeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int error = 0;
    auto d = vlk::ape::Decompressor::Open(vlk::ape::MemorySource(data, size), &error);
    if (!d) return 0;
    for (int field = 1000; field <= 1031; ++field) d->GetInfo(field, 0, 0);
    for (int field = 2000; field <= 2006; ++field) d->GetInfo(field, 0, 0);
    std::vector<uint8_t> header(1 << 16);
    d->GetInfo(mac::APE_INFO_WAV_HEADER_DATA, int64_t(reinterpret_cast<intptr_t>(header.data())),
               int64_t(header.size()));

    const size_t align = size_t(d->Format().BlockAlign());
    std::vector<uint8_t> buffer(align * 1024);
    // Decode from the start, then once more from the middle; bound the work per input.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && d->Seek(d->TotalBlocks() / 2) != 0) break;
        int64_t decoded = 0, got = 0;
        while (decoded < (int64_t(1) << 21) && d->GetData(buffer.data(), 1024, &got) == 0 &&
               got > 0)
            decoded += got;
    }
    return 0;
}
