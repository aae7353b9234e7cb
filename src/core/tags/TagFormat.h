// SPDX-License-Identifier: GPL-3.0-or-later
// The tag families the tag module reads and writes; the target and source-kind tables name one
// per row.
#pragma once

namespace vlk::tags {

// The last seven are read only: they are sources, never targets. OggFlac is FLAC in an Ogg stream,
// whose comments sit in a packet as Vorbis and Opus keep theirs. Matroska (and WebM) tags are read
// by FFmpeg, through its plug-in.
enum class TagFormat {
    None,
    Mpeg,
    OggVorbis,
    Ape,
    Wav,
    Flac,
    Opus,
    Mp4,
    Aiff,
    WavPack,
    OggFlac,
    Matroska
};

}  // namespace vlk::tags
