// SPDX-License-Identifier: GPL-3.0-or-later
// Shared test helpers: scratch folders, byte files, running commands, tool paths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/ConverterSettings.h"

namespace vlk::test {

// A fresh folder under the system temp folder, removed with everything in it at destruction.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void AppendBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// Runs a shell command; returns its exit status and fills output with its standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);
bool HaveTool(const std::string& name);
// ffmpeg's decode of a file to raw PCM in the given format ("u8", "s16le", "s24le").
std::vector<uint8_t> FfmpegRaw(const std::string& path, const std::string& format);
std::string ShellQuote(const std::string& text);

// A canonical 44-byte-header PCM WAV image holding the given bytes.
std::vector<uint8_t> MakeWav(uint16_t channels, uint32_t rate, uint16_t bits,
                             const std::vector<uint8_t>& pcm);

// An ID3v2.4 tag around the given body.
std::vector<uint8_t> Id3v2Tag(const std::vector<uint8_t>& body);

// Writes s to path as a settings file the program accepts (its check value filled in).
void WriteSettingsFile(const std::string& path, ConverterSettings s);

std::string BinaryDir();
// tests/data in the source tree: reference files made by other encoders.
std::string DataDir();

}  // namespace vlk::test
