// SPDX-License-Identifier: GPL-3.0-or-later
// Carrying a source's tags and pictures into a converted output: one neutral record, read from
// MP3/MP2, Ogg Vorbis, Monkey's Audio and WAV files (and FLAC, Opus, MP4, AIFF and WavPack
// sources) and written in each output's own tag format.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/OutputFiles.h"
#include "tags/TagFormat.h"
#include "tags/TagLimits.h"

namespace vlk::tags {

struct TagPicture {
    int type = 3;  // the ID3v2/FLAC picture type; 3 is the front cover
    std::string mime;
    std::string description;
    std::vector<uint8_t> data;
};

// Text values are UTF-8. A field the source holds several times keeps its values joined by
// "; ", because most of the formats written here hold one value per field.
struct TagRecord {
    std::string title, artist, album, albumArtist, date, genre, comment, composer, lyrics;
    unsigned track = 0, trackTotal = 0, disc = 0, discTotal = 0;  // 0: absent
    // Upper-case Vorbis-style keys: REPLAYGAIN_TRACK_GAIN, R128_TRACK_GAIN, MUSICBRAINZ_ALBUMID,
    // ...
    std::vector<std::pair<std::string, std::string>> replayGain;
    std::vector<std::pair<std::string, std::string>> musicBrainz;
    std::vector<TagPicture> pictures;

    bool Empty() const;
};

// Each returns an empty string on success and a short English warning otherwise; none throws.
// Sources are only ever opened read-only, and a path that is not a regular file (a FIFO put in
// a source's place) is refused at once instead of blocking. Outputs are opened without
// following a link.
std::string ReadTags(const std::string& path, TagFormat format, TagRecord& record,
                     const TagLimits& limits = TagLimits::Default());
std::string WriteTags(const std::string& path, TagFormat format, const TagRecord& record,
                      const TagLimits& limits = TagLimits::Default());

struct TagCopyJob {
    std::string source;
    TagFormat sourceFormat = TagFormat::None;
    std::string output;  // may be a temporary file without an extension
    TagFormat outputFormat = TagFormat::None;
    FileId outputIdentity;  // the output as it was created; zero checks nothing
    // Our own reader of the output's format: the output must read the same after its tags
    // were written as before.
    std::string (*describe)(const std::string& path) = nullptr;
    const TagLimits* limits = &TagLimits::Default();
    FileId sourceIdentity;   // the source as its conversion started; zero checks nothing
    bool copySource = true;  // false: the output gets only the gain fields
    // Gain fields measured on the output's audio (upper-case keys, as TagRecord keeps them):
    // they replace whatever gain fields the source had.
    std::vector<std::pair<std::string, std::string>> gains;
};

struct TagCopyResult {
    std::string warning;        // a tag that could not be carried over; the audio is still good
    bool outputBroken = false;  // the output no longer reads back: it must not be kept
};

// Copies the tags of the source into the output. ReplayGain values travel only from a
// lossless source to a lossless output, where the audio level is the same. A source without
// tags leaves the output untouched.
TagCopyResult CopyTags(const TagCopyJob& job);

// Replaces the gain fields of job.output (a converted output, in place, opened as job.output
// with job.outputIdentity) by job.gains, keeping its other tags; read back as CopyTags does.
TagCopyResult RewriteGains(const TagCopyJob& job);

}  // namespace vlk::tags
