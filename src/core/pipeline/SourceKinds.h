// The source kinds: which files the list describes, with which reader, and how each is decoded.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engines/ConversionTask.h"
#include "tags/TagFormat.h"

namespace vlk {

using InfoReader = std::string (*)(const std::string& path);

enum class SourceDecoding {
    PcmStep,     // a WAV: the PCM step reads it as it is
    Decoder,     // a decoder engine writes the intermediate WAV first
    ListedOnly,  // described in the list, never converted
};

struct SourceKind {
    std::string_view name;
    std::array<std::string_view, 3> extensions;  // lower-case, with the dot; unused slots empty
    InfoReader reader;
    SourceDecoding decoding;
    std::string_view decoder;        // engine id, for SourceDecoding::Decoder
    std::string_view listedOnlyWhy;  // for SourceDecoding::ListedOnly
    tags::TagFormat tagFormat;       // how its tags are read
};

extern const std::array<SourceKind, 12> kSourceKinds;

// The kind of a path by the extension of its file name (case-insensitive), or null.
const SourceKind* SourceKindForPath(std::string_view path);

}  // namespace vlk
