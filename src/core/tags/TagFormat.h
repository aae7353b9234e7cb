// The tag families the tag module reads and writes; the target and source-kind tables name one
// per row.
#pragma once

namespace vlk::tags {

// The last five are read only: they are sources, never targets.
enum class TagFormat { None, Mpeg, OggVorbis, Ape, Wav, Flac, Opus, Mp4, Aiff, WavPack };

}  // namespace vlk::tags
