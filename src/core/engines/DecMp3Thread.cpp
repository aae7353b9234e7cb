// SPDX-License-Identifier: GPL-3.0-or-later
// DecMp3Thread: MPEG audio to 16-bit stereo PCM WAV through the libmpg123 plug-in, or the libMAD
// plug-in where libmpg123 is absent.
#include "engines/DecMp3Thread.h"

#include <mad.h>     // types only: the decoders are dlopen'd plug-ins
#include <mpg123.h>  // likewise

#include <array>
#include <cstring>
#include <vector>

#include "ByteOrder.h"
#include "Id3v2.h"
#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/PcmWriter.h"
#include "library/MPAFile.h"
#include "library/VBRHeader.h"

namespace vlk {

int16_t DitherToPcm16(int32_t sample, uint32_t& state) {
    // 64-bit sums: a sample far beyond full scale clips instead of wrapping round.
    int64_t s = int64_t(sample) + 4096;
    const uint32_t next = state * 1664525u + 1013904223u;
    s += int64_t(next & 0x1FFFu) - int64_t(state & 0x1FFFu);
    state = next;
    if (s >= 0x10000000) {
        s = 0x0FFFFFFF;
    } else if (s < -0x10000000) {
        s = -0x10000000;
    }
    return int16_t((s & ~int64_t(0x1FFF)) >> 13);
}

namespace {

constexpr size_t kInputSize = 40960;
// Zeros fed after the last byte of the file: they complete a last frame the file cut short (the
// longest free-format frame included), which is then decoded as far as it goes, as players do.
constexpr size_t kTailZeros = 8192;
// libmad's synthesis lags its input by this many samples; LAME's delay figure leaves it out.
constexpr uint32_t kDecoderDelay = 529;

struct MadApi {
    decltype(&::mad_synth_init) synthInit;
    decltype(&::mad_frame_init) frameInit;
    decltype(&::mad_frame_finish) frameFinish;
    decltype(&::mad_stream_init) streamInit;
    decltype(&::mad_stream_finish) streamFinish;
    decltype(&::mad_frame_decode) frameDecode;
    decltype(&::mad_synth_frame) synthFrame;
    decltype(&::mad_stream_buffer) streamBuffer;

    bool Resolve(const PluginLibrary& lib) {
        return lib.Resolve("mad_synth_init", synthInit) &&
               lib.Resolve("mad_frame_init", frameInit) &&
               lib.Resolve("mad_frame_finish", frameFinish) &&
               lib.Resolve("mad_stream_init", streamInit) &&
               lib.Resolve("mad_stream_finish", streamFinish) &&
               lib.Resolve("mad_frame_decode", frameDecode) &&
               lib.Resolve("mad_synth_frame", synthFrame) &&
               lib.Resolve("mad_stream_buffer", streamBuffer);
    }
};

// libmpg123 decodes MPEG audio in about a third of libmad's instructions; both are driven from the
// same confirmed first frame and trimmed by the same tag, so either gives the same stream.
struct Mpg123Api {
    decltype(&::mpg123_init) init;
    decltype(&::mpg123_new) create;
    decltype(&::mpg123_delete) destroy;
    decltype(&::mpg123_param) param;
    decltype(&::mpg123_rates) rates;
    decltype(&::mpg123_format_none) formatNone;
    decltype(&::mpg123_format) format;
    decltype(&::mpg123_open_feed) openFeed;
    decltype(&::mpg123_feed) feed;
    decltype(&::mpg123_decode_frame) decodeFrame;
    decltype(&::mpg123_getformat) getFormat;

    bool Resolve(const PluginLibrary& lib) {
        return lib.Resolve("mpg123_init", init) && lib.Resolve("mpg123_new", create) &&
               lib.Resolve("mpg123_delete", destroy) && lib.Resolve("mpg123_param", param) &&
               lib.Resolve("mpg123_rates", rates) &&
               lib.Resolve("mpg123_format_none", formatNone) &&
               lib.Resolve("mpg123_format", format) && lib.Resolve("mpg123_open_feed", openFeed) &&
               lib.Resolve("mpg123_feed", feed) &&
               lib.Resolve("mpg123_decode_frame", decodeFrame) &&
               lib.Resolve("mpg123_getformat", getFormat);
    }
};

// A Xing/Info or VBRI frame describes the stream and carries no audio. LAME's extension of it
// also gives the encoder delay and end padding, which are not audio either.
struct TagFrame {
    bool present = false;
    uint32_t frames = 0;  // frames of the stream, 0 when the tag does not say
    uint32_t delay = 0;
    uint32_t padding = 0;
    bool gapless = false;  // the encoder wrote its delay and padding (0 is a value, too)
};

TagFrame ReadTagFrame(const uint8_t* frame, size_t length) {
    TagFrame tag;
    if (length < 4) return tag;
    const bool lsf = ((frame[1] >> 3) & 3) != 3;
    const bool mono = (frame[3] >> 6) == 3;
    const bool crc = (frame[1] & 1) == 0;
    const size_t tagAt = XingTagPosition(lsf, mono);
    if (length >= kVbriTagPosition + 4 && std::memcmp(frame + kVbriTagPosition, "VBRI", 4) == 0) {
        tag.present = true;
        return tag;
    }
    // Writers differ on whether a CRC word comes before the tag; try both places.
    for (const size_t at : {tagAt, tagAt + (crc ? 2 : 0)}) {
        if (at + 8 > length) continue;
        if (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0) {
            continue;
        }
        tag.present = true;
        const uint32_t flags = LoadBe32(frame + at + 4);
        if ((flags & 1) && at + 12 <= length) tag.frames = LoadBe32(frame + at + 8);
        const size_t ext = at + 8 + XingFieldBytes(flags);
        if (ext + 24 <= length &&
            (std::memcmp(frame + ext, "LAME", 4) == 0 || std::memcmp(frame + ext, "Lavc", 4) == 0 ||
             std::memcmp(frame + ext, "Lavf", 4) == 0)) {
            const uint8_t* p = frame + ext + 21;
            tag.gapless = true;
            tag.delay = (uint32_t(p[0]) << 4) | (p[1] >> 4);
            tag.padding = (uint32_t(p[1] & 0x0F) << 8) | p[2];
        }
        return tag;
    }
    return tag;
}

// Bytes of an ID3v2 tag at the start of the file (0 when there is none).
uint64_t Id3v2Length(File& in) {
    uint8_t head[id3v2::kHeaderBytes];
    return id3v2::TagLength(head, in.Read(head, sizeof head));
}

// Frames that must follow the first one, each confirmed by the same check, before decoding starts.
// One confirmed frame is all the file list asks for, and PCM or noise holds such a pair now and
// then; a run of four headers of one version, layer and rate, each where the last one's length
// says, does not happen by chance.
constexpr int kConfirmingFrames = 3;
// Bytes looked through per step of the search for a sync word: small enough that cancel is seen
// within milliseconds, also in gigabytes of zeros.
constexpr size_t kScanBlock = 65536;

struct StreamStart {
    enum class Kind { Found, NoAudio, Cancelled, Unreadable } kind;
    uint64_t offset = 0;
    uint32_t frameBytes = 0;  // length of the first frame
};

bool SameStream(const CMPAFrameHeader& a, const CMPAFrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

// Whether the frame at `at` is followed by kConfirmingFrames frames of its stream, each found by
// the file list's check right where the one before predicts it (or by the end of the file).
bool RunFollows(const std::string& path, int fd, uint64_t at, const CMPAFrameHeader& first,
                uint64_t size) {
    uint64_t next = at + first.frameDistance;
    for (int n = 0; n < kConfirmingFrames; ++n) {
        if (next + 4 > size) return true;  // a short stream that ends here
        try {
            const CMPAFile successor(path, next, fd);
            const CMPAFrameHeader& frame = successor.firstFrame();
            if (frame.offset != 0 || !SameStream(first, frame) || frame.frameDistance == 0) {
                return false;
            }
            next += frame.frameDistance;
        } catch (const CMPAException&) {
            return false;
        }
    }
    return true;
}

// The first frame at or after `from` that starts a stream: confirmed as the file list confirms a
// first frame (a successor header where its length predicts it) and followed by a run of them.
// Bytes without a sync word are skipped a block at a time; cancel is polled between blocks.
StreamStart FindStreamStart(File& in, const std::string& path, uint64_t from, uint64_t size,
                            ConversionTask& task, int32_t base) {
    std::vector<uint8_t> block(kScanBlock);
    uint64_t pos = from;
    while (pos + 4 <= size) {
        if (task.cancel.load() != 0) return {StreamStart::Kind::Cancelled};
        task.progress.store(base + int32_t(pos * uint64_t(task.span) / size / 10));
        const size_t want = size_t(std::min<uint64_t>(kScanBlock, size - pos));
        if (!in.Seek(pos) || in.Read(block.data(), want) != want) {
            return {StreamStart::Kind::Unreadable};
        }
        size_t i = 0;
        while (i + 1 < want && !(block[i] == 0xFF && (block[i + 1] & 0xE0) == 0xE0)) ++i;
        if (i + 1 >= want) {
            pos += want - 1;  // the last byte may begin a sync word that the next block ends
            continue;
        }
        const uint64_t candidate = pos + i;
        try {
            const CMPAFile mpa(path, candidate, in.Descriptor());
            const CMPAFrameHeader& frame = mpa.firstFrame();
            const uint64_t at = candidate + frame.offset;
            if (RunFollows(path, in.Descriptor(), at, frame, size)) {
                return {StreamStart::Kind::Found, at, frame.frameDistance};
            }
            pos = at + 1;
        } catch (const CMPAException& e) {
            if (e.code() != MpaErrorCode::NoFrameFound) return {StreamStart::Kind::Unreadable};
            pos = candidate + CMPAFrameHeader::kSearchWindow + 1;
        }
    }
    return {StreamStart::Kind::NoAudio};
}

class Decoder {
  public:
    Decoder(ConversionTask& task, int32_t base) : task_(task), base_(base) {}
    StepOutcome Run();

  private:
    bool DecodeMad(const MadApi& mad, File& in);
    bool DecodeMpg123(const Mpg123Api& api, File& in);
    bool Emit(const mad_pcm& pcm, bool stereo);
    bool Emit(const int16_t* frames, size_t count);

    ConversionTask& task_;
    int32_t base_;
    uint64_t sourceSize_ = 0;
    uint64_t bytesRead_ = 0;
    PcmWriter* writer_ = nullptr;
    bool writeFailed_ = false;  // decoding stopped because the output could not be written
    // The last trimEnd_ frames decoded, held back until the end shows whether they are padding.
    std::vector<int16_t> held_;
    uint32_t dither_ = kMp3DitherSeed;
    uint64_t skip_ = 0;     // samples per channel still to drop at the start
    uint64_t trimEnd_ = 0;  // samples per channel to drop at the end
    uint32_t tagFrames_ = 0;
    uint32_t audioFrames_ = 0;
};

StepOutcome Decoder::Run() {
    File in = File::OpenRead(task_.source);
    if (!in) return StepOutcome::Failed(FailReason::SourceUnreadable);
    File out = CreateStepDestination(task_);
    if (!out) return StepOutcome::Failed(FailReason::WriteFailed);
    PcmWriter writer(out, StepLayout(task_));
    writer.MeasureFor(task_);
    writer_ = &writer;
    PluginLibrary mpg123Lib("libMPG123");
    Mpg123Api mpg123{};
    const bool useMpg123 = mpg123Lib.IsLoaded() && mpg123.Resolve(mpg123Lib);
    PluginLibrary madLib;
    MadApi mad{};
    if (!useMpg123) {
        madLib = PluginLibrary("libMAD");
        if (!madLib.IsLoaded() || !mad.Resolve(madLib)) return PluginFailure(madLib);
    }

    sourceSize_ = in.Size().value_or(0);
    // Every library gives stereo 16-bit frames; the rate comes with the first of them.
    if (!writer.SetFormat({2, 2, false, 44100}))
        return StepOutcome::Failed(FailReason::LayoutNotSupported);
    if (!writer.BeginUnknown()) return StepOutcome::Failed(FailReason::WriteFailed);
    // libmad syncs on any 12 set bits, in a tag or in PCM named .mp3 alike: decoding starts only
    // on a confirmed run of frames after the ID3v2 tag.
    const uint64_t id3 = Id3v2Length(in);
    const StreamStart start = FindStreamStart(in, task_.source, id3, sourceSize_, task_, base_);
    switch (start.kind) {
        case StreamStart::Kind::Found:
            break;
        case StreamStart::Kind::NoAudio:
            return StepOutcome::Failed(FailReason::NoAudio);
        case StreamStart::Kind::Cancelled:
            return StepOutcome::Cancelled();
        case StreamStart::Kind::Unreadable:
            return StepOutcome::Failed(FailReason::SourceUnreadable);
    }
    // A Xing/Info or VBRI frame first describes the stream and holds no audio: it is read here and
    // neither library sees it.
    std::vector<uint8_t> first(start.frameBytes);
    if (!in.Seek(start.offset) || in.Read(first.data(), first.size()) != first.size())
        return StepOutcome::Failed(FailReason::SourceUnreadable);
    uint64_t audioStart = start.offset;
    if (const TagFrame tag = ReadTagFrame(first.data(), first.size()); tag.present) {
        audioStart += first.size();
        tagFrames_ = tag.frames;
        // The decoder's own delay is there whatever the encoder's: an encoder that states a
        // delay of 0 still gets its stream trimmed by the decoder's.
        if (tag.gapless) {
            skip_ = tag.delay + kDecoderDelay;
            trimEnd_ = tag.padding > kDecoderDelay ? tag.padding - kDecoderDelay : 0;
        }
    }
    if (!in.Seek(audioStart)) return StepOutcome::Failed(FailReason::SourceUnreadable);
    bytesRead_ = audioStart;

    const bool decoded = useMpg123 ? DecodeMpg123(mpg123, in) : DecodeMad(mad, in);
    if (!decoded) {
        return StepOutcome::Failed(writeFailed_ ? FailReason::WriteFailed : FailReason::CodecError);
    }
    // The encoder's end padding is known only as a count: the frames held back are dropped,
    // unless the stream was cut short and its end is not the end the tag describes.
    const bool complete = tagFrames_ == 0 || audioFrames_ + 1 >= tagFrames_;
    if (!complete && !writer.WriteFrames(held_.data(), held_.size() / 2))
        return StepOutcome::Failed(FailReason::WriteFailed);
    if (writer.FramesIn() == 0) return StepOutcome::Failed(FailReason::NoAudio);
    if (!writer.Finish()) return StepOutcome::Failed(FailReason::WriteFailed);
    if (!out.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    return StepOutcome::Done();
}

bool Decoder::DecodeMad(const MadApi& mad, File& in) {
    std::vector<uint8_t> input(kInputSize + kTailZeros);
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad.streamInit(&stream);
    mad.frameInit(&frame);
    mad.synthInit(&synth);
    struct Finish {
        const MadApi& mad;
        mad_stream& stream;
        mad_frame& frame;
        ~Finish() {
            mad.frameFinish(&frame);
            mad.streamFinish(&stream);
        }
    } finish{mad, stream, frame};

    for (;;) {
        if (stream.buffer == nullptr || stream.error == MAD_ERROR_BUFLEN) {
            // libmad may search a long way for its next sync word without giving a frame.
            if (task_.cancel.load() != 0) return false;
            size_t rest = 0;
            if (stream.next_frame != nullptr) {
                rest = size_t(stream.bufend - stream.next_frame);
                // A rest that fills the buffer cannot hold a frame start: drop it.
                if (rest >= kInputSize) rest = 0;
                std::memmove(input.data(), stream.next_frame, rest);
            }
            const size_t want = kInputSize - rest;
            size_t got = in.Read(input.data() + rest, want);
            bytesRead_ += got;
            if (got == 0) break;
            if (got < want) {
                // The end of the input: the zeros let libmad decode the last frame, whole or cut.
                std::memset(input.data() + rest + got, 0, kTailZeros);
                got += kTailZeros;
            }
            mad.streamBuffer(&stream, input.data(), rest + got);
            stream.error = MAD_ERROR_NONE;
        }
        if (mad.frameDecode(&frame, &stream) != 0) {
            if (MAD_RECOVERABLE(stream.error) || stream.error == MAD_ERROR_BUFLEN) continue;
            return false;  // out of memory or a broken buffer: the decoder itself failed
        }
        mad.synthFrame(&synth, &frame);
        ++audioFrames_;
        // Set before the frame's audio, so that a header written ahead of it (into a pipe)
        // states the stream's rate.
        writer_->SetRate(frame.header.samplerate);
        if (!Emit(synth.pcm, frame.header.mode != MAD_MODE_SINGLE_CHANNEL)) return false;
        if (task_.cancel.load() != 0) return false;
    }
    return true;
}

bool Decoder::DecodeMpg123(const Mpg123Api& api, File& in) {
    api.init();  // a no-op in current releases, required by older ones
    int error = MPG123_OK;
    mpg123_handle* handle = api.create(nullptr, &error);
    if (handle == nullptr) return false;
    struct Delete {
        const Mpg123Api& api;
        mpg123_handle* handle;
        ~Delete() { api.destroy(handle); }
    } release{api, handle};

    // Our own tag reading trims the delay and padding (as with libmad), junk between frames is
    // skipped however long it is, and every output is stereo 16-bit at the stream's rate.
    api.param(handle, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_QUIET | MPG123_IGNORE_INFOFRAME,
              0.0);
    api.param(handle, MPG123_RESYNC_LIMIT, -1, 0.0);
    const long* rates = nullptr;
    size_t rateCount = 0;
    api.rates(&rates, &rateCount);
    api.formatNone(handle);
    for (size_t i = 0; i < rateCount; ++i)
        api.format(handle, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (api.openFeed(handle) != MPG123_OK) return false;

    std::vector<uint8_t> input(kInputSize);
    std::vector<int16_t> frames;
    bool tailFed = false;
    for (;;) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int status = api.decodeFrame(handle, &number, &audio, &bytes);
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            if (api.getFormat(handle, &rate, &channels, &encoding) != MPG123_OK) return false;
            writer_->SetRate(uint32_t(rate));
        } else if (status == MPG123_OK) {
            if (bytes == 0) continue;
            ++audioFrames_;
            frames.resize(bytes / 2);
            std::memcpy(frames.data(), audio, frames.size() * 2);
            if (!Emit(frames.data(), frames.size() / 2)) return false;
            if (task_.cancel.load() != 0) return false;
        } else if (status == MPG123_NEED_MORE) {
            if (task_.cancel.load() != 0) return false;
            size_t got = in.Read(input.data(), input.size());
            bytesRead_ += got;
            if (got == 0) {
                // The zeros complete a last frame the file cut short; after them, the end.
                if (tailFed) break;
                tailFed = true;
                got = kTailZeros;
                std::memset(input.data(), 0, got);
            }
            if (api.feed(handle, input.data(), got) != MPG123_OK) return false;
        } else if (status == MPG123_DONE) {
            break;
        } else {
            return false;  // out of memory or a broken stream the library gave up on
        }
    }
    return true;
}

bool Decoder::Emit(const mad_pcm& pcm, bool stereo) {
    const unsigned length = std::min<unsigned>(pcm.length, 1152);
    std::array<int16_t, 2 * 1152> frames;
    for (unsigned i = 0; i < length; ++i) {
        frames[2 * i] = DitherToPcm16(pcm.samples[0][i], dither_);
        frames[2 * i + 1] = stereo ? DitherToPcm16(pcm.samples[1][i], dither_) : frames[2 * i];
    }
    return Emit(frames.data(), length);
}

bool Decoder::Emit(const int16_t* frames, size_t count) {
    const size_t skipped = size_t(std::min<uint64_t>(skip_, count));
    skip_ -= skipped;
    frames += 2 * skipped;
    count -= skipped;
    if (trimEnd_ == 0) {
        if (!writer_->WriteFrames(frames, count)) return !(writeFailed_ = true);
    } else {
        held_.insert(held_.end(), frames, frames + 2 * count);
        const size_t heldFrames = held_.size() / 2;
        if (heldFrames > trimEnd_) {
            const size_t ready = heldFrames - size_t(trimEnd_);
            if (!writer_->WriteFrames(held_.data(), ready)) return !(writeFailed_ = true);
            held_.erase(held_.begin(), held_.begin() + ptrdiff_t(2 * ready));
        }
    }
    const uint64_t span = uint64_t(task_.span);
    const uint64_t done = sourceSize_ ? std::min(bytesRead_, sourceSize_) : 0;
    task_.progress.store(base_ + int32_t(sourceSize_ ? done * span / sourceSize_ : 0));
    return true;
}

}  // namespace

void DecMp3Thread(ConversionTask* task) {
    if (FailUnknownLayout(task)) return;
    RunEngineStep(task, [](ConversionTask& t, int32_t base) { return Decoder(t, base).Run(); });
}

// Every decoder writes its WAV through PcmWriter, which can write a pipe.
const EngineDescriptor kDecMp3Engine{
    .id = engine_ids::kDecMp3,
    .routine = &DecMp3Thread,
    .readsPipe = false,
    .writesPipe = true,
    .maxAtOnce = 0,
    .layouts = {},
};

}  // namespace vlk
