// SPDX-License-Identifier: GPL-3.0-or-later
// BladeEnc.so: the plain BladeEnc encoder interface over libmp3lame, limited as that interface
// is: configuration kind 0 only, CBR at the listed bitrates, 32/44.1/48 kHz, stereo, dual
// channel or mono, and the private, CRC, copyright and original header bits. One extension,
// beWriteInfoTag, completes a frame the caller reserved with the stream's delay and padding.
#include <fcntl.h>
#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "BladeEncInterface.h"
#include "LameInfoTag.h"

#define VLK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t kBitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr uint32_t kRates[] = {32000, 44100, 48000};
// MPEG-1 layer III: every frame carries 1152 samples per channel.
constexpr uint32_t kFrameSamples = 1152;

struct Stream {
    lame_global_flags* gfp = nullptr;
    uint32_t channels = 2;
    uint32_t samplesPerChunk = 0;
    uint32_t bufferSize = 0;
    bool flushed = false;  // after beDeinitStream only the tag and beCloseStream are left
    // What the finished stream's tag records: samples per channel taken, bytes handed back and
    // their checksum.
    uint64_t samples = 0;
    vlk::mp3info::MusicTally handed;
};

// The handles we gave out and have not closed: anything else is refused, never dereferenced.
std::mutex liveMutex;
std::set<Stream*> live;

Stream* Live(HBE_STREAM handle) {
    auto* s = static_cast<Stream*>(handle);
    std::lock_guard lock(liveMutex);
    return s && live.count(s) ? s : nullptr;
}

template <class T, size_t N>
bool Listed(const T (&list)[N], T value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

}  // namespace

VLK_EXPORT BE_ERR beInitStream(PBE_CONFIG config, uint32_t* samplesPerChunk,
                               uint32_t* mp3BufferSize, PHBE_STREAM stream) noexcept {
    if (!config || !samplesPerChunk || !mp3BufferSize || !stream) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    // Only the plain record: the LAME record's fields mean nothing to this interface.
    if (config->dwConfig != BE_CONFIG_MP3) return BE_ERR_INVALID_FORMAT;
    const BE_CONFIG_MP3_RECORD& c = config->format.mp3;
    MPEG_mode mode;
    switch (c.byMode) {
        case BE_MP3_MODE_STEREO:
            mode = STEREO;
            break;
        case BE_MP3_MODE_DUALCHANNEL:
            mode = DUAL_CHANNEL;
            break;
        case BE_MP3_MODE_MONO:
            mode = MONO;
            break;
        default:  // joint stereo is a LAME extension, not part of this interface
            return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    if (!Listed(kRates, c.dwSampleRate) || !Listed(kBitrates, uint32_t(c.wBitrate))) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    lame_global_flags* gfp = lame_init();
    if (!gfp) return BE_ERR_NO_MORE_HANDLES;
    const int channels = mode == MONO ? 1 : 2;
    lame_set_in_samplerate(gfp, int(c.dwSampleRate));
    lame_set_out_samplerate(gfp, int(c.dwSampleRate));
    lame_set_num_channels(gfp, channels);
    lame_set_mode(gfp, mode);
    lame_set_VBR(gfp, vbr_off);
    lame_set_brate(gfp, c.wBitrate);
    lame_set_extension(gfp, c.bPrivate != 0);
    lame_set_error_protection(gfp, c.bCRC != 0);
    lame_set_copyright(gfp, c.bCopyright != 0);
    lame_set_original(gfp, c.bOriginal != 0);
    // The plain interface writes bare frames: no tag frame, no ID3 tags.
    lame_set_bWriteVbrTag(gfp, 0);
    lame_set_write_id3tag_automatic(gfp, 0);
    if (lame_init_params(gfp) < 0 || lame_get_framesize(gfp) != int(kFrameSamples)) {
        lame_close(gfp);
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    auto* s = new (std::nothrow) Stream;
    if (!s) {
        lame_close(gfp);
        return BE_ERR_NO_MORE_HANDLES;
    }
    s->gfp = gfp;
    s->channels = uint32_t(channels);
    s->samplesPerChunk = kFrameSamples * s->channels;
    // LAME's own bound for one call (1.25 × samples per channel + 7200) also covers the flush.
    s->bufferSize = kFrameSamples + kFrameSamples / 4 + 7200;
    try {
        std::lock_guard lock(liveMutex);
        live.insert(s);
    } catch (...) {
        lame_close(gfp);
        delete s;
        return BE_ERR_NO_MORE_HANDLES;
    }
    *samplesPerChunk = s->samplesPerChunk;
    *mp3BufferSize = s->bufferSize;
    *stream = s;
    return BE_ERR_SUCCESSFUL;
}

// samples counts the 16-bit samples of all channels (interleaved, left first): at most one
// chunk, whole sample frames only. mp3 must hold the buffer size beInitStream reported.
VLK_EXPORT BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, int16_t* pcm, uint8_t* mp3,
                                uint32_t* mp3Bytes) noexcept {
    Stream* s = Live(stream);
    if (!s || s->flushed) return BE_ERR_INVALID_HANDLE;
    if (!mp3Bytes || !mp3 || (samples > 0 && !pcm)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (samples > s->samplesPerChunk || samples % s->channels != 0) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    *mp3Bytes = 0;
    const int frames = int(samples / s->channels);
    if (frames == 0) return BE_ERR_SUCCESSFUL;
    const int room = int(s->bufferSize);
    const int n = s->channels == 1 ? lame_encode_buffer(s->gfp, pcm, pcm, frames, mp3, room)
                                   : lame_encode_buffer_interleaved(s->gfp, pcm, frames, mp3, room);
    if (n == -1) return BE_ERR_BUFFER_TOO_SMALL;
    if (n < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    s->samples += uint64_t(frames);
    s->handed.Add(mp3, size_t(n));
    *mp3Bytes = uint32_t(n);
    return BE_ERR_SUCCESSFUL;
}

// Flushes the frames still inside the encoder; the stream takes no more samples afterwards.
VLK_EXPORT BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* mp3, uint32_t* mp3Bytes) noexcept {
    Stream* s = Live(stream);
    if (!s || s->flushed) return BE_ERR_INVALID_HANDLE;
    if (!mp3 || !mp3Bytes) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *mp3Bytes = 0;
    const int n = lame_encode_flush(s->gfp, mp3, int(s->bufferSize));
    if (n == -1) return BE_ERR_BUFFER_TOO_SMALL;
    if (n < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    s->flushed = true;
    s->handed.Add(mp3, size_t(n));
    *mp3Bytes = uint32_t(n);
    return BE_ERR_SUCCESSFUL;
}

namespace {

// The tag of a finished stream for its reserved frame. Every sample taken counts: the padding
// is what the last frame holds beyond them.
bool MakeTag(const Stream& s, std::vector<uint8_t>& frame) {
    const int64_t padding = int64_t(lame_get_frameNum(s.gfp)) * kFrameSamples -
                            lame_get_encoder_delay(s.gfp) - int64_t(s.samples);
    // MPEG-1 frames only: the decoder's start drop ends inside the first frame, no lead needed.
    return vlk::mp3info::FillLameTag(s.gfp, frame, s.handed, padding, {});
}

// Whether the reserved frame suits the stream: its version, rate and channel mode, silent.
bool Reserved(const Stream& s, const std::vector<uint8_t>& frame) {
    const auto h = vlk::mp3info::ParseHeader(frame.data());
    return h && h->rate == uint32_t(lame_get_out_samplerate(s.gfp)) &&
           (h->mode == 3) == (s.channels == 1) &&
           std::all_of(frame.begin() + 4, frame.end(), [](uint8_t b) { return b == 0; });
}

}  // namespace

VLK_EXPORT BE_ERR beWriteInfoTag(HBE_STREAM stream, const char* mp3FileName) noexcept {
    Stream* s = Live(stream);
    if (!s || !s->flushed) return BE_ERR_INVALID_HANDLE;
    if (!mp3FileName) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const int fd = ::open(mp3FileName, O_RDWR | O_CLOEXEC);
    if (fd < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    BE_ERR error = BE_ERR_INVALID_FORMAT;
    try {
        uint8_t head[4] = {};
        struct stat st {};
        const auto h =
            ::pread(fd, head, 4, 0) == 4 ? vlk::mp3info::ParseHeader(head) : std::nullopt;
        if (h && ::fstat(fd, &st) == 0 && uint64_t(st.st_size) >= h->Bytes() + s->handed.bytes) {
            std::vector<uint8_t> frame(h->Bytes());
            if (::pread(fd, frame.data(), frame.size(), 0) == ssize_t(frame.size()) &&
                Reserved(*s, frame) && MakeTag(*s, frame)) {
                error = ::pwrite(fd, frame.data(), frame.size(), 0) == ssize_t(frame.size())
                            ? BE_ERR_SUCCESSFUL
                            : BE_ERR_INVALID_FORMAT_PARAMETERS;
            }
        }
    } catch (...) {
        error = BE_ERR_NO_MORE_HANDLES;
    }
    if (::close(fd) != 0 && error == BE_ERR_SUCCESSFUL) error = BE_ERR_INVALID_FORMAT_PARAMETERS;
    return error;
}

VLK_EXPORT BE_ERR beCloseStream(HBE_STREAM stream) noexcept {
    auto* s = static_cast<Stream*>(stream);
    {
        std::lock_guard lock(liveMutex);
        if (!s || live.erase(s) == 0) return BE_ERR_INVALID_HANDLE;
    }
    lame_close(s->gfp);
    delete s;
    return BE_ERR_SUCCESSFUL;
}

// The plain interface's version record ends with the home page: callers of this interface
// allocate only that much, so nothing after zHomepage is written.
VLK_EXPORT void beVersion(PBE_VERSION version) noexcept {
    if (!version) return;
    constexpr size_t kPlainSize = offsetof(BE_VERSION, zHomepage) + BE_MAX_HOMEPAGE + 1;
    static_assert(kPlainSize == 137);
    std::memset(version, 0, kPlainSize);
    lame_version_t v{};
    get_lame_version_numerical(&v);
    version->byDLLMajorVersion = 1;
    version->byDLLMinorVersion = 0;
    version->byMajorVersion = uint8_t(v.major);
    version->byMinorVersion = uint8_t(v.minor);
    version->byDay = 13;
    version->byMonth = 12;
    version->wYear = 2026;
    std::strncpy(version->zHomepage, "https://lame.sourceforge.io/", BE_MAX_HOMEPAGE);
}
