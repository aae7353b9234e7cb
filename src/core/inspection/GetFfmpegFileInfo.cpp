// SPDX-License-Identifier: GPL-3.0-or-later
// Describes a file the FFmpegDec plug-in reads: codec, channels, width or bit rate, sample rate.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FFmpegDecInterface.h"
#include "base/PluginLibrary.h"
#include "inspection/InfoFile.h"
#include "inspection/InfoReaders.h"
#include "inspection/InfoText.h"

namespace vlk {
namespace {

struct CodecName {
    std::string_view ffmpeg;
    std::string_view shown;
};

// FFmpeg's codec names as a user knows the formats; others are shown as FFmpeg spells them.
constexpr CodecName kCodecNames[] = {
    {"flac", "FLAC"},
    {"alac", "ALAC"},
    {"aac", "AAC"},
    {"opus", "Opus"},
    {"vorbis", "Vorbis"},
    {"wavpack", "WavPack"},
    {"wmav1", "WMA v1"},
    {"wmav2", "WMA"},
    {"wmapro", "WMA Pro"},
    {"wmalossless", "WMA Lossless"},
    {"wmavoice", "WMA Voice"},
    {"mp1", "MP1"},
    {"mp2", "MP2"},
    {"mp3", "MP3"},
    {"ac3", "AC-3"},
    {"eac3", "E-AC-3"},
    {"dts", "DTS"},
    {"tta", "TTA"},
    {"ape", "Monkey's Audio"},
    {"adpcm_ima_wav", "IMA ADPCM"},
    {"adpcm_ima_qt", "IMA ADPCM"},
    {"adpcm_ms", "MS ADPCM"},
    {"adpcm_yamaha", "Yamaha ADPCM"},
    {"adpcm_g726", "G.726 ADPCM"},
    {"pcm_alaw", "A-law"},
    {"pcm_mulaw", "u-law"},
    {"gsm_ms", "GSM"},
    {"pcm_f32be", "Float"},
    {"pcm_f32le", "Float"},
    {"pcm_f64be", "Float"},
    {"pcm_f64le", "Float"},
};

std::string CodecShown(std::string_view codec) {
    for (const auto& name : kCodecNames) {
        if (name.ffmpeg == codec) return std::string(name.shown);
    }
    if (codec.substr(0, 4) == "pcm_") return "PCM";
    std::string upper(codec);
    for (char& c : upper) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return upper;
}

// What the row calls the format: the codec, named after its container where the container is
// what users know (AIFF, a WAV that is not plain PCM), with the codec's profile where it has one.
std::string FormatShown(const FFDEC_INFO& info) {
    const std::string_view container(info.container);
    const std::string_view codec(info.codec);
    if (container == "aiff") {
        // Big-endian integer PCM is plain AIFF; anything else needs the AIFF-C form.
        for (const char* pcm : {"pcm_s8", "pcm_s16be", "pcm_s24be", "pcm_s32be"}) {
            if (codec == pcm) return "AIFF";
        }
        return "AIFC " + CodecShown(codec);
    }
    if (container == "wav") return CodecShown(codec) + " Wave";
    std::string shown = CodecShown(codec);
    const std::string_view profile(info.profile);
    if (!profile.empty()) {
        // "HE-AAC" names the codec already; "LC" needs it in front.
        shown = profile.find(shown) != std::string_view::npos ? std::string(profile)
                                                              : shown + " " + std::string(profile);
    }
    return shown;
}

std::string DescribeFfmpegInfo(const FFDEC_INFO& info) {
    std::string text = FormatShown(info);
    if (info.channels == 1) {
        text += " Mono";
    } else if (info.channels == 2) {
        text += " Stereo";
    } else {
        text += InfoText(" %dCh", int(info.channels));
    }
    if (info.lossless && info.bitsPerRawSample > 0) {
        text += InfoText(" %dBit", int(info.bitsPerRawSample));
    } else if (!info.lossless && info.bitRate >= 1000) {
        text += InfoText(" %dKbps", int(info.bitRate / 1000));
    }
    return text + InfoText(" %dHz", int(info.sampleRate));
}

// Our own code for a plug-in that did not load, beside the plug-in's codes.
constexpr int32_t kPluginMissing = -100;

// The stop of the ScopedDescribeStop alive on this thread, if any: it is never seen by another.
thread_local FFDEC_STOP t_stop = nullptr;
thread_local void* t_stopOpaque = nullptr;
// What the last probe on this thread found out about the length of which file.
thread_local std::string t_probedPath;
thread_local int64_t t_probedDurationUs = -1;

int32_t Probe(const std::string& path, FFDEC_INFO& info) {
    t_probedPath.clear();
    const PluginLibrary lib("FFmpegDec");
    FFDEC_PROBE probe = nullptr;
    if (!lib.IsLoaded() || !lib.Resolve("ffdecProbe", probe)) return kPluginMissing;
    const int32_t result = probe(path.c_str(), &info, t_stop, t_stopOpaque);
    if (result == FFDEC_OK) {
        t_probedPath = path;
        t_probedDurationUs = info.durationUs;
    }
    return result;
}

}  // namespace

ScopedDescribeStop::ScopedDescribeStop(int32_t (*stop)(void*), void* opaque) {
    t_stop = stop;
    t_stopOpaque = opaque;
}

ScopedDescribeStop::~ScopedDescribeStop() {
    t_stop = nullptr;
    t_stopOpaque = nullptr;
}

std::string GetFfmpegFileInfo(const std::string& path) {
    {
        // The same answer as the other readers for what is not a readable file.
        const InfoFile file(path);
        if (!file.IsOpen()) return kInfoCannotOpen;
    }
    FFDEC_INFO info{};
    switch (Probe(path, info)) {
        case FFDEC_OK:
            return DescribeFfmpegInfo(info);
        case kPluginMissing:
            return "Decoder Plug-in Missing";
        case FFDEC_ERR_OPEN:
        case FFDEC_ERR_STOPPED:
            return kInfoCannotOpen;
        case FFDEC_ERR_NO_AUDIO:
            return "No Audio Stream In File";
        case FFDEC_ERR_CODEC:
            return "Unsupported Audio Codec";
        default:
            return "Not A Valid Audio File";
    }
}

int64_t LastFfmpegDurationMs(const std::string& path) {
    return t_probedPath == path && t_probedDurationUs >= 0 ? t_probedDurationUs / 1000 : -1;
}

std::optional<std::string> DescribeThroughFfmpeg(const std::string& path) {
    FFDEC_INFO info{};
    if (Probe(path, info) != FFDEC_OK) return std::nullopt;
    return DescribeFfmpegInfo(info);
}

}  // namespace vlk
