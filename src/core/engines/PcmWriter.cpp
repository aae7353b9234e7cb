// SPDX-License-Identifier: GPL-3.0-or-later
// The PCM step's conversion (channels, width, down-mix, dither) and the WAV file it writes.
#include "engines/PcmWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "ByteOrder.h"
#include "engines/PcmFrames.h"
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

// The usual WAV layouts by channel count, for a source that states no mask.
constexpr uint32_t kDefaultMasks[9] = {
    0,     0x4,  0x3,  0x7,  // -, FC, FL FR, FL FR FC
    0x33,  0x37, 0x3F,       // FL FR BL BR, + FC, + LFE
    0x70F,                   // FL FR FC LFE BC SL SR
    0x63F,                   // FL FR FC LFE BL BR SL SR
};

}  // namespace

StereoMix StereoMixFor(uint16_t channels, uint32_t channelMask) {
    constexpr double k = 0.7071067811865476;  // -3 dB
    StereoMix mix;
    if (channels < 1 || channels > 8) return mix;
    // A mask that names fewer speakers than there are channels does not say where they are.
    uint32_t mask = channelMask;
    if (std::popcount(mask) < channels) mask = kDefaultMasks[channels];
    unsigned c = 0;
    for (unsigned bit = 0; bit < 32 && c < channels; ++bit) {
        if ((mask & (1u << bit)) == 0) continue;
        double l = 0, r = 0;
        switch (1u << bit) {
            case 0x1:   // front left
            case 0x40:  // front left of centre
                l = 1;
                break;
            case 0x2:   // front right
            case 0x80:  // front right of centre
                r = 1;
                break;
            case 0x4:  // front centre
                l = r = k;
                break;
            case 0x10:    // back left
            case 0x200:   // side left
            case 0x1000:  // top front left
            case 0x8000:  // top back left
                l = k;
                break;
            case 0x20:     // back right
            case 0x400:    // side right
            case 0x4000:   // top front right
            case 0x20000:  // top back right
                r = k;
                break;
            case 0x100:    // back centre
            case 0x800:    // top centre
            case 0x2000:   // top front centre
            case 0x10000:  // top back centre
                l = r = k * k;
                break;
            default:  // the LFE, and bits no speaker has
                break;
        }
        mix.left[c] = l, mix.right[c] = r;
        ++c;
    }
    // Normalised: the sum of the gains into either side is at most 1, so a mix of full-scale
    // channels never clips, and every source of the same audio gives the same level.
    double most = 0, sumLeft = 0, sumRight = 0;
    for (unsigned i = 0; i < channels; ++i) sumLeft += mix.left[i], sumRight += mix.right[i];
    most = std::max(sumLeft, sumRight);
    if (most > 1) {
        for (unsigned i = 0; i < channels; ++i) mix.left[i] /= most, mix.right[i] /= most;
    }
    return mix;
}

namespace {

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

// The channels stay as they are and only the width changes: a wider integer target takes the
// value exactly, a narrower one (or any float source) gets it rounded with dither.
void ConvertWidthFrames(const uint8_t* in, size_t frames, const PcmFormat& from, unsigned toBytes,
                        Dither& dither, uint8_t* out) {
    const size_t samples = frames * from.channels;
    if (!from.isFloat && toBytes >= from.bytes) {
        const unsigned shift = 8 * (toBytes - from.bytes);
        for (size_t i = 0; i < samples; ++i) {
            const int32_t v = LoadPcmSample(in + i * from.bytes, from.bytes);
            StorePcmSample(int32_t(uint32_t(v) << shift), toBytes, out + i * toBytes);
        }
        return;
    }
    for (size_t i = 0; i < samples; ++i)
        WriteSample(ReadSample(in + i * from.bytes, from), toBytes, dither, out + i * toBytes);
}

void ConvertMixedFrames(const uint8_t* in, size_t frames, const PcmFormat& from,
                        const StereoMix& mix, const WavPcmSettings& to, Dither& dither,
                        uint8_t* out) {
    uint8_t* dst = out;
    const unsigned toBytes = to.bytesPerSample;
    for (size_t f = 0; f < frames; ++f) {
        const uint8_t* frame = in + f * from.FrameBytes();
        double left = 0, right = 0;
        if (from.channels <= 2) {
            // Mono fills both sides; stereo stays as it is.
            left = ReadSample(frame, from);
            right = from.channels == 2 ? ReadSample(frame + from.bytes, from) : left;
        } else {
            for (uint16_t ch = 0; ch < from.channels; ++ch) {
                const double v = ReadSample(frame + ch * from.bytes, from);
                left += mix.left[ch] * v, right += mix.right[ch] * v;
            }
        }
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
    return (l.channelCount <= 2 || l.channelCount == kMonoOrStereo) && l.bytesPerSample <= 3;
}

WavPcmSettings ResolveLayout(const WavPcmSettings& layout, const PcmFormat& source) {
    WavPcmSettings out = layout;
    if (out.channelCount == kSameAsSource) out.channelCount = source.channels;
    if (out.channelCount == kMonoOrStereo) out.channelCount = source.channels == 1 ? 1 : 2;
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
    mix_ = StereoMixFor(format.channels, format.channelMask);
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
            ConvertMixedFrames(frames, count, format_, mix_, to, dither, buffer_.data() + at);
        }
    }
    if (measuredFor_) {
        if (!meter_.Started() && !meter_.Start(OutChannels(), format_.rate)) measuredFor_ = nullptr;
        const unsigned channels = OutChannels();
        const size_t outFrame = size_t(channels) * OutBytes();
        const size_t added = count * outFrame;
        if (measuredFor_)
            meter_.AddPcm(buffer_.data() + buffer_.size() - added, count, OutBytes(), channels);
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

bool PcmWriter::WriteNative(const void* frames, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(frames);
    const size_t size = count * format_.FrameBytes();
    if constexpr (std::endian::native == std::endian::little) {
        return Write(bytes, size);
    } else {
        std::vector<uint8_t> swapped(bytes, bytes + size);
        for (size_t i = 0; i + format_.bytes <= size; i += format_.bytes)
            std::reverse(swapped.begin() + ptrdiff_t(i),
                         swapped.begin() + ptrdiff_t(i + format_.bytes));
        return Write(swapped.data(), swapped.size());
    }
}

bool PcmWriter::WriteFrames(const int16_t* samples, size_t frames) {
    return WriteNative(samples, frames);
}

bool PcmWriter::Finish() {
    if (!FinishFile()) return false;
    if (measuredFor_) measuredFor_->KeepLoudness(meter_);
    return true;
}

bool PcmWriter::FinishFile() {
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
