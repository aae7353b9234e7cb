// SPDX-License-Identifier: GPL-3.0-or-later
// vlk_apetool: encodes a PCM WAV file to APE or decodes an APE file to raw PCM with our codec.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ApeFile.h"
#include "ByteOrder.h"
#include "RiffWave.h"

namespace {

// Prints the usage text to standard error and returns exit status 2, the same status main uses
// when the requested kernel set is not available.
int Usage() {
    std::fprintf(
        stderr,
        "usage: vlk_apetool [--kernels best|scalar|sse2|avx2|avx512] encode LEVEL IN.wav OUT.ape\n"
        "       vlk_apetool [--kernels ...] decode IN.ape OUT.raw\n"
        "Prints the seconds spent in the codec on standard output.\n");
    return 2;
}

// Takes the size by seeking to the end; a failed ftell (negative) leaves an empty buffer. Success
// means fread returned every byte, so an empty file reads as success with zero bytes.
bool ReadFile(const char* path, std::vector<uint8_t>& out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    out.resize(size > 0 ? size_t(size) : 0);
    const bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Encode(int level, const char* in, const char* out) {
    std::vector<uint8_t> wav;
    // Rejects a read when `at` lies past the end or fewer than `n` bytes remain; comparing against
    // the remaining length avoids computing `at + n`, which could wrap.
    const auto read = [&wav](uint64_t at, void* out, size_t n) {
        if (at > wav.size() || wav.size() - at < n) return false;
        std::memcpy(out, wav.data() + at, n);
        return true;
    };
    // FindWaveAudio runs only if the whole file was read, so a read failure and a file without WAV
    // audio give the same message.
    const std::optional<vlk::riff::WaveAudio> audio =
        ReadFile(in, wav) ? vlk::riff::FindWaveAudio(read, wav.size()) : std::nullopt;
    if (!audio) {
        std::fprintf(stderr, "not a WAV file with audio: %s\n", in);
        return 1;
    }
    mac::WAVEFORMATEX wf{};
    wf.wFormatTag = audio->formatTag;
    wf.nChannels = audio->channels;
    wf.nSamplesPerSec = audio->sampleRate;
    wf.nAvgBytesPerSec = audio->byteRate;
    wf.nBlockAlign = audio->blockAlign;
    wf.wBitsPerSample = audio->bitsPerSample;
    const size_t data = size_t(audio->dataOffset);
    // Clamps the declared data length to the bytes actually present; for example, a chunk claiming
    // 1,000,000 bytes with only 600,000 after dataOffset encodes 600,000.
    const size_t data_bytes = size_t(std::min<uint64_t>(audio->dataLength, wav.size() - data));
    // Timing starts after the input is loaded, so the printed seconds cover Start through Finish
    // only.
    const auto start = std::chrono::steady_clock::now();
    vlk::ape::Compressor c;
    int rc = c.Start(out, wf, int64_t(data_bytes), level, nullptr, -1);
    // Feeds the audio in 1 MiB (1 << 20) pieces, with the remainder last: 2.5 MiB goes in as 1, 1
    // and 0.5 MiB. The loop stops at the first nonzero result.
    for (size_t at = 0; rc == 0 && at < data_bytes; at += 1 << 20)
        rc = c.AddData(&wav[data + at], std::min<size_t>(1 << 20, data_bytes - at));
    if (rc == 0) rc = c.Finish(nullptr, 0, 0);
    if (rc) {
        std::fprintf(stderr, "encoding failed: error %d\n", rc);
        return 1;
    }
    std::printf("%.6f\n", Seconds(start));
    return 0;
}

int Decode(const char* in, const char* out) {
    // Unlike Encode, this timing includes opening the input and writing the raw output.
    const auto start = std::chrono::steady_clock::now();
    int rc = 0;
    auto d = vlk::ape::Decompressor::Open(vlk::ape::OpenFileSource(in), &rc);
    if (!d) {
        std::fprintf(stderr, "cannot open %s: error %d\n", in, rc);
        return 1;
    }
    FILE* f = std::fopen(out, "wb");
    if (!f) return 1;
    // GetData counts in blocks, so the buffer holds 65536 blocks of BlockAlign bytes each.
    const size_t align = size_t(d->Format().BlockAlign());
    std::vector<uint8_t> buf(align * 65536);
    int64_t got = 0;
    // Ends on an error code or when a call yields zero blocks; each pass writes `got` whole
    // blocks.
    while ((rc = d->GetData(buf.data(), 65536, &got)) == 0 && got > 0)
        std::fwrite(buf.data(), align, size_t(got), f);
    std::fclose(f);
    if (rc) {
        std::fprintf(stderr, "decoding failed: error %d\n", rc);
        return 1;
    }
    std::printf("%.6f\n", Seconds(start));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    // `--kernels` is recognised only as the first argument and only when a name follows it.
    if (i + 1 < argc && std::strcmp(argv[i], "--kernels") == 0) {
        const vlk::ape::NNKernels* chosen = nullptr;
        // The last name that matches wins. `best` matches none, so a null pointer goes to
        // SelectNNKernels for it.
        for (const vlk::ape::NNKernels* k : vlk::ape::SupportedNNKernels())
            if (std::strcmp(argv[i + 1], k->name) == 0) chosen = k;
        if (!chosen && std::strcmp(argv[i + 1], "best") != 0) {
            std::fprintf(stderr, "kernels %s not available here\n", argv[i + 1]);
            return 2;
        }
        vlk::ape::SelectNNKernels(chosen);
        i += 2;
    }
    // `argc - i` counts the command with its operands: encode takes LEVEL, IN and OUT (4), decode
    // takes IN and OUT (3). atoi gives 0 for non-numeric level text.
    if (i < argc && std::strcmp(argv[i], "encode") == 0 && argc - i == 4)
        return Encode(std::atoi(argv[i + 1]), argv[i + 2], argv[i + 3]);
    if (i < argc && std::strcmp(argv[i], "decode") == 0 && argc - i == 3)
        return Decode(argv[i + 1], argv[i + 2]);
    return Usage();
}
