// Carrying a source's tags and pictures into a converted output: one neutral record, read from
// MP3/MP2, Ogg Vorbis, Monkey's Audio and WAV files (and FLAC, Opus, MP4, AIFF and WavPack
// sources) and written in each output's own tag format.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
    // Upper-case Vorbis-style keys: REPLAYGAIN_TRACK_GAIN, MUSICBRAINZ_ALBUMID, ...
    std::vector<std::pair<std::string, std::string>> replayGain;
    std::vector<std::pair<std::string, std::string>> musicBrainz;
    std::vector<TagPicture> pictures;

    bool Empty() const;
};

// The tag families this module knows, chosen by a file name's extension. The last five are
// read only: they are sources, never targets.
enum class TagFormat { None, Mpeg, OggVorbis, Ape, Wav, Flac, Opus, Mp4, Aiff, WavPack };
TagFormat TagFormatForPath(const std::string& path);

// Each returns an empty string on success and a short English warning otherwise; none throws.
std::string ReadTags(const std::string& path, TagFormat format, TagRecord& record);
std::string WriteTags(const std::string& path, TagFormat format, const TagRecord& record);

// Copies the tags of source into output, whose format is named by outputName (output itself
// may be a temporary file without an extension). ReplayGain values travel only from a
// lossless source to a lossless output, where the audio level is the same. A source without
// tags leaves the output untouched.
std::string CopyTags(const std::string& source, const std::string& output,
                     const std::string& outputName);

}  // namespace vlk::tags
