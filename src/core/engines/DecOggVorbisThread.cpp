// SPDX-License-Identifier: GPL-3.0-or-later
// DecOggVorbisThread: Ogg Vorbis (chained streams too) to 16-bit PCM WAV through the Ogg and
// Vorbis plug-ins, channels in WAV order, leading samples before a stream's start dropped.
#include "engines/DecOggVorbisThread.h"

#include <ogg/ogg.h>  // types only: the codec is the dlopen'd plug-ins
#include <vorbis/codec.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmWriter.h"

namespace vlk {

namespace {

constexpr size_t kReadSize = 4096;
constexpr size_t kConvertValues = 4096;
// Nothing is read from the comment header here (tags are copied by their own bounded reader).
// One larger than this is dropped page by page and an empty one is given to the codec instead,
// so a huge comment never comes into memory whole.
constexpr long kMaxCommentHeader = 1 << 20;
// A comment header with an empty vendor string, no comments and the framing bit.
constexpr std::array<unsigned char, 16> kEmptyCommentHeader{3, 'v', 'o', 'r', 'b', 'i', 's', 0,
                                                            0, 0,   0,   0,   0,   0,   0,   1};

// Whether a packet ends on this page: one of its lacing values is below 255.
bool PageEndsPacket(const ogg_page& page) {
    if (page.header_len < 27) return false;
    const long segments = page.header[26];
    for (long i = 0; i < segments && 27 + i < page.header_len; ++i) {
        if (page.header[27 + i] < 255) return true;
    }
    return false;
}

// The most audio held before the first granule position; real first pages hold well under this.
constexpr size_t kMaxHeldBytes = size_t(8) << 20;

// Vorbis orders its channels its own way (centre second, LFE last); the writer takes WAV order.
// Row n-1 gives, for each WAV channel of an n-channel stream, the Vorbis channel that feeds it.
// Past eight channels the order is the application's, and is kept.
constexpr uint8_t kVorbisToWav[8][8] = {
    {0},
    {0, 1},
    {0, 2, 1},                 // L C R -> FL FR FC
    {0, 1, 2, 3},              // FL FR RL RR
    {0, 2, 1, 3, 4},           // FL C FR RL RR -> FL FR FC BL BR
    {0, 2, 1, 5, 3, 4},        // FL C FR RL RR LFE -> FL FR FC LFE BL BR
    {0, 2, 1, 6, 5, 3, 4},     // FL C FR SL SR RC LFE -> FL FR FC LFE BC SL SR
    {0, 2, 1, 7, 5, 6, 3, 4},  // FL C FR SL SR RL RR LFE -> FL FR FC LFE BL BR SL SR
};

struct VorbisDecodeApi {
    decltype(&::vorbis_block_clear) blockClear;
    decltype(&::vorbis_synthesis_read) synthesisRead;
    decltype(&::vorbis_synthesis_pcmout) synthesisPcmout;
    decltype(&::vorbis_synthesis_blockin) synthesisBlockin;
    decltype(&::vorbis_synthesis) synthesis;
    decltype(&::vorbis_block_init) blockInit;
    decltype(&::vorbis_synthesis_init) synthesisInit;
    decltype(&::vorbis_synthesis_headerin) synthesisHeaderin;
    decltype(&::ogg_sync_clear) syncClear;
    decltype(&::ogg_stream_clear) streamClear;
    decltype(&::ogg_page_eos) pageEos;
    decltype(&::ogg_stream_packetout) streamPacketout;
    decltype(&::ogg_stream_pagein) streamPagein;
    decltype(&::ogg_stream_reset) streamReset;
    decltype(&::ogg_stream_init) streamInit;
    decltype(&::ogg_page_serialno) pageSerialno;
    decltype(&::ogg_sync_pageout) syncPageout;
    decltype(&::ogg_sync_wrote) syncWrote;
    decltype(&::ogg_sync_init) syncInit;
    decltype(&::vorbis_comment_init) commentInit;
    decltype(&::vorbis_info_init) infoInit;
    decltype(&::vorbis_info_clear) infoClear;
    decltype(&::vorbis_comment_clear) commentClear;
    decltype(&::vorbis_dsp_clear) dspClear;
    decltype(&::ogg_sync_buffer) syncBuffer;

    bool Resolve(const PluginLibrary& ogg, const PluginLibrary& vorbis) {
        return vorbis.Resolve("vorbis_block_clear", blockClear) &&
               vorbis.Resolve("vorbis_synthesis_read", synthesisRead) &&
               vorbis.Resolve("vorbis_synthesis_pcmout", synthesisPcmout) &&
               vorbis.Resolve("vorbis_synthesis_blockin", synthesisBlockin) &&
               vorbis.Resolve("vorbis_synthesis", synthesis) &&
               vorbis.Resolve("vorbis_block_init", blockInit) &&
               vorbis.Resolve("vorbis_synthesis_init", synthesisInit) &&
               vorbis.Resolve("vorbis_synthesis_headerin", synthesisHeaderin) &&
               ogg.Resolve("ogg_sync_clear", syncClear) &&
               ogg.Resolve("ogg_stream_clear", streamClear) &&
               ogg.Resolve("ogg_page_eos", pageEos) &&
               ogg.Resolve("ogg_stream_packetout", streamPacketout) &&
               ogg.Resolve("ogg_stream_pagein", streamPagein) &&
               ogg.Resolve("ogg_stream_reset", streamReset) &&
               ogg.Resolve("ogg_stream_init", streamInit) &&
               ogg.Resolve("ogg_page_serialno", pageSerialno) &&
               ogg.Resolve("ogg_sync_pageout", syncPageout) &&
               ogg.Resolve("ogg_sync_wrote", syncWrote) && ogg.Resolve("ogg_sync_init", syncInit) &&
               vorbis.Resolve("vorbis_comment_init", commentInit) &&
               vorbis.Resolve("vorbis_info_init", infoInit) &&
               vorbis.Resolve("vorbis_info_clear", infoClear) &&
               vorbis.Resolve("vorbis_comment_clear", commentClear) &&
               vorbis.Resolve("vorbis_dsp_clear", dspClear) &&
               ogg.Resolve("ogg_sync_buffer", syncBuffer);
    }
};

// The library state of one logical stream, released in reverse order of what was set up.
struct LogicalStream {
    explicit LogicalStream(const VorbisDecodeApi& api) : api(api) {}
    ~LogicalStream() {
        if (streamReady) api.streamClear(&os);
        if (blockReady) api.blockClear(&vb);
        if (dspReady) api.dspClear(&vd);
        if (infoReady) {
            api.commentClear(&vc);
            api.infoClear(&vi);
        }
    }
    LogicalStream(const LogicalStream&) = delete;
    LogicalStream& operator=(const LogicalStream&) = delete;

    const VorbisDecodeApi& api;
    ogg_stream_state os{};
    vorbis_info vi{};
    vorbis_comment vc{};
    vorbis_dsp_state vd{};
    vorbis_block vb{};
    bool streamReady = false, infoReady = false, dspReady = false, blockReady = false;
};

class Decoder {
  public:
    Decoder(ConversionTask& task, int32_t base) : task_(task), base_(base) {}
    StepOutcome Run();

  private:
    enum class Outcome { kNextStream, kEndOfInput, kNotOgg, kFailed };
    Outcome DecodeStream(File& in, ogg_sync_state& oy);
    size_t ReadMore(File& in, ogg_sync_state& oy);
    bool WritePcm(LogicalStream& s);
    bool DecodePacket(LogicalStream& s, ogg_packet& op);
    size_t HeldFrames() const { return held_.size() / (2 * size_t(channels_)); }
    // Writes the held start of a stream but its first dropFrames, and holds nothing more.
    bool ReleaseHeld(size_t dropFrames);

    ConversionTask& task_;
    int32_t base_;
    VorbisDecodeApi api_{};
    uint64_t sourceSize_ = 0;
    uint64_t bytesRead_ = 0;
    PcmWriter* writer_ = nullptr;
    bool layoutRefused_ = false;
    bool layoutChanged_ = false;  // a chained stream has another rate or channel count
    bool writeFailed_ = false;    // decoding stopped because the output could not be written
    int channels_ = 0;
    long sampleRate_ = 0;
    std::array<int16_t, kConvertValues> convert_{};
    // The start of a stream, 16-bit samples in the machine's byte order: its audio is held until
    // the first granule position says how much of it comes before the stream's first sample.
    bool startKnown_ = false;
    std::vector<uint8_t> held_;
    // Added to every later granule position, so that the library's own bookkeeping (which cuts
    // the end of the last page) counts from the samples it really decoded.
    int64_t granuleShift_ = 0;
};

size_t Decoder::ReadMore(File& in, ogg_sync_state& oy) {
    char* buffer = api_.syncBuffer(&oy, long(kReadSize));
    if (!buffer) return 0;
    const size_t got = in.Read(buffer, kReadSize);
    bytesRead_ += got;
    api_.syncWrote(&oy, long(got));
    return got;
}

bool Decoder::WritePcm(LogicalStream& s) {
    const int channels = s.vi.channels;
    const int maxFrames = int(kConvertValues) / channels;
    float** pcm = nullptr;
    int ready;
    while ((ready = api_.synthesisPcmout(&s.vd, &pcm)) > 0) {
        const int frames = std::min(ready, maxFrames);
        FloatChannelsToPcm16(pcm, channels <= 8 ? kVorbisToWav[channels - 1] : nullptr,
                             unsigned(channels), size_t(frames), convert_.data());
        if (!startKnown_) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(convert_.data());
            held_.insert(held_.end(), bytes, bytes + 2 * size_t(channels) * size_t(frames));
        } else if (!writer_->WriteNative(convert_.data(), size_t(frames))) {
            return !(writeFailed_ = true);
        }
        api_.synthesisRead(&s.vd, frames);
    }
    return true;
}

// Decodes one audio packet. The first granule position of a stream that is not also its last
// may be smaller than the samples decoded up to it: the difference is decoded but comes before
// the stream's start, and is dropped, as the Vorbis format asks.
bool Decoder::DecodePacket(LogicalStream& s, ogg_packet& op) {
    const int64_t granule = op.granulepos;
    if (!startKnown_) {
        // The library would cut such a difference from the samples not yet read, which by
        // then are the end of the page rather than its beginning: we cut it ourselves.
        if (!op.e_o_s) op.granulepos = -1;
    } else if (granule != -1) {
        op.granulepos = granule + granuleShift_;
    }
    if (api_.synthesis(&s.vb, &op) == 0) api_.synthesisBlockin(&s.vd, &s.vb);
    if (!WritePcm(s)) return false;
    // A stream that goes on without a position is not held for ever: it starts where it starts.
    if (!startKnown_ && granule == -1 && held_.size() > kMaxHeldBytes) return ReleaseHeld(0);
    if (startKnown_ || granule == -1) return true;
    const int64_t decoded = int64_t(HeldFrames());
    const int64_t early = op.e_o_s ? 0 : std::clamp<int64_t>(decoded - granule, 0, decoded);
    granuleShift_ = early;
    return ReleaseHeld(size_t(early));
}

bool Decoder::ReleaseHeld(size_t dropFrames) {
    startKnown_ = true;
    const size_t frameBytes = 2 * size_t(channels_);
    const bool written =
        writer_->WriteNative(held_.data() + dropFrames * frameBytes, HeldFrames() - dropFrames);
    held_.clear();
    held_.shrink_to_fit();
    return written || !(writeFailed_ = true);
}

Decoder::Outcome Decoder::DecodeStream(File& in, ogg_sync_state& oy) {
    size_t got = ReadMore(in, oy);
    ogg_page og;
    // Bytes before the first page (a RIFF wrapper, say) are skipped as libogg finds the page.
    int found;
    while ((found = api_.syncPageout(&oy, &og)) < 0) {
    }
    if (found != 1) {
        if (got < kReadSize) return Outcome::kEndOfInput;
        // A first read without a page: whatever this file is, it holds no Ogg stream.
        return channels_ == 0 ? Outcome::kNotOgg : Outcome::kFailed;
    }
    LogicalStream s(api_);
    api_.streamInit(&s.os, api_.pageSerialno(&og));
    s.streamReady = true;
    api_.infoInit(&s.vi);
    api_.commentInit(&s.vc);
    s.infoReady = true;
    if (api_.streamPagein(&s.os, &og) < 0) {
        return got < kReadSize ? Outcome::kEndOfInput : Outcome::kFailed;
    }
    ogg_packet op;
    if (api_.streamPacketout(&s.os, &op) != 1) return Outcome::kFailed;
    if (api_.synthesisHeaderin(&s.vi, &s.vc, &op) < 0) return Outcome::kFailed;

    int headers = 1;
    long commentBytes = 0;
    bool droppingComment = false;
    while (headers < 3) {
        while (headers < 3) {
            const int result = api_.syncPageout(&oy, &og);
            if (result == 0) break;
            if (result < 0) continue;
            const bool ours = api_.pageSerialno(&og) == s.os.serialno;
            if (ours && headers == 1 && !droppingComment) {
                commentBytes += og.body_len;
                if (commentBytes > kMaxCommentHeader) {
                    // What the stream holds of the comment goes, and the codec gets an empty one.
                    api_.streamReset(&s.os);
                    ogg_packet empty{};
                    empty.packet = const_cast<unsigned char*>(kEmptyCommentHeader.data());
                    empty.bytes = long(kEmptyCommentHeader.size());
                    empty.packetno = 1;
                    if (api_.synthesisHeaderin(&s.vi, &s.vc, &empty) < 0) return Outcome::kFailed;
                    headers = 2;
                    droppingComment = true;
                }
            }
            if (ours && droppingComment) {
                if (!PageEndsPacket(og)) continue;  // all of this page is more of the comment
                // The stream holds no start of the packet this page continues, so libogg skips
                // the comment's last segments and keeps the setup header that follows them.
                droppingComment = false;
            }
            api_.streamPagein(&s.os, &og);
            while (headers < 3) {
                const int packet = api_.streamPacketout(&s.os, &op);
                if (packet == 0) break;
                if (packet < 0 || api_.synthesisHeaderin(&s.vi, &s.vc, &op) < 0) {
                    return Outcome::kFailed;
                }
                ++headers;
            }
        }
        // A first page followed by endless garbage keeps this loop reading: it must stop too.
        if (task_.cancel.load() != 0) return Outcome::kFailed;
        if (headers < 3 && ReadMore(in, oy) == 0) return Outcome::kFailed;
    }

    // Every stream of a chained file lands in one WAV: its layout must stay the same.
    if (s.vi.channels < 1 || s.vi.rate < 1) return Outcome::kFailed;
    if (channels_ != 0 && (s.vi.channels != channels_ || s.vi.rate != sampleRate_)) {
        layoutChanged_ = true;
        return Outcome::kFailed;
    }
    startKnown_ = false;
    granuleShift_ = 0;
    if (channels_ == 0 && !writer_->SetFormat({uint16_t(std::min(s.vi.channels, 0xFFFF)), 2, false,
                                               uint32_t(s.vi.rate)})) {
        layoutRefused_ = true;
        return Outcome::kFailed;
    }
    channels_ = s.vi.channels;
    sampleRate_ = s.vi.rate;
    if (api_.synthesisInit(&s.vd, &s.vi) != 0) return Outcome::kFailed;
    s.dspReady = true;
    if (api_.blockInit(&s.vd, &s.vb) != 0) return Outcome::kFailed;
    s.blockReady = true;

    bool eos = false;
    while (!eos) {
        while (!eos) {
            const int result = api_.syncPageout(&oy, &og);
            if (result == 0) break;
            if (result < 0) continue;  // a gap: carry on with the next page
            api_.streamPagein(&s.os, &og);
            for (;;) {
                const int packet = api_.streamPacketout(&s.os, &op);
                if (packet == 0) break;
                if (packet < 0) continue;
                if (!DecodePacket(s, op)) return Outcome::kFailed;
            }
            if (api_.pageEos(&og)) eos = true;
        }
        if (sourceSize_ > 0) {
            const uint64_t done = std::min(bytesRead_, sourceSize_);
            task_.progress.store(base_ + int32_t(done * uint64_t(task_.span) / sourceSize_));
        }
        if (task_.cancel.load() != 0) return Outcome::kFailed;
        if (!eos && ReadMore(in, oy) == 0) eos = true;
    }
    // A stream cut off before any page gave a position: what it decoded is all there is.
    if (!startKnown_ && !held_.empty() && !ReleaseHeld(0)) return Outcome::kFailed;
    return Outcome::kNextStream;
}

StepOutcome Decoder::Run() {
    File::OpenError why{};
    File in = File::OpenRead(task_.source, &why);
    if (!in) return SourceOpenFailure(why);
    File out = CreateStepDestination(task_);
    if (!out) return StepOutcome::Failed(FailReason::WriteFailed);
    PcmWriter writer(out, StepLayout(task_));
    writer.MeasureFor(task_);
    writer_ = &writer;
    PluginLibrary ogg("Ogg");
    PluginLibrary vorbis("Vorbis");
    if (!ogg.IsLoaded() || !vorbis.IsLoaded() || !api_.Resolve(ogg, vorbis))
        return PluginFailure(!ogg.IsLoaded() ? ogg : vorbis);

    sourceSize_ = in.Size().value_or(0);
    if (!writer.BeginUnknown()) return StepOutcome::Failed(FailReason::WriteFailed);

    ogg_sync_state oy;
    api_.syncInit(&oy);
    struct SyncClear {
        const VorbisDecodeApi& api;
        ogg_sync_state& oy;
        ~SyncClear() { api.syncClear(&oy); }
    } syncClear{api_, oy};

    for (;;) {
        const Outcome outcome = DecodeStream(in, oy);
        if (outcome == Outcome::kNotOgg) return StepOutcome::Failed(FailReason::NoAudio);
        if (layoutRefused_) return StepOutcome::Failed(FailReason::LayoutNotSupported);
        // Chosen over resampling and remixing the later streams: a file whose parts differ is
        // refused whole, and says why.
        if (layoutChanged_)
            return StepOutcome::Failed(FailReason::LayoutNotSupported,
                                       "a chained stream changes the rate or channel count");
        if (writeFailed_) return StepOutcome::Failed(FailReason::WriteFailed);
        if (outcome == Outcome::kFailed) return StepOutcome::Failed(FailReason::CodecError);
        if (outcome == Outcome::kEndOfInput) break;
    }
    // An empty source, or one that gave no audio at all, is not an Ogg Vorbis file.
    if (writer.FramesIn() == 0) return StepOutcome::Failed(FailReason::NoAudio);
    if (!writer.Finish()) return StepOutcome::Failed(FailReason::WriteFailed);
    if (!out.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    return StepOutcome::Done();
}

}  // namespace

void DecOggVorbisThread(ConversionTask* task) {
    if (FailUnknownLayout(task)) return;
    RunEngineStep(task, [](ConversionTask& t, int32_t base) { return Decoder(t, base).Run(); });
}

const EngineDescriptor kDecOggVorbisEngine{
    .id = engine_ids::kDecOggVorbis,
    .routine = &DecOggVorbisThread,
    .readsPipe = false,
    .writesPipe = true,
    .maxAtOnce = 0,
    .layouts = {},
};

}  // namespace vlk
