// SPDX-License-Identifier: GPL-3.0-or-later
// Lame_Enc.so: the BladeEnc-style encoder interface (plain and LAME configuration kinds) over
// libmp3lame, with beWriteVBRHeader completing the Xing/LAME header frame after the fact.
#include <fcntl.h>
#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "BladeEncInterface.h"
#include "LameInfoTag.h"

#define VLK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Stream {
    lame_global_flags* gfp = nullptr;
    int channels = 2;
    uint32_t samplesPerChunk = 0;  // the most beEncodeChunk takes, so the output always fits
    vlk::mp3info::Lead lead;       // silence before the source, for streams with a tag frame
    std::vector<uint8_t> held;     // its bytes, handed out with the first ones of the source
};

// Puts the lead's bytes in front of what the caller gets next.
size_t HandOutHeld(Stream& s, uint8_t* mp3) {
    const size_t n = s.held.size();
    if (n > 0) std::memcpy(mp3, s.held.data(), n);
    s.held.clear();
    return n;
}

// Every handle we gave out and have not closed: a foreign or stale handle is refused, not used.
// The Xing/LAME frame of the stream finished last waits here for beWriteVBRHeader, which gets
// only a file name.
struct Registry {
    std::mutex mutex;
    std::set<Stream*> live;
    bool finished = false;            // a stream was flushed since the last beWriteVBRHeader
    std::vector<uint8_t> pendingTag;  // its tag frame; empty when it was made without one
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool IsLive(Stream* stream) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return stream && r.live.count(stream) != 0;
}

// A flush can hand back up to 7200 bytes; a chunk up to 1.25 × samples per channel + 7200.
uint32_t BufferFor(uint32_t samplesPerChannel) {
    return samplesPerChannel + samplesPerChannel / 4 + 7200;
}

MPEG_mode LameMode(int32_t mode) {
    switch (mode) {
        case BE_MP3_MODE_MONO:
            return MONO;
        case BE_MP3_MODE_JSTEREO:
            return JOINT_STEREO;
        default:
            return STEREO;  // LAME has no dual-channel mode of its own
    }
}

// The named LAME presets of the configuration; the others tune the quality only or are the
// old bitrate labels that LAME no longer knows (they leave the explicit settings alone).
int LamePreset(int32_t preset) {
    switch (preset) {
        case LQP_R3MIX:
            return R3MIX;
        case LQP_STANDARD:
            return STANDARD;
        case LQP_FAST_STANDARD:
            return STANDARD_FAST;
        case LQP_EXTREME:
            return EXTREME;
        case LQP_FAST_EXTREME:
            return EXTREME_FAST;
        case LQP_INSANE:
            return INSANE;
        case LQP_MEDIUM:
            return MEDIUM;
        case LQP_FAST_MEDIUM:
            return MEDIUM_FAST;
        default:
            return 0;
    }
}

int PresetQuality(int32_t preset) {
    switch (preset) {
        case LQP_LOW_QUALITY:
            return 9;
        case LQP_HIGH_QUALITY:
            return 2;
        case LQP_VOICE_QUALITY:
            return 5;
        case LQP_VERYHIGH_QUALITY:
            return 0;
        default:
            return -1;
    }
}

vbr_mode LameVbrMethod(int32_t method) {
    switch (method) {
        case VBR_METHOD_OLD:
            return vbr_rh;
        case VBR_METHOD_ABR:
            return vbr_abr;
        default:
            return vbr_default;  // none, default, new and mtrh all mean LAME's own VBR
    }
}

bool ConfigurePlain(lame_global_flags* gfp, const BE_CONFIG_MP3_RECORD& c) {
    if (c.dwSampleRate != 32000 && c.dwSampleRate != 44100 && c.dwSampleRate != 48000) {
        return false;
    }
    lame_set_in_samplerate(gfp, int(c.dwSampleRate));
    lame_set_out_samplerate(gfp, int(c.dwSampleRate));
    lame_set_num_channels(gfp, c.byMode == BE_MP3_MODE_MONO ? 1 : 2);
    lame_set_mode(gfp, LameMode(c.byMode));
    lame_set_brate(gfp, c.wBitrate);
    lame_set_extension(gfp, c.bPrivate != 0);
    lame_set_error_protection(gfp, c.bCRC != 0);
    lame_set_copyright(gfp, c.bCopyright != 0);
    lame_set_original(gfp, c.bOriginal != 0);
    lame_set_bWriteVbrTag(gfp, 0);
    return true;
}

bool ConfigureLame(lame_global_flags* gfp, const BE_CONFIG_LHV1_RECORD& c) {
    if (c.dwStructVersion < 1 || c.dwSampleRate == 0) return false;
    lame_set_in_samplerate(gfp, int(c.dwSampleRate));
    if (c.dwReSampleRate != 0) lame_set_out_samplerate(gfp, int(c.dwReSampleRate));
    lame_set_num_channels(gfp, c.nMode == BE_MP3_MODE_MONO ? 1 : 2);
    lame_set_mode(gfp, LameMode(c.nMode));
    // The MPEG version follows from the output rate in LAME; dwMpegVersion is advisory.
    if (c.dwVbrAbr_bps > 0) {
        lame_set_VBR(gfp, vbr_abr);
        lame_set_VBR_mean_bitrate_kbps(gfp, int(c.dwVbrAbr_bps / 1000));
    } else if (c.bEnableVBR) {
        lame_set_VBR(gfp, LameVbrMethod(c.nVbrMethod));
        lame_set_VBR_q(gfp, c.nVBRQuality < 0 ? 0 : c.nVBRQuality > 9 ? 9 : c.nVBRQuality);
        if (c.dwBitrate > 0) {
            lame_set_VBR_min_bitrate_kbps(gfp, int(c.dwBitrate));
        }
        if (c.dwMaxBitrate > 0) lame_set_VBR_max_bitrate_kbps(gfp, int(c.dwMaxBitrate));
    } else {
        lame_set_VBR(gfp, vbr_off);
        if (c.dwBitrate > 0) lame_set_brate(gfp, int(c.dwBitrate));
    }
    lame_set_emphasis(gfp, int(c.dwEmphasis));
    lame_set_extension(gfp, c.bPrivate != 0);
    lame_set_error_protection(gfp, c.bCRC != 0);
    lame_set_copyright(gfp, c.bCopyright != 0);
    lame_set_original(gfp, c.bOriginal != 0);
    lame_set_bWriteVbrTag(gfp, c.bWriteVBRHeader != 0);
    lame_set_disable_reservoir(gfp, c.bNoRes != 0);
    lame_set_strict_ISO(gfp, c.bStrictIso != 0);
    // The quality counts only when its high byte holds the complement of its low byte, so that
    // a zero-filled record keeps LAME's default.
    const unsigned low = c.nQuality & 0xFFu, high = (c.nQuality >> 8) & 0xFFu;
    if (low == (~high & 0xFFu) && low <= 9) lame_set_quality(gfp, int(low));
    if (const int q = PresetQuality(c.nPreset); q >= 0) lame_set_quality(gfp, q);
    if (const int p = LamePreset(c.nPreset); p != 0) lame_set_preset(gfp, p);
    return true;
}

}  // namespace

VLK_EXPORT BE_ERR beInitStream(PBE_CONFIG config, uint32_t* samplesPerChunk,
                               uint32_t* mp3BufferSize, PHBE_STREAM stream) noexcept {
    if (!config || !samplesPerChunk || !mp3BufferSize || !stream) {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    try {
        lame_global_flags* gfp = lame_init();
        if (!gfp) return BE_ERR_NO_MORE_HANDLES;
        // We add no ID3 tags: the tag frame must stay the first bytes of the file.
        lame_set_write_id3tag_automatic(gfp, 0);
        bool ok = false;
        if (config->dwConfig == BE_CONFIG_MP3) {
            ok = ConfigurePlain(gfp, config->format.mp3);
        } else if (config->dwConfig == BE_CONFIG_LAME) {
            ok = ConfigureLame(gfp, config->format.LHV1);
        } else {
            lame_close(gfp);
            return BE_ERR_INVALID_FORMAT;
        }
        if (!ok || lame_init_params(gfp) < 0) {
            lame_close(gfp);
            return BE_ERR_INVALID_FORMAT_PARAMETERS;
        }
        const int channels = lame_get_num_channels(gfp);
        const auto frame = uint32_t(lame_get_framesize(gfp));
        auto* s = new Stream{gfp, channels, frame * uint32_t(channels)};
        // Only the tag frame tells the decoder to drop the lead again.
        if (lame_get_bWriteVbrTag(gfp) != 0) {
            s->lead = vlk::mp3info::LeadFor(gfp);
            s->held.resize(BufferFor(s->lead.input));
            const int n =
                vlk::mp3info::EncodeLead(gfp, s->lead, s->held.data(), int(s->held.size()));
            if (n < 0) {
                lame_close(gfp);
                delete s;
                return BE_ERR_INVALID_FORMAT_PARAMETERS;
            }
            s->held.resize(size_t(n));
        }
        *samplesPerChunk = s->samplesPerChunk;
        *mp3BufferSize = BufferFor(frame) + uint32_t(s->held.size());
        {
            Registry& r = TheRegistry();
            std::lock_guard lock(r.mutex);
            r.live.insert(s);
        }
        *stream = s;
        return BE_ERR_SUCCESSFUL;
    } catch (...) {
        return BE_ERR_NO_MORE_HANDLES;
    }
}

VLK_EXPORT BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, int16_t* pcm, uint8_t* mp3,
                                uint32_t* mp3Bytes) noexcept {
    auto* s = static_cast<Stream*>(stream);
    if (!IsLive(s)) return BE_ERR_INVALID_HANDLE;
    if (!mp3Bytes || !mp3 || (samples > 0 && !pcm)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // The caller's buffer is only as large as beInitStream said; more input could overrun it.
    if (samples > s->samplesPerChunk) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *mp3Bytes = 0;
    const int perChannel = int(samples / uint32_t(s->channels));
    if (perChannel == 0) return BE_ERR_SUCCESSFUL;
    const size_t held = HandOutHeld(*s, mp3);
    const int room = int(BufferFor(uint32_t(perChannel)));
    uint8_t* const at = mp3 + held;
    const int n = s->channels == 1
                      ? lame_encode_buffer(s->gfp, pcm, pcm, perChannel, at, room)
                      : lame_encode_buffer_interleaved(s->gfp, pcm, perChannel, at, room);
    if (n == -1) return BE_ERR_BUFFER_TOO_SMALL;
    if (n < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *mp3Bytes = uint32_t(held + size_t(n));
    return BE_ERR_SUCCESSFUL;
}

VLK_EXPORT BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* mp3, uint32_t* mp3Bytes) noexcept {
    auto* s = static_cast<Stream*>(stream);
    if (!IsLive(s)) return BE_ERR_INVALID_HANDLE;
    if (!mp3 || !mp3Bytes) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    *mp3Bytes = 0;
    const size_t held = HandOutHeld(*s, mp3);
    const int n = lame_encode_flush(s->gfp, mp3 + held, 7200);
    if (n < 0) return n == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
    *mp3Bytes = uint32_t(held + size_t(n));
    try {
        std::vector<uint8_t> tag;
        const size_t size = lame_get_lametag_frame(s->gfp, nullptr, 0);
        if (size > 0) {
            tag.resize(size);
            if (lame_get_lametag_frame(s->gfp, tag.data(), tag.size()) != size) tag.clear();
            // Without the lead in its delay the tag would keep the silence in front.
            if (!tag.empty() && s->lead.output > 0 &&
                !vlk::mp3info::AddToDelay(tag.data(), tag.size(), s->lead.output)) {
                return BE_ERR_INVALID_FORMAT;
            }
        }
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        r.pendingTag = std::move(tag);
        r.finished = true;
    } catch (...) {
        return BE_ERR_NO_MORE_HANDLES;
    }
    return BE_ERR_SUCCESSFUL;
}

VLK_EXPORT BE_ERR beCloseStream(HBE_STREAM stream) noexcept {
    auto* s = static_cast<Stream*>(stream);
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        if (!s || r.live.erase(s) == 0) return BE_ERR_INVALID_HANDLE;
    }
    lame_close(s->gfp);
    delete s;
    return BE_ERR_SUCCESSFUL;
}

VLK_EXPORT void beVersion(PBE_VERSION version) noexcept {
    if (!version) return;
    std::memset(version, 0, sizeof *version);
    lame_version_t v{};
    get_lame_version_numerical(&v);
    version->byDLLMajorVersion = 1;
    version->byDLLMinorVersion = 32;
    version->byMajorVersion = uint8_t(v.major);
    version->byMinorVersion = uint8_t(v.minor);
    version->byAlphaLevel = uint8_t(v.alpha);
    version->byBetaLevel = uint8_t(v.beta);
    version->byDay = 1;
    version->byMonth = 1;
    version->wYear = 2026;
    std::strncpy(version->zHomepage, "https://lame.sourceforge.io/", BE_MAX_HOMEPAGE);
}

// Whether the placeholder frame at the file's start and the finished header frame are the same
// frame: sync, version, layer and CRC flag, sample rate and padding, and channel mode. The mode
// extension is not compared: in joint stereo LAME sets it in the finished frame from how the
// stream was coded, so it differs from the placeholder's in most files.
static bool SameFrameShape(const uint8_t* placeholder, const uint8_t* finished) {
    return placeholder[0] == finished[0] && placeholder[1] == finished[1] &&
           (placeholder[2] & 0x0E) == (finished[2] & 0x0E) &&
           (placeholder[3] & 0xC0) == (finished[3] & 0xC0);
}

// The file must begin with the placeholder frame LAME emitted; its bytes are replaced by the
// finished frame of the same size. Refuses when no stream was finished or the file does not
// match the stream.
VLK_EXPORT BE_ERR beWriteVBRHeader(const char* mp3FileName) noexcept {
    if (!mp3FileName) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    std::vector<uint8_t> tag;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        if (!r.finished) return BE_ERR_INVALID_HANDLE;
        r.finished = false;
        tag.swap(r.pendingTag);
    }
    // A stream made without the header frame leaves nothing to complete.
    if (tag.empty()) return BE_ERR_SUCCESSFUL;
    if (tag.size() < 4) return BE_ERR_INVALID_FORMAT;
    const int fd = ::open(mp3FileName, O_RDWR | O_CLOEXEC);
    if (fd < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    uint8_t head[4] = {};
    BE_ERR error = BE_ERR_SUCCESSFUL;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || uint64_t(st.st_size) < tag.size() ||
        ::pread(fd, head, 4, 0) != 4 || !SameFrameShape(head, tag.data())) {
        // Not the stream we finished: its first frame header differs.
        error = BE_ERR_INVALID_FORMAT;
    } else if (::pwrite(fd, tag.data(), tag.size(), 0) != ssize_t(tag.size())) {
        error = BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    if (::close(fd) != 0 && error == BE_ERR_SUCCESSFUL) error = BE_ERR_INVALID_FORMAT_PARAMETERS;
    return error;
}
