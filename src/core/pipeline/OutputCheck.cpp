// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding a finished output and comparing it with the audio it was made from.
#include "pipeline/OutputCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/OutputFiles.h"
#include "engines/WavHeader.h"

namespace vlk {
namespace {

// The audio of a PCM WAV, read block by block from its first sample.
class PcmReader {
  public:
    explicit PcmReader(const std::string& path)
        : file_(File::Adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC))) {
        if (file_) audio_ = ReadAnyPcmWavAudio(file_);
        if (audio_ && audio_->blockAlign == 0) audio_.reset();
        if (audio_) left_ = audio_->dataLength - audio_->dataLength % audio_->blockAlign;
    }
    const std::optional<WavAudio>& Audio() const { return audio_; }
    uint64_t Frames() const { return audio_ ? audio_->dataLength / audio_->blockAlign : 0; }
    // Up to size bytes of whole frames; 0 at the end (or on a read error, which ends it too).
    size_t Read(uint8_t* out, size_t size) {
        size = size_t(std::min<uint64_t>(size - size % audio_->blockAlign, left_));
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(file_.Descriptor(), out + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        left_ -= got;
        return got - got % audio_->blockAlign;
    }

  private:
    File file_;
    std::optional<WavAudio> audio_;
    uint64_t left_ = 0;
};

// The largest sample magnitude of integer PCM, as a fraction of full scale; -1 for float
// samples, which are not measured.
double Peak(PcmReader& reader) {
    const WavAudio& a = *reader.Audio();
    if (a.sampleFormat != riff::kIntegerPcm) return -1;
    const unsigned bytes = a.bitsPerSample / 8;
    if (bytes < 1 || bytes > 4) return -1;
    const double full = std::ldexp(1.0, int(8 * bytes - 1));
    double peak = 0;
    std::vector<uint8_t> block(1 << 16);
    for (size_t got; (got = reader.Read(block.data(), block.size())) > 0;) {
        for (size_t i = 0; i + bytes <= got; i += bytes) {
            int64_t value = 0;
            for (unsigned b = 0; b < bytes; ++b) value |= int64_t(block[i + b]) << (8 * b);
            // 8-bit samples are unsigned around 128; wider ones are signed.
            value = bytes == 1 ? value - 128
                               : (value ^ (int64_t(1) << (8 * bytes - 1))) -
                                     (int64_t(1) << (8 * bytes - 1));
            peak = std::max(peak, std::fabs(double(value)) / full);
        }
    }
    return peak;
}

std::string Compare(const std::string& decoded, const std::string& reference, bool lossless) {
    PcmReader out(decoded);
    if (!out.Audio()) return "the output does not decode to PCM";
    if (reference.empty()) return out.Frames() > 0 ? "" : "the output holds no audio";
    PcmReader in(reference);
    if (!in.Audio()) return {};  // nothing to compare with: decoding it was the check
    const WavAudio& a = *out.Audio();
    const WavAudio& b = *in.Audio();
    const bool sameLayout = a.channels == b.channels && a.sampleRate == b.sampleRate &&
                            a.blockAlign == b.blockAlign && a.sampleFormat == b.sampleFormat;
    if (lossless && sameLayout) {
        if (out.Frames() != in.Frames()) {
            return "the output holds " + std::to_string(out.Frames()) + " frames, not " +
                   std::to_string(in.Frames());
        }
        std::vector<uint8_t> x(1 << 16), y(1 << 16);
        uint64_t frame = 0;
        for (;;) {
            const size_t got = out.Read(x.data(), x.size());
            if (got == 0 || in.Read(y.data(), got) != got) break;
            if (std::memcmp(x.data(), y.data(), got) != 0) {
                size_t at = 0;
                while (x[at] == y[at]) ++at;
                return "the output differs from its audio at frame " +
                       std::to_string(frame + at / a.blockAlign);
            }
            frame += got / a.blockAlign;
        }
        return {};
    }
    // A lossy codec pads and trims a little at either end; a tenth of a second and half a
    // percent cover every codec here, and a truncated or doubled file is far outside.
    const double outSeconds = double(out.Frames()) / std::max(1u, a.sampleRate);
    const double inSeconds = double(in.Frames()) / std::max(1u, b.sampleRate);
    if (std::fabs(outSeconds - inSeconds) > 0.1 + 0.005 * inSeconds) {
        char text[128];
        std::snprintf(text, sizeof text, "the output lasts %.2f s, its audio %.2f s", outSeconds,
                      inSeconds);
        return text;
    }
    const double inPeak = Peak(in);
    const double outPeak = Peak(out);
    if (inPeak > 0.01 && outPeak >= 0 && outPeak < 0.001) return "the output is silent";
    return {};
}

// A copy compared with its original, byte for byte.
std::string CompareBytes(const std::string& output, const std::string& reference) {
    File a = File::OpenRead(output);
    File b = File::OpenRead(reference);
    if (!a || !b) return "the copy or its original cannot be read back";
    std::vector<uint8_t> x(1 << 16), y(1 << 16);
    for (uint64_t offset = 0;;) {
        const size_t got = a.Read(x.data(), x.size());
        if (b.Read(y.data(), y.size()) != got || std::memcmp(x.data(), y.data(), got) != 0) {
            return "the copy differs from its original after byte " + std::to_string(offset);
        }
        if (got == 0) return {};
        offset += got;
    }
}

}  // namespace

std::string CheckOutput(const OutputCheck& check) {
    if (check.sameBytes) return CompareBytes(check.output, check.reference);
    if (!check.decoder) return Compare(check.output, check.reference, check.lossless);
    TemporaryFile decoded = CreateTemporaryFile(check.scratchFolder);
    if (decoded.path.empty()) {
        return std::string("no room to decode the output: ") + std::strerror(decoded.error);
    }
    ConversionTask task;
    task.source = check.output;
    task.destination = HeldPath(decoded.file);
    task.engineId = check.decoderId;
    // Decoded in the layout of the audio it is compared with, when there is any.
    WavPcmSettings layout{2, 2};
    if (!check.reference.empty()) {
        PcmReader in(check.reference);
        if (in.Audio() && in.Audio()->sampleFormat == riff::kIntegerPcm) {
            layout = {in.Audio()->channels, uint16_t(in.Audio()->bitsPerSample / 8)};
        }
    }
    task.settings = layout;
    check.decoder(&task);
    std::string problem;
    if (task.Status() != StepStatus::Done) {
        problem = "the output does not decode: " + task.Outcome().Text();
    } else {
        problem = Compare(task.destination, check.reference, check.lossless);
    }
    if (NamesFile(decoded.path, decoded.id)) RemoveFile(decoded.path);
    return problem;
}

}  // namespace vlk
