// SPDX-License-Identifier: GPL-3.0-or-later
// Shared test helpers.
#include "support/TestSupport.h"

#include <unistd.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "engines/WavHeader.h"

namespace vlk::test {

namespace {
// No test reads or writes the settings of the user who runs it: the configuration folder of
// every test process, and of the programs it starts, is one of the build tree's.
[[maybe_unused]] const bool kConfigIsolated = [] {
    // Runs once during static initialisation, before any test body; overwrite flag 1 replaces any
    // value the user's shell set, and processes started through popen inherit it.
    return ::setenv("XDG_CONFIG_HOME", VLK_BINARY_DIR "/test-config", 1) == 0;
}();
}  // namespace

ScratchDir::ScratchDir() {
    std::random_device rd;
    for (;;) {
        // Names the folder from the process id and a random number so parallel test processes do
        // not collide.
        path_ = std::filesystem::temp_directory_path() /
                ("vlk-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        // create_directory returns false when the name already exists, so the loop tries another
        // random name; other failures throw.
        if (std::filesystem::create_directory(path_)) break;
    }
}

ScratchDir::~ScratchDir() {
    // The error_code overloads keep the destructor from throwing if the folder is already gone or
    // partly unreadable.
    std::error_code ec;
    // Tests may remove permissions; give them back so the folder can go.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec)) {
        // Adds owner read, write and execute to each entry so remove_all can open and empty
        // folders a test locked.
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Truncates any existing file; a failed open writes nothing and reports nothing.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void AppendBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file reads as an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        if (output) output->append(buffer.data(), n);
    }
    const int status = ::pclose(pipe);
    // A failed popen or a command ended by a signal gives -1; otherwise the shell's exit code, so
    // "exit 3" returns 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveTool(const std::string& name) {
    return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

std::vector<uint8_t> FfmpegRaw(const std::string& path, const std::string& format) {
    std::string out;
    // The exit status is ignored, so a failed decode yields whatever ffmpeg printed, possibly
    // nothing.
    RunCommand("ffmpeg -v error -i " + ShellQuote(path) + " -f " + format + " -", &out);
    return {out.begin(), out.end()};
}

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quote, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::vector<uint8_t> MakeWav(uint16_t channels, uint32_t rate, uint16_t bits,
                             const std::vector<uint8_t>& pcm) {
    const auto header = EncodeWavHeader(MakeWavHeader(channels, rate, bits, pcm.size()));
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

std::vector<uint8_t> Id3v2Tag(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> tag{'I', 'D', '3', 4, 0, 0};
    // Syncsafe size, seven bits per byte, high first: a 200-byte body gives 0, 0, 1, 72.
    for (int shift : {21, 14, 7, 0}) tag.push_back(uint8_t((body.size() >> shift) & 0x7F));
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

void WriteSettingsFile(const std::string& path, ConverterSettings s) {
    // Works on its own copy of s; the check value is set before encoding so the written image
    // carries it.
    s.checkValue = ComputeSettingsCheckValue(s);
    const auto image = EncodeSettings(s);
    WriteBytes(path, {image.begin(), image.end()});
}

std::string BinaryDir() {
    return VLK_BINARY_DIR;
}
std::string DataDir() {
    return std::string(VLK_SOURCE_DIR) + "/tests/data";
}

}  // namespace vlk::test
