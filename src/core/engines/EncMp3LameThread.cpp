// SPDX-License-Identifier: GPL-3.0-or-later
// EncMp3LameThread: 16-bit PCM WAV to MP3 through the Lame_Enc plug-in.
#include "engines/EncMp3LameThread.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmFrames.h"
#include "engines/WavHeader.h"

namespace vlk {

BE_CONFIG MakeLameConfig(const Mp3LameSettings& s, uint32_t sourceRate) {
    BE_CONFIG config;
    std::memset(&config, 0, sizeof config);
    config.dwConfig = BE_CONFIG_LAME;
    BE_CONFIG_LHV1_RECORD& c = config.format.LHV1;
    c.dwStructVersion = CURRENT_STRUCT_VERSION;
    c.dwStructSize = CURRENT_STRUCT_SIZE;
    c.dwSampleRate = sourceRate;
    // "Keep the source's rate" is taken literally: left at 0, LAME would pick a lower rate for
    // low bitrates on its own.
    c.dwReSampleRate = s.sampleRateMode == 2 ? uint32_t(s.resampleRate) : sourceRate;
    switch (s.channelMode) {
        case 1:
            c.nMode = BE_MP3_MODE_MONO;
            break;
        case 2:
            c.nMode = BE_MP3_MODE_STEREO;
            break;
        case 3:
            c.nMode = BE_MP3_MODE_JSTEREO;
            break;
        default:
            break;
    }
    // MPEG-2 rates carry at most 160 kbit/s.
    const bool lowRate = sourceRate <= 24000;
    const auto cap = [&](int32_t kbps) { return uint32_t(lowRate ? std::min(kbps, 160) : kbps); };
    switch (s.bitrateMode) {
        case 1:
            c.dwBitrate = cap(s.cbrBitrate);
            break;
        case 2:
            c.dwVbrAbr_bps = uint32_t(s.abrBitrate) * 1000;
            break;
        case 3:
            c.dwBitrate = cap(s.vbrMinBitrate);
            c.dwMaxBitrate = cap(s.vbrMaxBitrate);
            c.bEnableVBR = 1;
            c.nVBRQuality = s.vbrQuality;
            break;
        default:
            break;
    }
    c.nPreset = s.preset;
    if (s.mpegVersion == 1) c.dwMpegVersion = MPEG1;
    if (s.mpegVersion == 2) c.dwMpegVersion = MPEG2;
    c.bPrivate = s.privateBit;
    c.bCRC = s.crcBit;
    c.bCopyright = s.copyrightBit;
    c.bOriginal = s.originalBit;
    c.bWriteVBRHeader = s.xingVbrHeader;
    c.nVbrMethod = s.vbrMethod;
    c.bNoRes = s.bitReservoir == 0 ? 1 : 0;
    return config;
}

namespace {

struct LameApi {
    BEINITSTREAM initStream;
    BEENCODECHUNK encodeChunk;
    BEDEINITSTREAM deinitStream;
    BECLOSESTREAM closeStream;
    BEWRITEVBRHEADER writeVbrHeader;

    bool Resolve(const PluginLibrary& lib) {
        return lib.Resolve("beInitStream", initStream) &&
               lib.Resolve("beEncodeChunk", encodeChunk) &&
               lib.Resolve("beDeinitStream", deinitStream) &&
               lib.Resolve("beCloseStream", closeStream) &&
               lib.Resolve("beWriteVBRHeader", writeVbrHeader);
    }
};

// Closes the encoder stream on every path once it was opened.
struct StreamCloser {
    const LameApi& api;
    HBE_STREAM stream = nullptr;
    ~StreamCloser() { Close(); }
    void Close() {
        if (stream) api.closeStream(stream);
        stream = nullptr;
    }
};

StepOutcome Encode(ConversionTask& task, int32_t base) {
    if (!task.Settings<Mp3LameSettings>())
        return StepOutcome::Failed(FailReason::LayoutNotSupported, "no settings");
    const auto& settings = *task.Settings<Mp3LameSettings>();
    EncoderSource source;
    if (auto failure = OpenEncoderSource(task, kEncMp3LameEngine, source)) return *failure;
    File& in = source.in;
    const WavAudio& header = source.wav;
    File out = File::Create(task.destination);
    if (!out) return StepOutcome::Failed(FailReason::WriteFailed);
    PluginLibrary lib("Lame_Enc");
    LameApi api{};
    if (!lib.IsLoaded() || !api.Resolve(lib)) return PluginFailure(lib);
    const uint64_t total = header.dataLength;

    BE_CONFIG config = MakeLameConfig(settings, header.sampleRate);
    // A mono source the target keeps mono is encoded as one channel.
    if (header.channels == 1 && task.keepMono) config.format.LHV1.nMode = BE_MP3_MODE_MONO;
    const unsigned encoderChannels = config.format.LHV1.nMode == BE_MP3_MODE_MONO ? 1 : 2;
    uint32_t samplesPerChunk = 0, mp3BufferSize = 0;
    StreamCloser closer{api};
    if (api.initStream(&config, &samplesPerChunk, &mp3BufferSize, &closer.stream) !=
        BE_ERR_SUCCESSFUL) {
        closer.stream = nullptr;
        return StepOutcome::Failed(FailReason::CodecError, "the encoder refused the settings");
    }
    const size_t framesPerChunk = samplesPerChunk / encoderChannels;
    if (framesPerChunk == 0 || mp3BufferSize == 0)
        return StepOutcome::Failed(FailReason::CodecError);
    const unsigned sourceChannels = header.channels;
    const size_t frameBytes = 2 * size_t(sourceChannels);
    std::vector<uint8_t> mp3(mp3BufferSize);
    std::vector<uint8_t> raw(framesPerChunk * frameBytes);
    std::vector<int16_t> pcm(framesPerChunk * encoderChannels);

    AudioChunks chunks(in, total);
    LoudnessMeter meter;
    if (!chunks.TakeLevel(task, meter, header, encoderChannels))
        return StepOutcome::Failed(FailReason::SourceUnreadable);
    while (const size_t n = chunks.Next(raw)) {
        const size_t frames =
            ConvertPcm16Frames(raw.data(), n, sourceChannels, encoderChannels, pcm.data());
        uint32_t bytes = 0;
        if (api.encodeChunk(closer.stream, uint32_t(frames * encoderChannels), pcm.data(),
                            mp3.data(), &bytes) != BE_ERR_SUCCESSFUL ||
            bytes > mp3.size()) {
            return StepOutcome::Failed(FailReason::CodecError);
        }
        if (bytes > 0 && !out.Write(mp3.data(), bytes))
            return StepOutcome::Failed(FailReason::WriteFailed);
        if (task.cancel.load() != 0) return StepOutcome::Cancelled();
        chunks.ShowProgress(task, base);
    }
    if (!chunks.Complete()) return StepOutcome::Failed(FailReason::SourceUnreadable);
    // beWriteVBRHeader takes only a file name: the interface keeps the header of the stream
    // finished last, for the whole process. Finishing a stream and completing its file's
    // header are one turn, so files converted at once never get each other's header.
    const EngineTurn turn(kEncMp3LameEngine, task);
    if (!turn) return StepOutcome::Cancelled();
    uint32_t bytes = 0;
    if (api.deinitStream(closer.stream, mp3.data(), &bytes) != BE_ERR_SUCCESSFUL ||
        bytes > mp3.size()) {
        return StepOutcome::Failed(FailReason::CodecError);
    }
    if (bytes > 0 && !out.Write(mp3.data(), bytes))
        return StepOutcome::Failed(FailReason::WriteFailed);
    closer.Close();
    if (!out.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    // The encoder reserved the first frame for the Xing/LAME header; it is complete only now.
    if (settings.xingVbrHeader != 0 && api.writeVbrHeader(task.destination.c_str()) != 0) {
        return StepOutcome::Failed(FailReason::CodecError,
                                   "the Xing header could not be completed");
    }
    task.KeepLoudness(meter);
    return StepOutcome::Done();
}

}  // namespace

void EncMp3LameThread(ConversionTask* task) {
    RunEngineStep(task, &Encode);
}

// One finishes its stream and completes its header at a time (see Encode).
const EngineDescriptor kEncMp3LameEngine{
    .id = engine_ids::kEncMp3Lame,
    .routine = &EncMp3LameThread,
    .readsPipe = true,
    .writesPipe = false,
    .maxAtOnce = 1,
    .layouts = {kWidth16, 2},
};

}  // namespace vlk
