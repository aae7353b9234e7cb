// The source kind table.
#include "pipeline/SourceKinds.h"

#include "base/Paths.h"
#include "inspection/InfoReaders.h"

namespace vlk {

const std::array<SourceKind, 5> kSourceKinds{{
    {"WAV", {".wav"}, GetWavFileInfo, SourceDecoding::PcmStep, {}, {}},
    // libmad decodes all three layers, so .mp2 and .mp1 files convert like .mp3.
    {"MPEG audio",
     {".mp3", ".mp2", ".mp1"},
     GetMpegFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecMp3,
     {}},
    // .oga is the freedesktop sound theme's name for Ogg audio.
    {"Ogg Vorbis",
     {".ogg", ".oga"},
     GetOggVorbisFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecOggVorbis,
     {}},
    {"Monkey's Audio",
     {".ape"},
     GetApeFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecApeMonkey,
     {}},
    {"TwinVQ",
     {".vqf"},
     GetTwinVqFileInfo,
     SourceDecoding::ListedOnly,
     {},
     "there is no TwinVQ decoder"},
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
