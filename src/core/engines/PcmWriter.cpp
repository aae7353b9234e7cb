// The PCM step's conversion (channels, width, down-mix, dither) and the WAV file it writes.
#include "engines/PcmWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "ByteOrder.h"
#include "engines/WavHeader.h"

namespace vlk {
namespace {

// Converted bytes gathered before one write: few system calls, little memory per file in flight.
constexpr size_t kWriteBlock = 65536;
// Bytes moved per pass when a file past 4 GiB is made RF64.
constexpr size_t kMoveBlock = 1 << 20;

// The plain copy takes 8- and 16-bit mono or stereo; everything else goes through the mix.
bool IsPlain(const PcmFormat& f) {
    return !f.isFloat && (f.channels == 1 || f.channels == 2) && (f.bytes == 1 || f.bytes == 2);
}

// One sample in the target width: 8-bit PCM is unsigned, 16-bit signed little-endian. Widening
// puts the 8-bit value into the high byte; narrowing keeps the high byte (no rounding, no dither).
inline void ConvertSample(const uint8_t* in, unsigned fromBytes, uint8_t* out, unsigned toBytes) {
    if (fromBytes == toBytes) {
        std::memcpy(out, in, toBytes);
    } else if (toBytes == 2) {
        out[0] = 0;
        out[1] = uint8_t(in[0] + 128);
    } else {
        out[0] = uint8_t(in[1] + 128);
    }
}

void ConvertPlainFrames(const uint8_t* in, size_t frames, const PcmFormat& from,
                        const WavPcmSettings& to, uint8_t* out) {
    const size_t inFrame = from.FrameBytes();
    const size_t outFrame = size_t(to.channelCount) * to.bytesPerSample;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* left = in + f * inFrame;
        uint8_t* dst = out + f * outFrame;
        // Stereo to mono keeps the left channel; mono to stereo doubles the one channel.
        ConvertSample(left, from.bytes, dst, to.bytesPerSample);
        if (to.channelCount == 2) {
            const uint8_t* right = from.channels == 2 ? left + from.bytes : left;
            ConvertSample(right, from.bytes, dst + to.bytesPerSample, to.bytesPerSample);
        }
    }
}

// One sample as a value in [-1, 1) (float sources may lie outside and are clipped later).
double ReadSample(const uint8_t* p, const PcmFormat& f) {
    if (f.isFloat) {
        return f.bytes == 4 ? double(std::bit_cast<float>(LoadLe32(p)))
                            : std::bit_cast<double>(LoadLe64(p));
    }
    switch (f.bytes) {
        case 1:
            return (int(p[0]) - 128) / 128.0;
        case 2:
            return int16_t(LoadLe16(p)) / 32768.0;
        case 3:
            return double(
                       int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >>
                       8) /
                   8388608.0;
        default:
            return int32_t(LoadLe32(p)) / 2147483648.0;
    }
}

// Down-mix to a stereo pair with the ITU-R BS.775 coefficients, by the WAV default channel order
// for each count: centre and surrounds at -3 dB into both sides, the LFE left out.
void MixToStereo(const double* c, uint16_t n, double& left, double& right) {
    constexpr double k = 0.7071067811865476;
    switch (n) {
        case 1:
            left = right = c[0];
            return;
        case 2:
            left = c[0], right = c[1];
            return;
        case 3:  // FL FR FC
            left = c[0] + k * c[2], right = c[1] + k * c[2];
            return;
        case 4:  // FL FR BL BR
            left = c[0] + k * c[2], right = c[1] + k * c[3];
            return;
        case 5:  // FL FR FC BL BR
            left = c[0] + k * c[2] + k * c[3], right = c[1] + k * c[2] + k * c[4];
            return;
        case 6:  // FL FR FC LFE BL BR
            left = c[0] + k * c[2] + k * c[4], right = c[1] + k * c[2] + k * c[5];
            return;
        case 7:  // FL FR FC LFE BC SL SR
            left = c[0] + k * c[2] + k * k * c[4] + k * c[5];
            right = c[1] + k * c[2] + k * k * c[4] + k * c[6];
            return;
        default:  // FL FR FC LFE BL BR SL SR
            left = c[0] + k * c[2] + k * c[4] + k * c[6];
            right = c[1] + k * c[2] + k * c[5] + k * c[7];
            return;
    }
}

// Triangular dither of one step's width around zero, from a fixed seed kept by the writer: the
// same source gives the same output on every run and at any number of files at once.
class Dither {
  public:
    explicit Dither(uint64_t& state) : state_(state) {}
    double Next() { return Uniform() - Uniform(); }

  private:
    double Uniform() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return double(state_ >> 11) * (1.0 / 9007199254740992.0);
    }
    uint64_t& state_;
};

void WriteSample(double x, unsigned toBytes, Dither& dither, uint8_t* out) {
    if (toBytes == 3) {
        const double v =
            std::clamp(std::nearbyint(x * 8388608.0 + dither.Next()), -8388608.0, 8388607.0);
        const uint32_t u = uint32_t(int32_t(v));
        out[0] = uint8_t(u), out[1] = uint8_t(u >> 8), out[2] = uint8_t(u >> 16);
    } else if (toBytes == 2) {
        const double v = std::clamp(std::nearbyint(x * 32768.0 + dither.Next()), -32768.0, 32767.0);
        StoreLe16(out, uint16_t(int16_t(v)));
    } else {
        const double v = std::clamp(std::nearbyint(x * 128.0 + dither.Next()), -128.0, 127.0);
        out[0] = uint8_t(int(v) + 128);
    }
}

// One integer sample as a signed value of its own width (8-bit PCM is stored unsigned).
int32_t ReadInteger(const uint8_t* p, unsigned bytes) {
    switch (bytes) {
        case 1:
            return int32_t(p[0]) - 128;
        case 2:
            return int16_t(LoadLe16(p));
        case 3:
            return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        default:
            return int32_t(LoadLe32(p));
    }
}

void StoreInteger(int32_t v, unsigned bytes, uint8_t* out) {
    if (bytes == 1) {
        out[0] = uint8_t(v + 128);
        return;
    }
    for (unsigned i = 0; i < bytes; ++i) out[i] = uint8_t(uint32_t(v) >> (8 * i));
}

// The channels stay as they are and only the width changes: a wider integer target takes the
// value exactly, a narrower one (or any float source) gets it rounded with dither.
void ConvertWidthFrames(const uint8_t* in, size_t frames, const PcmFormat& from, unsigned toBytes,
                        Dither& dither, uint8_t* out) {
    const size_t samples = frames * from.channels;
    if (!from.isFloat && toBytes >= from.bytes) {
        const unsigned shift = 8 * (toBytes - from.bytes);
        for (size_t i = 0; i < samples; ++i) {
            const int32_t v = ReadInteger(in + i * from.bytes, from.bytes);
            StoreInteger(int32_t(uint32_t(v) << shift), toBytes, out + i * toBytes);
        }
        return;
    }
    for (size_t i = 0; i < samples; ++i)
        WriteSample(ReadSample(in + i * from.bytes, from), toBytes, dither, out + i * toBytes);
}

void ConvertMixedFrames(const uint8_t* in, size_t frames, const PcmFormat& from,
                        const WavPcmSettings& to, Dither& dither, uint8_t* out) {
    std::array<double, 8> c{};
    uint8_t* dst = out;
    const unsigned toBytes = to.bytesPerSample;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* frame = in + f * from.FrameBytes();
        for (uint16_t ch = 0; ch < from.channels; ++ch)
            c[ch] = ReadSample(frame + ch * from.bytes, from);
        double left = 0, right = 0;
        MixToStereo(c.data(), from.channels, left, right);
        if (to.channelCount == 1) {
            // A stereo source keeps its left channel, as in the plain copy; more channels are
            // mixed to both sides first and then to one.
            WriteSample(from.channels > 2 ? 0.5 * (left + right) : left, toBytes, dither, dst);
            dst += toBytes;
        } else {
            WriteSample(left, toBytes, dither, dst);
            WriteSample(right, toBytes, dither, dst + toBytes);
            dst += 2 * size_t(toBytes);
        }
    }
}

}  // namespace

bool IsConvertible(const PcmFormat& f) {
    if (f.channels < 1 || f.channels > 8) return false;
    return f.isFloat ? (f.bytes == 4 || f.bytes == 8) : (f.bytes >= 1 && f.bytes <= 4);
}

bool IsPcmLayout(const WavPcmSettings& l) {
    return l.channelCount <= 2 && l.bytesPerSample <= 3;
}

WavPcmSettings ResolveLayout(const WavPcmSettings& layout, const PcmFormat& source) {
    WavPcmSettings out = layout;
    if (out.channelCount == kSameAsSource) out.channelCount = source.channels;
    if (out.bytesPerSample == kSameAsSource) {
        out.bytesPerSample = uint16_t(source.isFloat ? 3 : std::min(source.bytes, 3u));
    }
    return out;
}

PcmWriter::PcmWriter(File& out, std::optional<WavPcmSettings> layout)
    : out_(out), layout_(layout) {}

uint16_t PcmWriter::OutChannels() const {
    return layout_ ? ResolveLayout(*layout_, format_).channelCount : format_.channels;
}

unsigned PcmWriter::OutBytes() const {
    return layout_ ? ResolveLayout(*layout_, format_).bytesPerSample : format_.bytes;
}

std::string PcmWriter::LossText() const {
    std::string text;
    const unsigned bits = 8 * OutBytes();
    if (format_.isFloat || OutBytes() < format_.bytes) {
        text = "kept " + std::to_string(bits) + " of the source's " +
               std::to_string(8 * format_.bytes) + (format_.isFloat ? "-bit float" : " bits");
    }
    if (OutChannels() < format_.channels) {
        text += text.empty() ? "kept " : ", ";
        text += std::to_string(OutChannels()) + " of its " + std::to_string(format_.channels) +
                " channels";
    }
    return text;
}

bool PcmWriter::SetFormat(const PcmFormat& format) {
    format_ = format;
    if (!layout_) return !format.isFloat && format.channels > 0 && format.bytes > 0;
    return IsPcmLayout(*layout_) && IsConvertible(format);
}

bool PcmWriter::BeginKnown(const PcmFormat& format, uint64_t frames) {
    if (!SetFormat(format)) return false;
    known_ = true;
    const std::vector<uint8_t> header = EncodeSizedWavHeader(
        OutChannels(), format_.rate, uint16_t(OutBytes() * 8), frames * OutChannels() * OutBytes());
    return out_.Write(header.data(), header.size());
}

bool PcmWriter::BeginUnknown() {
    // A pipe cannot be patched afterwards: its header goes out with the first audio, once the
    // format is settled, and says the audio runs to the end of the stream.
    if (!out_.Tell()) {
        headerDue_ = true;
        return true;
    }
    const std::vector<uint8_t> placeholder(
        EncodePcmWavHeader(OutChannels(), format_.rate, uint16_t(OutBytes() * 8), 0).size());
    headerRoom_ = placeholder.size();
    return out_.Write(placeholder.data(), placeholder.size());
}

bool PcmWriter::WriteStreamHeader() {
    headerDue_ = false;
    const auto header =
        EncodePcmWavHeader(OutChannels(), format_.rate, uint16_t(OutBytes() * 8), std::nullopt);
    return out_.Write(header.data(), header.size());
}

bool PcmWriter::Convert(const uint8_t* frames, size_t count) {
    const size_t inBytes = count * format_.FrameBytes();
    framesIn_ += count;
    const WavPcmSettings to = layout_ ? ResolveLayout(*layout_, format_) : WavPcmSettings{};
    const bool same = !layout_ || (!format_.isFloat && format_.channels == to.channelCount &&
                                   format_.bytes == to.bytesPerSample);
    if (same) {
        buffer_.insert(buffer_.end(), frames, frames + inBytes);
    } else {
        const size_t at = buffer_.size();
        buffer_.resize(at + count * OutChannels() * OutBytes());
        if (IsPlain(format_) && to.bytesPerSample <= 2) {
            ConvertPlainFrames(frames, count, format_, to, buffer_.data() + at);
        } else if (format_.channels == to.channelCount) {
            Dither dither(ditherState_);
            ConvertWidthFrames(frames, count, format_, to.bytesPerSample, dither,
                               buffer_.data() + at);
        } else {
            Dither dither(ditherState_);
            ConvertMixedFrames(frames, count, format_, to, dither, buffer_.data() + at);
        }
    }
    return buffer_.size() < kWriteBlock || Flush();
}

bool PcmWriter::Flush() {
    if (buffer_.empty()) return true;
    if (headerDue_ && !WriteStreamHeader()) return false;
    if (!out_.Write(buffer_.data(), buffer_.size())) return false;
    bytesOut_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool PcmWriter::Write(const uint8_t* bytes, size_t count) {
    const size_t frameBytes = format_.FrameBytes();
    if (!partial_.empty()) {
        const size_t take = std::min(count, frameBytes - partial_.size());
        partial_.insert(partial_.end(), bytes, bytes + take);
        bytes += take;
        count -= take;
        if (partial_.size() < frameBytes) return true;
        if (!Convert(partial_.data(), 1)) return false;
        partial_.clear();
    }
    // Converted in blocks, so that the buffer stays near its write size.
    const size_t blockFrames = std::max<size_t>(1, kWriteBlock / frameBytes);
    size_t frames = count / frameBytes;
    while (frames > 0) {
        const size_t n = std::min(frames, blockFrames);
        if (!Convert(bytes, n)) return false;
        bytes += n * frameBytes;
        count -= n * frameBytes;
        frames -= n;
    }
    partial_.assign(bytes, bytes + count);
    return true;
}

bool PcmWriter::WriteFrames(const int16_t* samples, size_t frames) {
    if constexpr (std::endian::native == std::endian::little) {
        return Write(reinterpret_cast<const uint8_t*>(samples), frames * format_.channels * 2);
    } else {
        std::vector<uint8_t> bytes(frames * format_.channels * 2);
        for (size_t i = 0; i < frames * format_.channels; ++i)
            StoreLe16(&bytes[2 * i], uint16_t(samples[i]));
        return Write(bytes.data(), bytes.size());
    }
}

bool PcmWriter::Finish() {
    partial_.clear();
    if (!Flush()) return false;
    if (headerDue_) return WriteStreamHeader();
    if (known_ || !out_.Tell()) return true;
    const std::vector<uint8_t> header =
        EncodeSizedWavHeader(OutChannels(), format_.rate, uint16_t(OutBytes() * 8), bytesOut_);
    if (header.size() > headerRoom_) {
        // The placeholder has room for the header it was made for: move the audio up, from its
        // end down, so that a longer one (RF64, or a layout learnt later) fits in front of it.
        // The output was opened for writing only; it is read through a second descriptor.
        File in = File::OpenRead("/proc/self/fd/" + std::to_string(out_.Descriptor()));
        if (!in) return false;
        const uint64_t shift = header.size() - headerRoom_;
        std::vector<uint8_t> block(kMoveBlock);
        uint64_t left = bytesOut_;
        while (left > 0) {
            const size_t n = size_t(std::min<uint64_t>(left, kMoveBlock));
            left -= n;
            if (!in.Seek(headerRoom_ + left) || in.Read(block.data(), n) != n ||
                !out_.Seek(headerRoom_ + shift + left) || !out_.Write(block.data(), n)) {
                return false;
            }
        }
    }
    return out_.Seek(0) && out_.Write(header.data(), header.size());
}

}  // namespace vlk
