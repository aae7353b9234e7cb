// SPDX-License-Identifier: GPL-3.0-or-later
// The format info readers: each describes one audio file in one line for the file list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vlk {

// Each takes the file's path and returns the description, or an error text in its place
// ("File Doesnot Exist Or In Use" when the file cannot be opened). They never throw.
std::string GetWavFileInfo(const std::string& path);
std::string GetTwinVqFileInfo(const std::string& path);
std::string GetMpegFileInfo(const std::string& path);
std::string GetOggVorbisFileInfo(const std::string& path);
std::string GetApeFileInfo(const std::string& path);
// Every format the FFmpegDec plug-in reads; without the plug-in, a text saying it is missing.
std::string GetFfmpegFileInfo(const std::string& path);
// The FFmpeg description of a file the plug-in reads; nothing for any other file.
std::optional<std::string> DescribeThroughFfmpeg(const std::string& path);
// The duration in milliseconds that the last FFmpeg description on this thread found, if it was
// of path and the plug-in knew one; -1 otherwise. Rows take it from there instead of opening the
// file a second time.
int64_t LastFfmpegDurationMs(const std::string& path);
// An Ogg Vorbis file's duration in milliseconds from its rate and its last granule position,
// -1 when the file does not say.
int64_t OggVorbisDurationMs(const std::string& path);

// While one lives, a slow description on this thread (FFmpeg opening a damaged or hostile file
// may take many seconds) asks stop(opaque) now and then and gives up when it answers nonzero:
// the file is then described as one that cannot be read. One per thread at a time.
class ScopedDescribeStop {
  public:
    ScopedDescribeStop(int32_t (*stop)(void*), void* opaque);
    ~ScopedDescribeStop();
    ScopedDescribeStop(const ScopedDescribeStop&) = delete;
    ScopedDescribeStop& operator=(const ScopedDescribeStop&) = delete;
};

}  // namespace vlk
