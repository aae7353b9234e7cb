// The source kind table.
#include "pipeline/SourceKinds.h"

#include "base/Paths.h"
#include "inspection/InfoReaders.h"

namespace vlk {

const std::array<SourceKind, 6> kSourceKinds{{
    {"WAV", {".wav", ""}, GetWavFileInfo, SourceDecoding::PcmStep, {}, {}},
    {"MPEG audio", {".mp3", ""}, GetMpegFileInfo, SourceDecoding::Decoder, engine_ids::kDecMp3, {}},
    // Layer II files get the MPEG reader's description, but the MP3 decoder step is only ever
    // planned for .mp3 names.
    {"MPEG layer II",
     {".mp2", ""},
     GetMpegFileInfo,
     SourceDecoding::ListedOnly,
     {},
     "MP2 sources are listed, not converted"},
    {"Ogg Vorbis",
     {".ogg", ""},
     GetOggVorbisFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecOggVorbis,
     {}},
    {"Monkey's Audio",
     {".ape", ""},
     GetApeFileInfo,
     SourceDecoding::Decoder,
     engine_ids::kDecApeMonkey,
     {}},
    {"TwinVQ",
     {".vqf", ""},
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
