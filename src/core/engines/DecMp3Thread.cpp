// DecMp3Thread: MPEG audio to 16-bit stereo PCM WAV through the libMAD plug-in.
#include "engines/DecMp3Thread.h"

#include <mad.h>  // types only: the decoder is the dlopen'd plug-in
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

#include "ByteOrder.h"
#include "Id3v2.h"
#include "base/File.h"
#include "base/PluginLibrary.h"
#include "engines/Engines.h"
#include "engines/WavHeader.h"
#include "library/MPAFile.h"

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
constexpr size_t kOutputSize = 8192;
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

// A Xing/Info or VBRI frame describes the stream and carries no audio. LAME's extension of it
// also gives the encoder delay and end padding, which are not audio either.
struct TagFrame {
    bool present = false;
    uint32_t frames = 0;  // frames of the stream, 0 when the tag does not say
    uint32_t delay = 0;
    uint32_t padding = 0;
};

TagFrame ReadTagFrame(const uint8_t* frame, size_t length) {
    TagFrame tag;
    if (length < 4) return tag;
    const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
    const bool mono = (frame[3] >> 6) == 3;
    const bool crc = (frame[1] & 1) == 0;
    const size_t side = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    if (length >= 4 + 32 + 4 && std::memcmp(frame + 36, "VBRI", 4) == 0) {
        tag.present = true;
        return tag;
    }
    // Writers differ on whether a CRC word comes before the tag; try both places.
    for (const size_t at : {4 + side, 4 + side + (crc ? 2 : 0)}) {
        if (at + 8 > length) continue;
        if (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0) {
            continue;
        }
        tag.present = true;
        const uint32_t flags = LoadBe32(frame + at + 4);
        if ((flags & 1) && at + 12 <= length) tag.frames = LoadBe32(frame + at + 8);
        size_t ext = at + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                     ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
        if (ext + 24 <= length &&
            (std::memcmp(frame + ext, "LAME", 4) == 0 || std::memcmp(frame + ext, "Lavc", 4) == 0 ||
             std::memcmp(frame + ext, "Lavf", 4) == 0)) {
            const uint8_t* p = frame + ext + 21;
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
                return {StreamStart::Kind::Found, at};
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
    bool Decode(const MadApi& mad, File& in, File& out);
    bool Emit(const mad_pcm& pcm, bool stereo, File& out);
    bool FlushOutput(File& out);

    ConversionTask& task_;
    int32_t base_;
    uint64_t sourceSize_ = 0;
    uint64_t bytesRead_ = 0;
    uint64_t pcmBytes_ = 0;
    uint32_t sampleRate_ = 44100;
    uint32_t dither_ = kMp3DitherSeed;
    uint64_t skip_ = 0;     // samples per channel still to drop at the start
    uint64_t trimEnd_ = 0;  // samples per channel to drop at the end
    uint32_t tagFrames_ = 0;
    uint32_t audioFrames_ = 0;
    std::array<uint8_t, kOutputSize> output_{};
    size_t outputFill_ = 0;
};

StepOutcome Decoder::Run() {
    File in = File::OpenRead(task_.source);
    if (!in) return StepOutcome::Failed(FailReason::SourceUnreadable);
    File out = File::Create(task_.destination);
    if (!out) return StepOutcome::Failed(FailReason::WriteFailed);
    PluginLibrary lib("libMAD");
    MadApi mad{};
    if (!lib.IsLoaded() || !mad.Resolve(lib)) return PluginFailure(lib);

    sourceSize_ = in.Size().value_or(0);
    const std::array<uint8_t, kWavHeaderSize> placeholder{};
    if (!out.Write(placeholder.data(), placeholder.size()))
        return StepOutcome::Failed(FailReason::WriteFailed);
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
    if (!in.Seek(start.offset)) return StepOutcome::Failed(FailReason::SourceUnreadable);
    bytesRead_ = start.offset;

    if (!Decode(mad, in, out)) return StepOutcome::Failed(FailReason::CodecError);
    if (!FlushOutput(out)) return StepOutcome::Failed(FailReason::WriteFailed);
    // The encoder's end padding is known only as a count: take it off what was written, unless
    // the stream was cut short and its end is not the end the tag describes.
    const bool complete = tagFrames_ == 0 || audioFrames_ + 1 >= tagFrames_;
    const uint64_t trim = complete ? std::min<uint64_t>(trimEnd_ * 4, pcmBytes_) : 0;
    if (trim > 0) {
        pcmBytes_ -= trim;
        if (::ftruncate(out.Descriptor(), off_t(kWavHeaderSize + pcmBytes_)) != 0)
            return StepOutcome::Failed(FailReason::WriteFailed);
    }
    if (pcmBytes_ == 0) return StepOutcome::Failed(FailReason::NoAudio);
    if (!out.Seek(0) || !WriteWavHeader(out, MakeWavHeader(2, sampleRate_, 16, pcmBytes_))) {
        return StepOutcome::Failed(FailReason::WriteFailed);
    }
    if (!out.Close()) return StepOutcome::Failed(FailReason::WriteFailed);
    return StepOutcome::Done();
}

bool Decoder::Decode(const MadApi& mad, File& in, File& out) {
    std::vector<uint8_t> input(kInputSize + MAD_BUFFER_GUARD);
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

    bool firstFrame = true;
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
                // The end of the input: the guard lets libmad decode the last frame.
                std::memset(input.data() + rest + got, 0, MAD_BUFFER_GUARD);
                got += MAD_BUFFER_GUARD;
            }
            mad.streamBuffer(&stream, input.data(), rest + got);
            stream.error = MAD_ERROR_NONE;
        }
        if (mad.frameDecode(&frame, &stream) != 0) {
            if (MAD_RECOVERABLE(stream.error) || stream.error == MAD_ERROR_BUFLEN) continue;
            return false;  // out of memory or a broken buffer: the decoder itself failed
        }
        if (firstFrame) {
            firstFrame = false;
            const TagFrame tag =
                ReadTagFrame(stream.this_frame, size_t(stream.next_frame - stream.this_frame));
            if (tag.present) {
                tagFrames_ = tag.frames;
                if (tag.delay + tag.padding > 0) {
                    skip_ = tag.delay + kDecoderDelay;
                    trimEnd_ = tag.padding > kDecoderDelay ? tag.padding - kDecoderDelay : 0;
                }
                continue;
            }
        }
        mad.synthFrame(&synth, &frame);
        ++audioFrames_;
        sampleRate_ = frame.header.samplerate;
        if (!Emit(synth.pcm, frame.header.mode != MAD_MODE_SINGLE_CHANNEL, out)) return false;
        if (task_.cancel.load() != 0) return false;
    }
    return true;
}

bool Decoder::Emit(const mad_pcm& pcm, bool stereo, File& out) {
    const unsigned length = std::min<unsigned>(pcm.length, 1152);
    for (unsigned i = 0; i < length; ++i) {
        const int16_t left = DitherToPcm16(pcm.samples[0][i], dither_);
        const int16_t right = stereo ? DitherToPcm16(pcm.samples[1][i], dither_) : left;
        if (skip_ > 0) {
            --skip_;
            continue;
        }
        StoreLe16(&output_[outputFill_], uint16_t(left));
        StoreLe16(&output_[outputFill_ + 2], uint16_t(right));
        outputFill_ += 4;
        if (outputFill_ == output_.size()) {
            if (!FlushOutput(out)) return false;
            const uint64_t span = uint64_t(task_.span);
            const uint64_t done = sourceSize_ ? std::min(bytesRead_, sourceSize_) : 0;
            task_.progress.store(base_ + int32_t(sourceSize_ ? done * span / sourceSize_ : 0));
        }
    }
    return true;
}

bool Decoder::FlushOutput(File& out) {
    if (outputFill_ == 0) return true;
    if (!out.Write(output_.data(), outputFill_)) return false;
    pcmBytes_ += outputFill_;
    outputFill_ = 0;
    return true;
}

}  // namespace

void DecMp3Thread(ConversionTask* task) {
    RunEngineStep(task, [](ConversionTask& t, int32_t base) { return Decoder(t, base).Run(); });
}

}  // namespace vlk
