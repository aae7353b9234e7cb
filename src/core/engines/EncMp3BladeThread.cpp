// SPDX-License-Identifier: GPL-3.0-or-later
// EncMp3BladeThread: 16-bit PCM WAV to MP3 through the BladeEnc plug-in (plain interface), led
// by an Info frame with the encoder delay and padding where the plug-in can complete one.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "BladeEncInterface.h"
#include "Mp3InfoFrame.h"
#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmFrames.h"
#include "engines/Resampler.h"
#include "engines/WavHeader.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

struct BladeApi {
    BEINITSTREAM initStream;
    BEENCODECHUNK encodeChunk;
    BEDEINITSTREAM deinitStream;
    BECLOSESTREAM closeStream;
    BEWRITEINFOTAG writeInfoTag = nullptr;  // optional: plug-ins without it write bare frames

    bool Resolve(const PluginLibrary& lib) {
        if (!lib.Resolve("beInitStream", initStream) ||
            !lib.Resolve("beEncodeChunk", encodeChunk) ||
            !lib.Resolve("beDeinitStream", deinitStream) ||
            !lib.Resolve("beCloseStream", closeStream)) {
            return false;
        }
        lib.Resolve("beWriteInfoTag", writeInfoTag);
        return true;
    }
};

// The plain record: the settings' rate (the samples are brought to it), mode, bitrate and the
// four header bits. A channel mode outside its list leaves the mode at 0. The interface knows
// MPEG-1 rates only: a settings record with another rate gets the nearest of them.
BE_CONFIG MakeBladeConfig(const Mp3BladeSettings& s) {
    BE_CONFIG config;
    std::memset(&config, 0, sizeof config);
    config.dwConfig = BE_CONFIG_MP3;
    BE_CONFIG_MP3_RECORD& c = config.format.mp3;
    c.dwSampleRate = NearestRate(uint32_t(std::max(s.sampleRate, 0)), lists::kBladeGoGoSampleRates);
    switch (s.channelMode) {
        case 1:
            c.byMode = BE_MP3_MODE_MONO;
            break;
        case 2:
            c.byMode = BE_MP3_MODE_STEREO;
            break;
        case 3:
            c.byMode = BE_MP3_MODE_DUALCHANNEL;
            break;
        default:
            break;
    }
    c.wBitrate = uint16_t(s.bitrate);
    c.bPrivate = s.privateBit;
    c.bCRC = s.crcBit;
    c.bCopyright = s.copyrightBit;
    c.bOriginal = s.originalBit;
    return config;
}

// The open encoder stream: hands it whole chunks of samples and writes what comes back, after
// the frame its Info tag will take when the plug-in can write one. The stream is closed on
// every path.
class ChunkEncoder {
  public:
    ChunkEncoder(const BladeApi& api, File& out) : api_(api), out_(out) {}
    ~ChunkEncoder() {
        if (stream_) api_.closeStream(stream_);
    }
    ChunkEncoder(const ChunkEncoder&) = delete;
    ChunkEncoder& operator=(const ChunkEncoder&) = delete;

    bool Init(BE_CONFIG& config, unsigned channels) {
        uint32_t chunk = 0, bufferSize = 0;
        HBE_STREAM stream = nullptr;
        if (api_.initStream(&config, &chunk, &bufferSize, &stream) != BE_ERR_SUCCESSFUL) {
            return false;
        }
        stream_ = stream;
        if (chunk == 0 || chunk % channels != 0 || bufferSize == 0) return false;
        chunk_ = chunk;
        mp3_.resize(bufferSize);
        pending_.reserve(2 * size_t(chunk));
        return true;
    }
    // Writes the frame the Info tag will take, when the plug-in can complete one; false when
    // the write failed.
    bool Reserve(const BE_CONFIG& config) {
        if (!api_.writeInfoTag) return true;
        const BE_CONFIG_MP3_RECORD& c = config.format.mp3;
        const std::vector<uint8_t> frame =
            mp3info::ReservedFrame({c.dwSampleRate, c.wBitrate, c.byMode, c.bPrivate != 0,
                                    c.bCopyright != 0, c.bOriginal != 0});
        tagged_ = !frame.empty();
        return !tagged_ || out_.Write(frame.data(), frame.size());
    }
    size_t ChunkSamples() const { return chunk_; }
    // Whether a false from Add or Finish came from writing the output (a full disk) rather than
    // from the encoder.
    bool WriteFailed() const { return writeFailed_; }

    // Queues samples and encodes every whole chunk.
    bool Add(const int16_t* samples, size_t n) {
        pending_.insert(pending_.end(), samples, samples + n);
        size_t at = 0;
        for (; pending_.size() - at >= chunk_; at += chunk_) {
            if (!Encode(pending_.data() + at, chunk_)) return false;
        }
        pending_.erase(pending_.begin(), pending_.begin() + long(at));
        return true;
    }

    // Encodes the last, partial chunk and flushes the encoder.
    bool Finish() {
        if (!pending_.empty() && !Encode(pending_.data(), pending_.size())) return false;
        pending_.clear();
        uint32_t bytes = 0;
        return api_.deinitStream(stream_, mp3_.data(), &bytes) == BE_ERR_SUCCESSFUL && Write(bytes);
    }

    // Once the finished file is closed: has the plug-in complete the reserved frame, then
    // closes the stream.
    bool Complete(const std::string& path) {
        const bool tag = !tagged_ || api_.writeInfoTag(stream_, path.c_str()) == BE_ERR_SUCCESSFUL;
        const HBE_STREAM stream = stream_;
        stream_ = nullptr;
        return api_.closeStream(stream) == BE_ERR_SUCCESSFUL && tag;
    }

  private:
    bool Encode(int16_t* samples, size_t n) {
        uint32_t bytes = 0;
        return api_.encodeChunk(stream_, uint32_t(n), samples, mp3_.data(), &bytes) ==
                   BE_ERR_SUCCESSFUL &&
               Write(bytes);
    }
    bool Write(uint32_t bytes) {
        if (bytes > mp3_.size()) return false;
        writeFailed_ = bytes != 0 && !out_.Write(mp3_.data(), bytes);
        return !writeFailed_;
    }

    const BladeApi& api_;
    File& out_;
    HBE_STREAM stream_ = nullptr;
    bool writeFailed_ = false;
    size_t chunk_ = 0;
    bool tagged_ = false;  // the first frame is reserved for the Info tag
    std::vector<uint8_t> mp3_;
    std::vector<int16_t> pending_;
};

StepOutcome Encode(ConversionTask& task, int32_t base) {
    if (!task.Settings<Mp3BladeSettings>())
        return StepOutcome::Failed(FailReason::LayoutNotSupported, "no settings");
    const auto& settings = *task.Settings<Mp3BladeSettings>();
    // Only the audio of a WAV source is encoded; anything else is refused.
    EncoderSource source;
    if (auto failure = OpenEncoderSource(task, kEncMp3BladeEngine, source)) return *failure;
    File& in = source.in;
    const WavAudio& header = source.wav;
    if (header.sampleRate == 0) return StepOutcome::Failed(FailReason::LayoutNotSupported);
    File out = File::Create(task.destination);
    if (!out) return StepOutcome::Failed(FailReason::WriteFailed);
    PluginLibrary lib("BladeEnc");
    BladeApi api{};
    if (!lib.IsLoaded() || !api.Resolve(lib)) return PluginFailure(lib);
    const uint64_t total = header.dataLength;

    BE_CONFIG config = MakeBladeConfig(settings);
    // A mono source the target keeps mono is encoded as one channel.
    if (header.channels == 1 && task.keepMono) config.format.mp3.byMode = BE_MP3_MODE_MONO;
    const unsigned channels = config.format.mp3.byMode == BE_MP3_MODE_MONO ? 1 : 2;
    ChunkEncoder encoder(api, out);
    if (!encoder.Init(config, channels))
        return StepOutcome::Failed(FailReason::CodecError, "the encoder refused the settings");
    if (!encoder.Reserve(config)) return StepOutcome::Failed(FailReason::WriteFailed);
    // The stream is declared at its configured rate; a source at another rate is brought to it.
    const uint32_t rate = config.format.mp3.dwSampleRate;
    std::optional<Resampler> resampler;
    if (header.sampleRate != rate) {
        resampler.emplace(header.sampleRate, double(rate), channels);
        if (!resampler->Ok()) return StepOutcome::Failed(FailReason::CodecError);
    }

    const unsigned sourceChannels = header.channels;
    const size_t frameBytes = 2 * size_t(sourceChannels);
    const size_t framesPerRead = encoder.ChunkSamples() / channels;
    std::vector<uint8_t> raw(framesPerRead * frameBytes);
    std::vector<int16_t> pcm(framesPerRead * channels), resampled;
    // What went wrong when the encoder or the output refused samples.
    const auto addFailure = [&encoder] {
        return StepOutcome::Failed(encoder.WriteFailed() ? FailReason::WriteFailed
                                                         : FailReason::CodecError);
    };
    AudioChunks chunks(in, total);
    LoudnessMeter meter;
    if (!chunks.TakeLevel(task, meter, header, channels))
        return StepOutcome::Failed(FailReason::SourceUnreadable);
    while (const size_t n = chunks.Next(raw)) {
        const size_t frames =
            ConvertPcm16Frames(raw.data(), n, sourceChannels, channels, pcm.data());
        if (resampler) {
            resampled.clear();
            if (!resampler->Process(pcm.data(), frames, resampled)) {
                return StepOutcome::Failed(FailReason::CodecError);
            }
            if (!encoder.Add(resampled.data(), resampled.size())) return addFailure();
        } else if (!encoder.Add(pcm.data(), frames * channels)) {
            return addFailure();
        }
        if (task.cancel.load() != 0) return StepOutcome::Cancelled();
        chunks.ShowProgress(task, base);
    }
    if (!chunks.Complete()) return StepOutcome::Failed(FailReason::SourceUnreadable);
    if (resampler) {
        resampled.clear();
        if (!resampler->Flush(resampled)) return StepOutcome::Failed(FailReason::CodecError);
        if (!encoder.Add(resampled.data(), resampled.size())) return addFailure();
    }
    if (!encoder.Finish()) return addFailure();
    if (!out.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    if (!encoder.Complete(task.destination)) {
        return StepOutcome::Failed(FailReason::CodecError, "the Info tag could not be completed");
    }
    task.KeepLoudness(meter);
    return StepOutcome::Done();
}

}  // namespace

void EncMp3BladeThread(ConversionTask* task) {
    RunEngineStep(task, &Encode);
}

const EngineDescriptor kEncMp3BladeEngine{
    .id = engine_ids::kEncMp3Blade,
    .routine = &EncMp3BladeThread,
    .readsPipe = true,
    .writesPipe = false,
    .maxAtOnce = 0,
    .layouts = {kWidth16, 2},
};

}  // namespace vlk
