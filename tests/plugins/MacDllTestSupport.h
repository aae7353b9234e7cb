// SPDX-License-Identifier: GPL-3.0-or-later
// Test helpers for MACDll.so: loading it as the program does, coding through its C interface,
// synthetic PCM, and reading the layout of Monkey's Audio files.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "MonkeysAudioInterface.h"
#include "support/TestSupport.h"

namespace vlk::test {

// The plug-in, loaded from Plugins/ beside the binaries, with every entry point resolved.
class MacDll {
  public:
    // RTLD_NOW resolves every undefined symbol of the library at load, so a broken plug-in fails
    // here rather than on its first call; RTLD_LOCAL keeps its symbols out of later symbol
    // lookups.
    MacDll() {
        handle_ = ::dlopen((BinaryDir() + "/Plugins/MACDll.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        // && stops at the first symbol that is missing, so ok_ is true only when all eleven
        // resolve, and the pointers after a failure stay null.
        ok_ = Resolve(compress_create, "c_APECompress_Create") &&
              Resolve(compress_destroy, "c_APECompress_Destroy") &&
              Resolve(compress_start, "c_APECompress_Start") &&
              Resolve(compress_add, "c_APECompress_AddData") &&
              Resolve(compress_finish, "c_APECompress_Finish") &&
              Resolve(decompress_create, "c_APEDecompress_Create") &&
              Resolve(decompress_destroy, "c_APEDecompress_Destroy") &&
              Resolve(decompress_get_data, "c_APEDecompress_GetData") &&
              Resolve(decompress_seek, "c_APEDecompress_Seek") &&
              Resolve(decompress_get_info, "c_APEDecompress_GetInfo") &&
              Resolve(interface_compatibility, "GetInterfaceCompatibility");
    }
    // The object owns the handle; copying is deleted so that dlclose never runs twice on it.
    ~MacDll() {
        if (handle_) ::dlclose(handle_);
    }
    MacDll(const MacDll&) = delete;
    MacDll& operator=(const MacDll&) = delete;
    bool Ok() const { return ok_; }

    mac::proc_APECompress_Create compress_create = nullptr;
    mac::proc_APECompress_Destroy compress_destroy = nullptr;
    mac::proc_APECompress_Start compress_start = nullptr;
    mac::proc_APECompress_AddData compress_add = nullptr;
    mac::proc_APECompress_Finish compress_finish = nullptr;
    mac::proc_APEDecompress_Create decompress_create = nullptr;
    mac::proc_APEDecompress_Destroy decompress_destroy = nullptr;
    mac::proc_APEDecompress_GetData decompress_get_data = nullptr;
    mac::proc_APEDecompress_Seek decompress_seek = nullptr;
    mac::proc_APEDecompress_GetInfo decompress_get_info = nullptr;
    mac::proc_GetInterfaceCompatibility interface_compatibility = nullptr;

  private:
    template <class F>
    bool Resolve(F& f, const char* name) {
        // dlsym returns void*, and casting that to a function pointer type is supported on POSIX
        // systems.
        f = reinterpret_cast<F>(::dlsym(handle_, name));
        return f != nullptr;
    }
    void* handle_ = nullptr;
    bool ok_ = false;
};

// Builds an integer PCM description; for example (2, 16, 44100) gives a block align of 4 and
// 176400 bytes per second, and every other field stays zero from wf{}.
inline mac::WAVEFORMATEX PcmFormat(int channels, int bits, uint32_t rate) {
    mac::WAVEFORMATEX wf{};
    wf.wFormatTag = mac::kWaveFormatPcm;
    wf.nChannels = uint16_t(channels);
    wf.nSamplesPerSec = rate;
    wf.nBlockAlign = uint16_t(channels * bits / 8);
    wf.nAvgBytesPerSec = rate * wf.nBlockAlign;
    wf.wBitsPerSample = uint16_t(bits);
    return wf;
}

// Compresses pcm in calls of `chunk` bytes, checking every result; returns the first error.
inline int Compress(const MacDll& dll, const std::string& path, const mac::WAVEFORMATEX& wf,
                    const std::vector<uint8_t>& pcm, int level, size_t chunk = 1024,
                    const void* header = nullptr, int64_t header_bytes = -1) {
    int error = -1;
    mac::APE_COMPRESS_HANDLE c = dll.compress_create(&error);
    // When create fails, the caller gets whatever code create wrote, or -1 if it wrote none.
    if (!c) return error;
    int rc =
        dll.compress_start(c, path.c_str(), &wf, int64_t(pcm.size()), level, header, header_bytes);
    // Stops at the first nonzero result; the last chunk is shortened by std::min, and empty pcm
    // makes no add call at all.
    for (size_t at = 0; rc == 0 && at < pcm.size(); at += chunk)
        rc = int(dll.compress_add(c, const_cast<uint8_t*>(pcm.data()) + at,
                                  int(std::min(chunk, pcm.size() - at))));
    // Finish runs only when everything before it succeeded, while destroy always runs, so the
    // handle never leaks.
    if (rc == 0) rc = dll.compress_finish(c, nullptr, 0, 0);
    dll.compress_destroy(c);
    return rc;
}

struct Decoded {
    // Stays -1 unless create writes its result into it.
    int open_error = -1;
    int error = 0;  // the first error GetData reported, 0 when it reached the end
    std::vector<uint8_t> pcm;
};

// Decodes the whole file in requests of `blocks` blocks, the way the decoding engine does.
inline Decoded Decompress(const MacDll& dll, const std::string& path, int64_t blocks = 1024) {
    Decoded out;
    mac::APE_DECOMPRESS_HANDLE d = dll.decompress_create(path.c_str(), &out.open_error);
    if (!d) return out;
    // Bytes per block, for example 4 for 16-bit stereo, which makes a 4096-byte buffer for the
    // default request of 1024 blocks.
    const int64_t align = dll.decompress_get_info(d, mac::APE_INFO_BLOCK_ALIGN, 0, 0);
    std::vector<uint8_t> buffer(size_t(align * blocks));
    for (;;) {
        int64_t got = -1;
        const int rc =
            dll.decompress_get_data(d, reinterpret_cast<char*>(buffer.data()), blocks, &got);
        // An error ends the loop, but pcm keeps every block decoded before it; the damaged-file
        // tests rely on this.
        if (rc != 0) {
            out.error = rc;
            break;
        }
        // A return of 0 blocks marks the end of the stream.
        if (got <= 0) break;
        out.pcm.insert(out.pcm.end(), buffer.begin(), buffer.begin() + got * align);
    }
    dll.decompress_destroy(d);
    return out;
}

// What ffmpeg decodes from an APE file, as raw PCM in the file's own sample format.
inline bool FfmpegDecode(const std::string& path, int bits, std::vector<uint8_t>& pcm,
                         std::string* errors = nullptr) {
    // Any width other than 8 or 16 is read as 24-bit.
    const char* format = bits == 8 ? "u8" : bits == 16 ? "s16le" : "s24le";
    ScratchDir dir;
    const std::string out = dir / "out.raw", err = dir / "err.txt";
    // crccheck makes ffmpeg fail on a frame CRC mismatch instead of decoding past it; stderr goes
    // to a file, and every path is shell-quoted.
    const int rc =
        RunCommand("ffmpeg -nostdin -v error -err_detect crccheck -i " + ShellQuote(path) + " -f " +
                   format + " -y " + ShellQuote(out) + " 2>" + ShellQuote(err));
    // errors is filled even when ffmpeg fails, so callers can show why it failed.
    if (errors) {
        const std::vector<uint8_t> e = ReadBytes(err);
        errors->assign(e.begin(), e.end());
    }
    if (rc != 0) return false;
    pcm = ReadBytes(out);
    return true;
}

// Deterministic test audio. Kinds: "pink" (filtered noise), "loud" (near full-scale noise,
// to stress the integer widths), "sweep" (a sine sweep).
inline std::vector<uint8_t> SynthPcm(const std::string& kind, int channels, int bits,
                                     uint32_t blocks, uint32_t seed = 1) {
    const int bytes = bits / 8;
    // The largest positive sample, for example 32767 at 16 bits.
    const double full = double((1 << (bits - 1)) - 1);
    std::vector<uint8_t> pcm(size_t(blocks) * channels * bytes);
    // The seed is spread by a multiply so different seeds start apart, and the same seed always
    // gives the same audio.
    uint32_t state = seed * 2654435761u + 12345;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        // The signed 32-bit state divided by 2^31 gives noise in [-1, 1).
        return double(int32_t(state)) / 2147483648.0;
    };
    double lowpass[2] = {0, 0};
    uint8_t* p = pcm.data();
    for (uint32_t i = 0; i < blocks; ++i) {
        for (int c = 0; c < channels; ++c) {
            double v;
            if (kind == "sweep") {
                // t runs from 0 to 1 over the file, so the frequency rises from 50 to 3050, and
                // each channel's phase is shifted by c radians.
                const double t = double(i) / blocks;
                v = 0.6 * std::sin(6.283185307 * (50 + 3000 * t) * i / 8000.0 + c);
            } else {
                // A one-pole low-pass with separate state for each channel.
                lowpass[c] = 0.97 * lowpass[c] + 0.03 * noise() * 8;
                // loud is mostly raw noise near full scale; the other kinds use half of the
                // filtered noise.
                v = kind == "loud" ? 0.2 * lowpass[c] + 0.79 * noise() : 0.5 * lowpass[c];
            }
            // Clamping keeps v × full within the sample range before rounding.
            int32_t s = int32_t(std::lround(std::clamp(v, -1.0, 1.0) * full));
            // 8-bit samples are stored unsigned with an offset of 128; wider samples are
            // little-endian two's complement.
            if (bytes == 1) {
                *p++ = uint8_t(s + 128);
            } else {
                for (int k = 0; k < bytes; ++k) *p++ = uint8_t(uint32_t(s) >> (8 * k));
            }
        }
    }
    return pcm;
}

// The layout facts of a Monkey's Audio file that the tests compare.
struct ApeLayout {
    // File offset of the first frame, including any bytes that come before the descriptor.
    size_t frame0 = 0;
    size_t frame_bytes = 0;
    std::vector<uint32_t> seek;  // entries of the existing frames
    size_t seek_entries = 0;     // entries the table has room for
    uint16_t version = 0, level = 0, flags = 0, bits = 0, channels = 0;
    uint32_t blocks_per_frame = 0, final_blocks = 0, frames = 0, rate = 0;
};

// Scans byte by byte for "MAC ", so a tag in front of the descriptor is skipped.
inline bool ParseApe(const std::vector<uint8_t>& file, ApeLayout& out) {
    size_t d = 0;
    while (d + 4 <= file.size() && std::memcmp(&file[d], "MAC ", 4) != 0) ++d;
    // At least 76 bytes from the signature must be present before any fixed field is read.
    if (d + 76 > file.size()) return false;
    const uint8_t* p = &file[d];
    out.version = LoadLe16(p + 4);
    const uint32_t desc = LoadLe32(p + 8), head = LoadLe32(p + 12), seek = LoadLe32(p + 16),
                   wav = LoadLe32(p + 20);
    // Frame data follows the descriptor, the header, the seek table and any stored WAV header,
    // whose lengths are added in that order.
    out.frame0 = d + desc + head + seek + wav;
    // The seek table holds 4 bytes per entry.
    out.seek_entries = seek / 4;
    out.frame_bytes = LoadLe32(p + 24);
    const uint8_t* h = p + desc;
    out.level = LoadLe16(h);
    out.flags = LoadLe16(h + 2);
    out.blocks_per_frame = LoadLe32(h + 4);
    out.final_blocks = LoadLe32(h + 8);
    out.frames = LoadLe32(h + 12);
    out.bits = LoadLe16(h + 16);
    out.channels = LoadLe16(h + 18);
    out.rate = LoadLe32(h + 20);
    // Reads one entry per frame but stops early at the end of the file, so seek can be shorter
    // than frames when the table is cut.
    for (uint32_t i = 0; i < out.frames && d + desc + head + 4 * i + 4 <= file.size(); ++i)
        out.seek.push_back(LoadLe32(h + head + 4 * i));
    // True only when the whole frame data region lies inside the file.
    return out.frame0 + out.frame_bytes <= file.size();
}

}  // namespace vlk::test
