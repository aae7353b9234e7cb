// SPDX-License-Identifier: GPL-3.0-or-later
// EncOggVorbisThread: 16-bit PCM WAV to Ogg Vorbis through the Ogg, Vorbis and VorbisEnc
// plug-ins, resampled with libsoxr when the settings declare another rate.
#include "engines/EncOggVorbisThread.h"

#include <ogg/ogg.h>  // types only: the codec is the dlopen'd plug-ins
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmFrames.h"
#include "engines/Resampler.h"
#include "engines/WavHeader.h"

namespace vlk {

// Picks the nominal bitrate for the two managed modes: ABR (mode 2) takes abrBitrate and mode 3
// takes trueVbrBitrate, both in kbit/s, while quality mode 1 and any other code return 0. At
// declared rates of 24000 Hz and below the value is capped at 160, so ABR 192 at 22050 Hz gives
// 160000 bit/s, and mode 3 at 256 and 44100 Hz gives 256000.
int64_t OggNominalBitrate(const OggVorbisSettings& s, uint32_t declaredRate) {
    int64_t kbps;
    if (s.bitrateMode == 2) {
        kbps = s.abrBitrate;
    } else if (s.bitrateMode == 3) {
        kbps = s.trueVbrBitrate;
    } else {
        return 0;
    }
    if (declaredRate <= 24000 && kbps > 160) kbps = 160;
    return kbps * 1000;
}

namespace {

// Frames per source read: a stereo 16-bit source reads 1024 × 4 = 4096 bytes at a time.
constexpr size_t kFramesPerRead = 1024;
// The average-rate-management request that switches bitrate management off.
constexpr int kRateManageAvgOff = 0x12;

// Each pointer takes its type from the library header through decltype, so a resolved symbol is
// called with exactly the header's signature.
struct VorbisEncodeApi {
    decltype(&::vorbis_block_clear) blockClear;
    decltype(&::vorbis_bitrate_flushpacket) bitrateFlushpacket;
    decltype(&::vorbis_bitrate_addblock) bitrateAddblock;
    decltype(&::vorbis_analysis) analysis;
    decltype(&::vorbis_analysis_blockout) analysisBlockout;
    decltype(&::vorbis_analysis_wrote) analysisWrote;
    decltype(&::vorbis_analysis_headerout) analysisHeaderout;
    decltype(&::vorbis_block_init) blockInit;
    decltype(&::vorbis_analysis_init) analysisInit;
    decltype(&::vorbis_encode_setup_init) encodeSetupInit;
    decltype(&::vorbis_encode_ctl) encodeCtl;
    decltype(&::vorbis_encode_setup_managed) encodeSetupManaged;
    decltype(&::vorbis_encode_init) encodeInit;
    decltype(&::vorbis_encode_init_vbr) encodeInitVbr;
    decltype(&::ogg_stream_clear) streamClear;
    decltype(&::ogg_page_eos) pageEos;
    decltype(&::ogg_stream_pageout) streamPageout;
    decltype(&::ogg_stream_flush) streamFlush;
    decltype(&::ogg_stream_packetin) streamPacketin;
    decltype(&::ogg_stream_init) streamInit;
    decltype(&::vorbis_info_init) infoInit;
    decltype(&::vorbis_info_clear) infoClear;
    decltype(&::vorbis_comment_clear) commentClear;
    decltype(&::vorbis_dsp_clear) dspClear;
    decltype(&::vorbis_comment_add_tag) commentAddTag;
    decltype(&::vorbis_comment_init) commentInit;
    decltype(&::vorbis_analysis_buffer) analysisBuffer;

    // Each name is looked up in the library that exports it: ogg_* in Ogg, vorbis_encode_* in
    // VorbisEnc, the rest in Vorbis. The && chain stops at the first missing symbol and leaves the
    // later pointers unset.
    bool Resolve(const PluginLibrary& ogg, const PluginLibrary& vorbis, const PluginLibrary& enc) {
        return vorbis.Resolve("vorbis_block_clear", blockClear) &&
               vorbis.Resolve("vorbis_bitrate_flushpacket", bitrateFlushpacket) &&
               vorbis.Resolve("vorbis_bitrate_addblock", bitrateAddblock) &&
               vorbis.Resolve("vorbis_analysis", analysis) &&
               vorbis.Resolve("vorbis_analysis_blockout", analysisBlockout) &&
               vorbis.Resolve("vorbis_analysis_wrote", analysisWrote) &&
               vorbis.Resolve("vorbis_analysis_headerout", analysisHeaderout) &&
               vorbis.Resolve("vorbis_block_init", blockInit) &&
               vorbis.Resolve("vorbis_analysis_init", analysisInit) &&
               enc.Resolve("vorbis_encode_setup_init", encodeSetupInit) &&
               enc.Resolve("vorbis_encode_ctl", encodeCtl) &&
               enc.Resolve("vorbis_encode_setup_managed", encodeSetupManaged) &&
               enc.Resolve("vorbis_encode_init", encodeInit) &&
               enc.Resolve("vorbis_encode_init_vbr", encodeInitVbr) &&
               ogg.Resolve("ogg_stream_clear", streamClear) &&
               ogg.Resolve("ogg_page_eos", pageEos) &&
               ogg.Resolve("ogg_stream_pageout", streamPageout) &&
               ogg.Resolve("ogg_stream_flush", streamFlush) &&
               ogg.Resolve("ogg_stream_packetin", streamPacketin) &&
               ogg.Resolve("ogg_stream_init", streamInit) &&
               vorbis.Resolve("vorbis_info_init", infoInit) &&
               vorbis.Resolve("vorbis_info_clear", infoClear) &&
               vorbis.Resolve("vorbis_comment_clear", commentClear) &&
               vorbis.Resolve("vorbis_dsp_clear", dspClear) &&
               vorbis.Resolve("vorbis_comment_add_tag", commentAddTag) &&
               vorbis.Resolve("vorbis_comment_init", commentInit) &&
               vorbis.Resolve("vorbis_analysis_buffer", analysisBuffer);
    }
};

// The encoder's library state, released in reverse order of what was set up.
struct EncoderState {
    explicit EncoderState(const VorbisEncodeApi& api) : api(api) {}
    // Only what the ready flags mark is cleared, in the reverse of Run's setup order, so an early
    // return after vorbis_info_init alone still releases vi.
    ~EncoderState() {
        if (streamReady) api.streamClear(&os);
        if (blockReady) api.blockClear(&vb);
        if (dspReady) api.dspClear(&vd);
        if (commentReady) api.commentClear(&vc);
        if (infoReady) api.infoClear(&vi);
    }
    EncoderState(const EncoderState&) = delete;
    EncoderState& operator=(const EncoderState&) = delete;

    const VorbisEncodeApi& api;
    vorbis_info vi{};
    vorbis_comment vc{};
    vorbis_dsp_state vd{};
    vorbis_block vb{};
    ogg_stream_state os{};
    // Run sets each flag right after its init call succeeds, never before.
    bool infoReady = false, commentReady = false, dspReady = false, blockReady = false,
         streamReady = false;
};

// Writes the page header and then its body; false if either write fails.
bool WritePage(File& out, const ogg_page& og) {
    return out.Write(og.header, size_t(og.header_len)) && out.Write(og.body, size_t(og.body_len));
}

// Built fresh for one step and used through Run alone; the resolved pointers and the end-of-stream
// flag live only as long as that call.
class Encoder {
  public:
    Encoder(ConversionTask& task, int32_t base) : task_(task), base_(base) {}
    StepOutcome Run();

  private:
    bool Setup(EncoderState& e, int channels, uint32_t rate);
    bool Feed(EncoderState& e, const int16_t* pcm, size_t frames, int channels);
    bool Drain(EncoderState& e, File& out);

    ConversionTask& task_;
    int32_t base_;
    VorbisEncodeApi api_{};
    // Set once a page carrying the end-of-stream mark is written; after that neither Drain nor the
    // final flush writes another page.
    bool eos_ = false;
};

// The rate passed in is the declared output rate, so the 160 kbit/s cap follows the resampled
// rate, not the source's. Any bitrate mode outside 1 to 3 returns false, which Run reports as
// refused settings.
bool Encoder::Setup(EncoderState& e, int channels, uint32_t rate) {
    const auto& s = *task_.Settings<OggVorbisSettings>();
    const long bitrate = long(OggNominalBitrate(s, rate));
    switch (s.bitrateMode) {
        case 1:
            return api_.encodeInitVbr(&e.vi, channels, long(rate), s.quality) == 0;
        case 2:
            return api_.encodeInit(&e.vi, channels, long(rate), -1, bitrate, -1) == 0;
        case 3:
            // Managed setup at the nominal bitrate with no minimum or maximum, then the request
            // that switches management off, then the setup is finalised; all three must return 0.
            return api_.encodeSetupManaged(&e.vi, channels, long(rate), -1, bitrate, -1) == 0 &&
                   api_.encodeCtl(&e.vi, kRateManageAvgOff, nullptr) == 0 &&
                   api_.encodeSetupInit(&e.vi) == 0;
        default:
            return false;
    }
}

// Hands interleaved 16-bit frames of the encoder's channel count to the analysis buffer.
bool Encoder::Feed(EncoderState& e, const int16_t* pcm, size_t frames, int channels) {
    // An empty batch (a resampler that has yielded nothing yet) must not reach
    // vorbis_analysis_wrote, since a count of 0 there marks the end of input.
    if (frames == 0) return true;
    // The buffer holds one plane per channel; the interleaved samples are split into them and
    // scaled by 1/32768, so 16384 becomes 0.5 and -32768 becomes -1.0.
    float** buffer = api_.analysisBuffer(&e.vd, int(frames));
    if (!buffer) return false;
    for (int c = 0; c < channels; ++c) {
        float* dst = buffer[c];
        for (size_t i = 0; i < frames; ++i)
            dst[i] = float(pcm[i * size_t(channels) + size_t(c)]) / 32768.0f;
    }
    return api_.analysisWrote(&e.vd, int(frames)) == 0;
}

// Encodes every block the analysis has ready and writes each full page; a codec error fails.
bool Encoder::Drain(EncoderState& e, File& out) {
    // Returns 1 while a block is ready. Analysis passes no packet because packets come out through
    // the bitrate calls below.
    while (api_.analysisBlockout(&e.vd, &e.vb) == 1) {
        if (api_.analysis(&e.vb, nullptr) != 0 || api_.bitrateAddblock(&e.vb) != 0) return false;
        ogg_packet op;
        int flushed;
        // Gives 1 for each packet, 0 when none is left and a negative value on error, which is
        // checked once the loop ends.
        while ((flushed = api_.bitrateFlushpacket(&e.vd, &op)) == 1) {
            if (api_.streamPacketin(&e.os, &op) != 0) return false;
            ogg_page og;
            // Returns nonzero only once a page is full; what remains goes out in Run's final
            // flush.
            while (!eos_ && api_.streamPageout(&e.os, &og) != 0) {
                if (!WritePage(out, og)) return false;
                if (api_.pageEos(&og)) eos_ = true;
            }
        }
        if (flushed < 0) return false;
    }
    return true;
}

StepOutcome Encoder::Run() {
    if (!task_.Settings<OggVorbisSettings>())
        return StepOutcome::Failed(FailReason::LayoutNotSupported, "no settings");
    const auto& settings = *task_.Settings<OggVorbisSettings>();
    // Only 16-bit mono or stereo PCM fits the reads below; anything else is refused.
    EncoderSource source;
    if (auto failure = OpenEncoderSource(task_, kEncOggVorbisEngine, source)) return *failure;
    File& in = source.in;
    const WavAudio& header = source.wav;
    const uint64_t total = header.dataLength;
    File out = File::Create(task_.destination);
    if (!out) return StepOutcome::Failed(FailReason::WriteFailed);
    PluginLibrary ogg("Ogg");
    PluginLibrary vorbis("Vorbis");
    PluginLibrary vorbisEnc("VorbisEnc");
    // When all three load but a symbol is missing, the VorbisEnc library is what PluginFailure is
    // given.
    if (!ogg.IsLoaded() || !vorbis.IsLoaded() || !vorbisEnc.IsLoaded() ||
        !api_.Resolve(ogg, vorbis, vorbisEnc)) {
        return PluginFailure(!ogg.IsLoaded() ? ogg : !vorbis.IsLoaded() ? vorbis : vorbisEnc);
    }

    // A mono source the target keeps mono is encoded as one channel.
    const int channels = header.channels == 1 && task_.keepMono ? 1 : settings.channelCount;
    // Covers a channelCount setting other than 1 or 2 on sources not kept mono.
    if (channels != 1 && channels != 2) return StepOutcome::Failed(FailReason::LayoutNotSupported);
    const uint32_t sourceRate = header.sampleRate;
    // Rate mode 1 keeps the source rate; every other mode takes resampleRate, and a negative one
    // clamps to 0 and is refused just below.
    const uint32_t rate =
        settings.sampleRateMode == 1 ? sourceRate : uint32_t(std::max(settings.resampleRate, 0));
    if (sourceRate == 0 || rate == 0) return StepOutcome::Failed(FailReason::LayoutNotSupported);
    std::unique_ptr<Resampler> resampler;
    // The resampler works at the encoder's channel count, after ConvertPcm16Frames has mapped the
    // source channels.
    if (rate != sourceRate) {
        resampler = std::make_unique<Resampler>(sourceRate, rate, unsigned(channels));
        if (!resampler->Ok()) return StepOutcome::Failed(FailReason::CodecError);
    }

    // The info, comment, analysis and block states and the stream are set up in that order; each
    // flag is raised straight after its init, so the destructor clears exactly what exists.
    EncoderState e(api_);
    api_.infoInit(&e.vi);
    e.infoReady = true;
    if (!Setup(e, channels, rate))
        return StepOutcome::Failed(FailReason::CodecError, "the encoder refused the settings");
    api_.commentInit(&e.vc);
    e.commentReady = true;
    if (api_.analysisInit(&e.vd, &e.vi) != 0) return StepOutcome::Failed(FailReason::CodecError);
    e.dspReady = true;
    if (api_.blockInit(&e.vd, &e.vb) != 0) return StepOutcome::Failed(FailReason::CodecError);
    e.blockReady = true;
    // The serial mixes random_device with the clock and is masked to 31 bits so the int passed to
    // ogg_stream_init stays non-negative.
    std::random_device entropy;
    std::mt19937 serial(entropy() ^
                        uint32_t(std::chrono::system_clock::now().time_since_epoch().count()));
    if (api_.streamInit(&e.os, int(serial() & 0x7FFFFFFF)) != 0)
        return StepOutcome::Failed(FailReason::CodecError);
    e.streamReady = true;

    ogg_packet id, comment, code;
    // The identification, comment and codebook packets go into the stream in that order, ahead of
    // any audio.
    if (api_.analysisHeaderout(&e.vd, &e.vc, &id, &comment, &code) != 0)
        return StepOutcome::Failed(FailReason::CodecError);
    if (api_.streamPacketin(&e.os, &id) != 0 || api_.streamPacketin(&e.os, &comment) != 0 ||
        api_.streamPacketin(&e.os, &code) != 0) {
        return StepOutcome::Failed(FailReason::CodecError);
    }
    // The audio starts on a page of its own.
    ogg_page og;
    // Flushes repeatedly until no header data remains, each page written as it comes.
    while (api_.streamFlush(&e.os, &og) != 0) {
        if (!WritePage(out, og)) return StepOutcome::Failed(FailReason::WriteFailed);
    }

    // Reads start at the data chunk: header bytes are not audio.
    const size_t frameBytes = 2 * size_t(header.channels);
    // The raw buffer is sized by the source's channels and the PCM buffer by the encoder's,
    // because ConvertPcm16Frames reads the one layout and writes the other.
    std::vector<uint8_t> raw(kFramesPerRead * frameBytes);
    std::vector<int16_t> pcm(kFramesPerRead * size_t(channels));
    std::vector<int16_t> resampled;
    AudioChunks chunks(in, total);
    LoudnessMeter meter;
    if (!chunks.TakeLevel(task_, meter, header, unsigned(channels)))
        return StepOutcome::Failed(FailReason::SourceUnreadable);
    // Next returns the bytes read; 0 ends the loop.
    while (const size_t n = chunks.Next(raw)) {
        const size_t frames =
            ConvertPcm16Frames(raw.data(), n, header.channels, unsigned(channels), pcm.data());
        if (resampler) {
            resampled.clear();
            if (!resampler->Process(pcm.data(), frames, resampled) ||
                !Feed(e, resampled.data(), resampled.size() / size_t(channels), channels)) {
                return StepOutcome::Failed(FailReason::CodecError);
            }
        } else if (!Feed(e, pcm.data(), frames, channels)) {
            return StepOutcome::Failed(FailReason::CodecError);
        }
        // Draining after every read writes finished pages as they appear rather than holding the
        // whole file in the stream.
        if (!Drain(e, out)) return StepOutcome::Failed(FailReason::WriteFailed);
        // Cancel is checked only after the read's pages are out, so a cancelled file ends on a
        // complete page.
        if (task_.cancel.load() != 0) return StepOutcome::Cancelled();
        chunks.ShowProgress(task_, base_);
    }
    if (!chunks.Complete()) return StepOutcome::Failed(FailReason::SourceUnreadable);
    if (resampler) {
        resampled.clear();
        // The resampler's held tail is fed before end of input is marked; fed afterwards it would
        // be lost.
        if (!resampler->Flush(resampled) ||
            !Feed(e, resampled.data(), resampled.size() / size_t(channels), channels)) {
            return StepOutcome::Failed(FailReason::CodecError);
        }
    }
    // A count of 0 ends the input; the last Drain then emits the final packets and the page marked
    // end of stream.
    if (api_.analysisWrote(&e.vd, 0) != 0 || !Drain(e, out))
        return StepOutcome::Failed(FailReason::WriteFailed);
    // Whatever the last packet left in the stream goes out as the final page.
    while (!eos_ && api_.streamFlush(&e.os, &og) != 0) {
        if (!WritePage(out, og)) return StepOutcome::Failed(FailReason::WriteFailed);
        if (api_.pageEos(&og)) eos_ = true;
    }
    // Close can still fail on buffered bytes, so the file counts as written only after it
    // succeeds.
    if (!out.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    // Loudness is kept only for a file that finished.
    task_.KeepLoudness(meter);
    return StepOutcome::Done();
}

}  // namespace

void EncOggVorbisThread(ConversionTask* task) {
    // Each run builds its own Encoder, so no resolved pointers or end-of-stream flag pass between
    // files.
    RunEngineStep(task, [](ConversionTask& t, int32_t base) { return Encoder(t, base).Run(); });
}

// No EngineTurn is taken: every library state sits in the per-call EncoderState, so maxAtOnce is
// 0, and the layouts accept 16-bit sources of one or two channels.
const EngineDescriptor kEncOggVorbisEngine{
    .id = engine_ids::kEncOggVorbis,
    .routine = &EncOggVorbisThread,
    .readsPipe = true,
    .writesPipe = false,
    .maxAtOnce = 0,
    .layouts = {kWidth16, 2},
};

}  // namespace vlk
