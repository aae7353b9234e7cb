// SPDX-License-Identifier: GPL-3.0-or-later
// What a file holds, told from its first bytes: the signature of each audio container and codec
// the program reads, and of the few other kinds of file people drop on the list by mistake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vlk {

enum class Content {
    Unknown,  // no signature we know: the file's name decides
    // Audio.
    Wave,           // RIFF, RF64 or BW64 WAVE
    WaveBigEndian,  // RIFX WAVE
    Wave64,
    Mpeg,  // a chain of MPEG audio frames (layer I, II or III), after any ID3v2 tag
    Adts,  // raw AAC in ADTS frames
    OggVorbis,
    OggOpus,
    OggFlac,
    OggSpeex,
    OggOther,  // an Ogg stream of another codec (Theora video, say)
    Ape,
    Flac,
    Mp4,  // an ISO media file ("ftyp")
    Aiff,
    WavPack,
    Matroska,
    Asf,
    TwinVq,
    SunAu,
    Caf,
    Voc,
    Amr,
    Ac3,
    Tta,
    Musepack,
    Dsd,
    Module,  // a tracker module (Impulse Tracker, FastTracker 2, Scream Tracker 3, ProTracker)
    // Not audio.
    Empty,
    Text,
    Image,
    Document,  // PDF, ZIP and other archives
};

// Bytes read from the start of a file, and again after an ID3v2 tag: enough for a few MPEG frames.
inline constexpr size_t kSniffBytes = 8192;

// What the bytes hold. head is the file's first bytes (empty for an empty file); audio the bytes
// that follow its ID3v2 tag (the same as head when it has none). audioIsWhole says that audio runs
// to the end of the file, so that a short chain of frames that ends with it still counts.
Content SniffContent(std::span<const uint8_t> head, std::span<const uint8_t> audio,
                     bool audioIsWhole);

// Reads the first bytes of the file at path (a regular file only) and sniffs them; Unknown for a
// file that cannot be opened or read.
Content SniffFile(const std::string& path);

bool IsAudio(Content content);
// A few words for a file that is not audio ("empty file", "text", "image").
std::string_view NotAudioText(Content content);

}  // namespace vlk
