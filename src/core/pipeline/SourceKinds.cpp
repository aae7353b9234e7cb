// SPDX-License-Identifier: GPL-3.0-or-later
// The source kind table, and choosing a file's kind by its content first and its name second.
#include "pipeline/SourceKinds.h"

#include "base/Paths.h"
#include "inspection/InfoReaders.h"

namespace vlk {
namespace {

constexpr std::array<Content, 2> Holds(Content a, Content b = Content::Unknown) {
    return {a, b};
}

// A kind the FFmpegDec plug-in reads, whose tags are not copied.
constexpr SourceKind ThroughFfmpeg(std::string_view name,
                                   std::array<std::string_view, 3> extensions,
                                   std::array<Content, 2> contents) {
    return {name,
            extensions,
            contents,
            GetFfmpegFileInfo,
            SourceDecoding::Decoder,
            engine_ids::kDecFfmpeg,
            {},
            tags::TagFormat::None};
}

}  // namespace

const std::array<SourceKind, 29> kSourceKinds{{
    {"WAV",
     {".wav"},
     Holds(Content::Wave),
     GetWavFileInfo,
     SourceDecoding::PcmStep,
     {},
     {},
     tags::TagFormat::Wav},
    // libmad decodes all three layers, so .mp2 and .mp1 files convert like .mp3.
    {"MPEG audio",
     {".mp3", ".mp2", ".mp1"},
     Holds(Content::Mpeg),
     GetMpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecMp3,
     {},
     tags::TagFormat::Mpeg},
    // .oga is the freedesktop sound theme's name for Ogg audio.
    {"Ogg Vorbis",
     {".ogg", ".oga"},
     Holds(Content::OggVorbis),
     GetOggVorbisFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecOggVorbis,
     {},
     tags::TagFormat::OggVorbis},
    {"Monkey's Audio",
     {".ape"},
     Holds(Content::Ape),
     GetApeFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecApeMonkey,
     {},
     tags::TagFormat::Ape},
    {"TwinVQ",
     {".vqf"},
     Holds(Content::TwinVq),
     GetTwinVqFileInfo,
     SourceDecoding::ListedOnly,
     {},
     "there is no TwinVQ decoder",
     tags::TagFormat::None},
    // Everything below is read by the FFmpegDec plug-in. The native kinds above come first, so
    // their files keep their own readers. .mp4 is left out: most such files are videos, and a
    // folder dropped on the list would pull them all in.
    {"FLAC",
     {".flac"},
     Holds(Content::Flac),
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::Flac},
    {"Opus",
     {".opus"},
     Holds(Content::OggOpus),
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::Opus},
    {"MPEG-4 audio",
     {".m4a", ".m4b"},
     Holds(Content::Mp4),
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::Mp4},
    ThroughFfmpeg("AAC", {".aac"}, Holds(Content::Adts)),
    {"AIFF",
     {".aif", ".aiff", ".aifc"},
     Holds(Content::Aiff),
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::Aiff},
    {"WavPack",
     {".wv"},
     Holds(Content::WavPack),
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::WavPack},
    // FLAC in Ogg is named .ogg or .oga, which the Vorbis row claims; its comments are a packet.
    {"Ogg FLAC",
     {},
     Holds(Content::OggFlac),
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::OggFlac},
    ThroughFfmpeg("WMA", {".wma"}, Holds(Content::Asf)),
    {"WebM/Matroska audio",
     {".webm", ".mka"},
     Holds(Content::Matroska),
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::Matroska},
    // A big-endian WAV is still named .wav; the WAV row above claims the name first.
    ThroughFfmpeg("WAV (big-endian)", {".wav"}, Holds(Content::WaveBigEndian)),
    ThroughFfmpeg("Wave64", {".w64"}, Holds(Content::Wave64)),
    ThroughFfmpeg("Speex", {".spx"}, Holds(Content::OggSpeex)),
    ThroughFfmpeg("Sun audio", {".au", ".snd"}, Holds(Content::SunAu)),
    ThroughFfmpeg("Core Audio", {".caf"}, Holds(Content::Caf)),
    ThroughFfmpeg("Creative Voice", {".voc"}, Holds(Content::Voc)),
    ThroughFfmpeg("AMR", {".amr"}, Holds(Content::Amr)),
    ThroughFfmpeg("AC-3", {".ac3"}, Holds(Content::Ac3)),
    ThroughFfmpeg("TTA", {".tta"}, Holds(Content::Tta)),
    ThroughFfmpeg("Musepack", {".mpc"}, Holds(Content::Musepack)),
    ThroughFfmpeg("DSD", {".dsf", ".dff"}, Holds(Content::Dsd)),
    ThroughFfmpeg("Tracker module", {".it", ".xm", ".s3m"}, Holds(Content::Module)),
    ThroughFfmpeg("ProTracker module", {".mod"}, Holds(Content::Module)),
    // Raw GSM and G.722 carry no signature: they are known by their names alone.
    ThroughFfmpeg("GSM", {".gsm"}, {}),
    ThroughFfmpeg("G.722", {".g722"}, {}),
}};

const SourceKind* SourceKindForPath(std::string_view path) {
    const std::string extension = SplitPath(path).extension;
    if (extension.empty()) return nullptr;
    for (const auto& kind : kSourceKinds) {
        for (const auto ext : kind.extensions) {
            if (!ext.empty() && ext == extension) return &kind;
        }
    }
    return nullptr;
}

const SourceKind* SourceKindForContent(Content content) {
    if (content == Content::Unknown) return nullptr;
    for (const auto& kind : kSourceKinds) {
        for (const Content c : kind.contents) {
            if (c == content) return &kind;
        }
    }
    return nullptr;
}

SourceChoice SourceKindForFile(const std::string& path) {
    const SourceKind* named = SourceKindForPath(path);
    const Content content = SniffFile(path);
    SourceChoice choice;
    choice.content = content;
    if (const SourceKind* held = SourceKindForContent(content)) {
        choice.kind = held;
        const std::string extension = SplitPath(path).extension;
        // .ogg and .oga name the container, whichever codec it carries.
        const bool ogg = content == Content::OggVorbis || content == Content::OggOpus ||
                         content == Content::OggFlac || content == Content::OggSpeex;
        bool agrees = extension.empty() || (ogg && (extension == ".ogg" || extension == ".oga"));
        for (const auto ext : held->extensions) agrees = agrees || ext == extension;
        // Another kind of the same content named it (".mod" beside ".it").
        if (named) {
            for (const Content c : named->contents) agrees = agrees || c == content;
        }
        // A name no kind claims (".bin", ".dat") is no claim about the content.
        if (!agrees && named) choice.misnamedAs = extension;
        return choice;
    }
    // Nothing we know, or not audio at all: a format without a signature, a damaged start, a
    // text file named .wav. The name decides, so that the decoder reports what it finds there.
    // A raw format has no signature to refuse other bytes with: its decoder would turn a text or
    // an image into noise.
    const bool raw = named && named->contents[0] == Content::Unknown;
    const bool notAudio = content != Content::Unknown && !IsAudio(content);
    choice.kind = raw && notAudio ? nullptr : named;
    if (!choice.kind) choice.why = "not this format: " + std::string(NotAudioText(content));
    return choice;
}

}  // namespace vlk
