// SPDX-License-Identifier: GPL-3.0-or-later
// The source kinds: which files the list describes, with which reader, and how each is decoded.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engines/ConversionTask.h"
#include "inspection/SourceContent.h"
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
    std::array<Content, 2> contents;  // what such files hold; unused slots Content::Unknown
    InfoReader reader;
    SourceDecoding decoding;
    std::string_view decoder;        // engine id, for SourceDecoding::Decoder
    std::string_view listedOnlyWhy;  // for SourceDecoding::ListedOnly
    tags::TagFormat tagFormat;       // how its tags are read
};

extern const std::array<SourceKind, 29> kSourceKinds;

// The kind of a path by the extension of its file name (case-insensitive), or null. This decides
// which files a folder and the pickers offer; what is done with a file is SourceKindForFile's.
const SourceKind* SourceKindForPath(std::string_view path);

// The kind of a file's content, or null when no kind holds it.
const SourceKind* SourceKindForContent(Content content);

struct SourceChoice {
    const SourceKind* kind = nullptr;  // null: the file is not converted
    // The file's extension names another kind than its content, as ".mp3" on an MP4 download:
    // the extension, for the list to show.
    std::string misnamedAs;
    std::string why;                     // for a file that is not converted, the reason
    Content content = Content::Unknown;  // what its first bytes hold
};

// How a file is read and decoded: by what its first bytes hold, and by its name only when they
// hold no audio we know (a format without a signature, or a damaged start or a text file, which
// its decoder then reports). A file that neither holds nor is named like audio is not converted.
SourceChoice SourceKindForFile(const std::string& path);

}  // namespace vlk
