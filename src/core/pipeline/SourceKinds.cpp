// The source kind table.
#include "pipeline/SourceKinds.h"

#include "base/Paths.h"
#include "inspection/InfoReaders.h"

namespace vlk {

const std::array<SourceKind, 12> kSourceKinds{{
    {"WAV", {".wav"}, GetWavFileInfo, SourceDecoding::PcmStep, {}, {}, tags::TagFormat::Wav},
    // libmad decodes all three layers, so .mp2 and .mp1 files convert like .mp3.
    {"MPEG audio",
     {".mp3", ".mp2", ".mp1"},
     GetMpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecMp3,
     {},
     tags::TagFormat::Mpeg},
    // .oga is the freedesktop sound theme's name for Ogg audio.
    {"Ogg Vorbis",
     {".ogg", ".oga"},
     GetOggVorbisFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecOggVorbis,
     {},
     tags::TagFormat::OggVorbis},
    {"Monkey's Audio",
     {".ape"},
     GetApeFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecApeMonkey,
     {},
     tags::TagFormat::Ape},
    {"TwinVQ",
     {".vqf"},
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
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::Flac},
    {"Opus",
     {".opus"},
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::Opus},
    {"MPEG-4 audio",
     {".m4a", ".m4b", ".aac"},
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::Mp4},
    {"AIFF",
     {".aif", ".aiff", ".aifc"},
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::Aiff},
    {"WavPack",
     {".wv"},
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::WavPack},
    {"WMA",
     {".wma"},
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::None},
    {"WebM/Matroska audio",
     {".webm", ".mka"},
     GetFfmpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecFfmpeg,
     {},
     tags::TagFormat::None},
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

}  // namespace vlk
