// SPDX-License-Identifier: GPL-3.0-or-later
// The step every engine over our newer encoder plug-ins runs: WAV source in, the plug-in's file
// out, resampled first when the format does not hold the source's rate.
#include "engines/EncoderPlugin.h"

#include <memory>
#include <vector>

#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmFrames.h"
#include "engines/Resampler.h"
#include "engines/WavHeader.h"

namespace vlk {
namespace {

// Frames per pass: enough for several codec frames, little memory per file in flight.
constexpr size_t kFramesPerPass = 16384;

// The plug-in's entry points, looked up by name in the loaded library; only the writer the feed
// uses is resolved, so the other stays null and is never called.
struct PluginApi {
    VLKENC_OPEN open = nullptr;
    VLKENC_WRITE write = nullptr;
    VLKENC_WRITE_FLOAT writeFloat = nullptr;
    VLKENC_FINISH finish = nullptr;
    VLKENC_CLOSE close = nullptr;

    // Fails as soon as one name is missing, since && stops at the first false: the writer chosen
    // by floatSamples is looked up first, then open, finish and close.
    bool Resolve(const PluginLibrary& lib, bool floatSamples) {
        const bool writer = floatSamples ? lib.Resolve("vlkencWriteFloat", writeFloat)
                                         : lib.Resolve("vlkencWrite", write);
        return writer && lib.Resolve("vlkencOpen", open) && lib.Resolve("vlkencFinish", finish) &&
               lib.Resolve("vlkencClose", close);
    }
};

// Maps the plug-in's error codes to step outcomes; a code not listed here keeps its number in the
// detail text.
StepOutcome CodeFailure(int32_t code) {
    switch (code) {
        case VLKENC_ERR_WRITE:
            return StepOutcome::Failed(FailReason::WriteFailed);
        case VLKENC_ERR_LAYOUT:
            return StepOutcome::Failed(FailReason::LayoutNotSupported,
                                       "the encoder has no layout for these channels or rate");
        case VLKENC_ERR_MEMORY:
            return StepOutcome::Failed(FailReason::OutOfResources, "out of memory");
        case VLKENC_ERR_VERIFY:
            return StepOutcome::Failed(FailReason::CodecError,
                                       "the encoder's check decoded other audio than it was given");
        default:
            return StepOutcome::Failed(FailReason::CodecError, "code " + std::to_string(code));
    }
}

// Keeps the source rate when there is no list or the list holds it, else returns outputRate; with
// Opus's {48000, 0}, a 44100 source gets 48000.
uint32_t RateFor(uint32_t rate, const PluginFeed& feed) {
    if (!feed.rates) return rate;
    for (const uint32_t* r = feed.rates; *r != 0; ++r) {
        if (*r == rate) return rate;
    }
    return feed.outputRate;
}

}  // namespace

StepOutcome EncodeThroughPlugin(ConversionTask& task, int32_t base, const EngineDescriptor& engine,
                                const PluginFeed& feed, const VLKENC_OPTIONS& options) {
    EncoderSource opened;
    if (auto failure = OpenEncoderSource(task, engine, opened)) return *failure;
    const WavAudio& wav = opened.wav;
    PluginLibrary library(feed.plugin);
    PluginApi api;
    if (!library.IsLoaded() || !api.Resolve(library, feed.floatSamples))
        return PluginFailure(library);

    const unsigned bytes = wav.bitsPerSample / 8u;
    const size_t channels = wav.channels;
    const size_t frameBytes = bytes * channels;
    const uint32_t rate = RateFor(wav.sampleRate, feed);
    const bool resample = rate != wav.sampleRate;
    // Built every time, but its state is checked and used only when resample is set.
    Resampler resampler(wav.sampleRate, rate, unsigned(channels), true);
    // Resampling works on floats only, so an integer feed whose rate the format lacks is refused
    // here.
    if (resample && (!feed.floatSamples || !resampler.Ok()))
        return StepOutcome::Failed(FailReason::LayoutNotSupported, "no resampler for this rate");
    // A stream's length is known at its end only; a trailing part of a frame is not audio.
    const bool known = wav.dataLength != riff::kLengthToEnd;
    // A stream's frame count is not known in advance, so it is 0.
    const uint64_t frames = known ? wav.dataLength / frameBytes : 0;

    File out = CreateStepDestination(task);
    if (!out) return StepOutcome::Failed(FailReason::WriteFailed);
    // The frame count is passed only without resampling, because resampling changes the number of
    // frames; 0 is passed otherwise, as for a stream.
    const VLKENC_FORMAT format{int32_t(channels), wav.bitsPerSample, int32_t(rate), 0,
                               resample ? 0 : int64_t(frames)};
    VLKENC_STREAM* raw = nullptr;
    if (const int32_t code = api.open(out.Descriptor(), &format, &options, &raw); code != VLKENC_OK)
        return CodeFailure(code);
    // From here every return, failed ones included, closes the plug-in's stream through api.close.
    const std::unique_ptr<VLKENC_STREAM, VLKENC_CLOSE> stream(raw, api.close);

    // Maps the source's integer range onto [-1, 1): at 16 bits the scale is 1/32768, so -32768
    // gives -1 and 32767 gives just under 1.
    const float scale = 1.0f / float(1u << (wav.bitsPerSample - 1));
    std::vector<uint8_t> in(kFramesPerPass * frameBytes);
    std::vector<int32_t> values(kFramesPerPass * channels);
    std::vector<float> samples(feed.floatSamples ? kFramesPerPass * channels : 0);
    std::vector<float> resampled;
    const auto handFloats = [&](const std::vector<float>& pcm, size_t n) {
        return api.writeFloat(stream.get(), pcm.data(), int32_t(n));
    };
    // Reads fill the buffer with whole frames; only a stream's last read may end inside one.
    AudioChunks chunks(opened.in, known ? frames * frameBytes : wav.dataLength);
    LoudnessMeter meter;
    if (!chunks.TakeLevel(task, meter, wav, wav.channels))
        return StepOutcome::Failed(FailReason::SourceUnreadable);
    while (const size_t n = chunks.Next(in)) {
        // Whole frames only: the bytes of a partial frame at a stream's end are dropped.
        const size_t count = n / frameBytes;
        PcmToInt32(in.data(), count * channels, bytes, values.data());
        int32_t code = VLKENC_OK;
        if (!feed.floatSamples) {
            code = api.write(stream.get(), values.data(), int32_t(count));
        } else {
            for (size_t i = 0; i < count * channels; ++i) samples[i] = float(values[i]) * scale;
            if (!resample) {
                code = handFloats(samples, count);
            } else {
                resampled.clear();
                // The resampler can return a different number of frames than it was given, so the
                // count handed on is taken from resampled.size().
                if (!resampler.Process(samples.data(), count, resampled))
                    return StepOutcome::Failed(FailReason::CodecError, "the resampler failed");
                code = handFloats(resampled, resampled.size() / channels);
            }
        }
        if (code != VLKENC_OK) return CodeFailure(code);
        chunks.ShowProgress(task, base);
        if (task.cancel.load() != 0) return StepOutcome::Cancelled();
    }
    if (!chunks.Complete()) return StepOutcome::Failed(FailReason::SourceUnreadable);
    // Flush hands over the frames the resampler still holds; skipping it would cut off the end of
    // the audio.
    if (resample) {
        resampled.clear();
        if (!resampler.Flush(resampled))
            return StepOutcome::Failed(FailReason::CodecError, "the resampler failed");
        if (const int32_t code = handFloats(resampled, resampled.size() / channels);
            code != VLKENC_OK) {
            return CodeFailure(code);
        }
    }
    // finish runs before Close, so the plug-in writes its last data while the file is still open.
    if (const int32_t code = api.finish(stream.get()); code != VLKENC_OK) return CodeFailure(code);
    if (!out.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    // The loudness is stored on the task only after every write has succeeded.
    task.KeepLoudness(meter);
    return StepOutcome::Done();
}

}  // namespace vlk
