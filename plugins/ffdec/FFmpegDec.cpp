// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpegDec.so: describes and decodes the first audio stream of any file FFmpeg reads, handing
// out its own channels, rate and sample type, unmixed and undithered: the converter mixes down.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/time.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "FFmpegDecInterface.h"
#include "OggCrc.h"

#define FFDEC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// FFmpeg reads at this granularity from our descriptor.
constexpr int kIoBufferSize = 64 * 1024;
// FFmpeg's demuxers for FLAC, Ogg (Opus, Vorbis, FLAC, Speex), MP4/M4A, raw AAC, AIFF, WavPack,
// ASF (WMA), Matroska/WebM, WAV (RIFX too) and MP3, and the rarer kinds the source table lists:
// Wave64, Sun audio, CAF, Creative Voice, AMR, AC-3, TTA, Musepack, DSD, raw GSM and G.722.
constexpr const char* kContainers =
    "flac,ogg,mov,aac,aiff,wv,asf,matroska,wav,mp3,w64,au,caf,voc,amr,ac3,eac3,tta,mpc,mpc8,dsf,"
    "iff,gsm,g722,libopenmpt";
// Damaged packets in a row after which the stream counts as undecodable rather than scratched.
constexpr int kMaxErrorsInARow = 64;

// FFmpeg would otherwise print to the terminal of vlkconvert and of the tests from any thread.
[[gnu::constructor]] void QuietLog() {
    av_log_set_level(AV_LOG_QUIET);
}

void CopyName(char (&to)[32], const char* from) {
    std::memset(to, 0, sizeof to);
    if (!from) return;
    // Demuxers list their aliases after commas ("mov,mp4,m4a"); the first names the family.
    size_t n = std::strcspn(from, ",");
    n = std::min(n, sizeof to - 1);
    std::memcpy(to, from, n);
}

struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct IoCloser {
    void operator()(AVIOContext* io) const {
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// The file, read through our own descriptor: FFmpeg never opens a path or a URL itself, so a
// playlist or a reference inside a container cannot make it read anything else.
// The longest FFmpeg may take to open a file and find its streams: a damaged or hostile file
// can make it read and parse for a very long time, and a stop request would wait on it.
constexpr int64_t kOpenDeadlineUs = 20 * 1000 * 1000;

// While a file is opened: the deadline and the caller's stop function.
struct OpenDeadline {
    int64_t until = 0;  // 0: the file is open, nothing is asked any more
    FFDEC_STOP stop = nullptr;
    void* opaque = nullptr;
    bool stopped = false;

    bool Over() {
        if (until == 0) return false;
        if (!stopped && stop && stop(opaque) != 0) stopped = true;
        return stopped || av_gettime_relative() > until;
    }
};

struct SourceFile {
    int fd = -1;
    OpenDeadline* deadline = nullptr;
    int64_t size = 0;
    int64_t position = 0;
    // Bytes FFmpeg is shown in place of the file's own: the type bytes of FLAC metadata blocks
    // it must not parse.
    std::vector<std::pair<int64_t, uint8_t>> patches;
    ~SourceFile() {
        if (fd >= 0) ::close(fd);
    }
};

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* file = static_cast<SourceFile*>(opaque);
    // FFmpeg asks its interrupt callback only between some steps; reads stop here too.
    if (file->deadline && file->deadline->Over()) return AVERROR_EXIT;
    for (;;) {
        const ssize_t got = ::pread(file->fd, buffer, size_t(size), off_t(file->position));
        if (got > 0) {
            for (const auto& [at, byte] : file->patches) {
                if (at >= file->position && at < file->position + got)
                    buffer[at - file->position] = byte;
            }
            file->position += got;
            return int(got);
        }
        if (got == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* file = static_cast<SourceFile*>(opaque);
    if (whence & AVSEEK_SIZE) return file->size;
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = file->position;
            break;
        case SEEK_END:
            base = file->size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    if (base + offset < 0) return AVERROR(EINVAL);
    file->position = base + offset;
    return file->position;
}

bool ReadAt(int fd, int64_t at, uint8_t* to, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, to + got, n - got, off_t(at + int64_t(got)));
        if (r > 0) {
            got += size_t(r);
        } else if (r == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A FLAC file's comments and pictures are tags, which the tag code reads within its limits;
// FFmpeg would merge repeated comments in quadratic time, keep every picture in memory and
// refuse a file with more pictures than its stream limit. Their blocks are shown to it as
// padding, which it skips.
void HideFlacTags(SourceFile& file) {
    uint8_t head[10];
    int64_t at = 0;
    if (!ReadAt(file.fd, 0, head, 10)) return;
    if (std::memcmp(head, "ID3", 3) == 0) {
        at = 10 + ((int64_t(head[6] & 0x7F) << 21) | (int64_t(head[7] & 0x7F) << 14) |
                   (int64_t(head[8] & 0x7F) << 7) | int64_t(head[9] & 0x7F));
        if (head[5] & 0x10) at += 10;
        if (!ReadAt(file.fd, at, head, 4)) return;
    }
    if (std::memcmp(head, "fLaC", 4) != 0) return;
    at += 4;
    for (;;) {
        uint8_t block[4];
        if (!ReadAt(file.fd, at, block, 4)) return;
        const int type = block[0] & 0x7F;
        if (type == 4 || type == 6) file.patches.emplace_back(at, uint8_t((block[0] & 0x80) | 1));
        at += 4 + ((int64_t(block[1]) << 16) | (int64_t(block[2]) << 8) | block[3]);
        if ((block[0] & 0x80) || at >= file.size) return;
    }
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The same for an Ogg file (Opus, Vorbis, Speex, FLAC in Ogg): the comment header's count of
// comments is shown as zero, with the page's checksum to match, so FFmpeg parses none of them.
// The header must start the page after the stream's first one, and the count must lie in it.
void HideOggComments(SourceFile& file) {
    uint8_t head[27 + 255];
    int64_t at = 0;
    uint32_t serial = 0;
    size_t skip = 0;  // what comes before the comment header's vendor string
    std::vector<uint8_t> page;
    for (int pages = 0; pages < 64; ++pages) {
        if (!ReadAt(file.fd, at, head, 27) || std::memcmp(head, "OggS", 4) != 0) return;
        const int segments = head[26];
        if (!ReadAt(file.fd, at + 27, head + 27, size_t(segments))) return;
        size_t body = 0;
        for (int i = 0; i < segments; ++i) body += head[27 + i];
        const size_t headerSize = 27 + size_t(segments);
        if (pages > 0 && Le32(head + 14) != serial) {
            at += int64_t(headerSize + body);
            continue;
        }
        page.resize(headerSize + body);
        if (!ReadAt(file.fd, at, page.data(), page.size())) return;
        const uint8_t* packet = page.data() + headerSize;
        const auto starts = [&](const char* magic, size_t size) {
            return body >= size && std::memcmp(packet, magic, size) == 0;
        };
        if (pages == 0) {
            // The first page names the codec, and with it where its comment header starts.
            if (!(head[5] & 2)) return;
            serial = Le32(head + 14);
            if (starts("OpusHead", 8)) {
                skip = 8;
            } else if (starts("\x01vorbis", 7)) {
                skip = 7;
            } else if (starts("\x7F"
                              "FLAC",
                              5)) {
                skip = 4;  // a metadata block header
            } else if (starts("Speex   ", 8)) {
                skip = 0;  // the comments come bare
            } else {
                return;
            }
            at += int64_t(page.size());
            continue;
        }
        if (head[5] & 1) return;  // continues a packet: not a layout this knows
        const bool isComment = skip == 8   ? starts("OpusTags", 8)
                               : skip == 7 ? starts("\x03vorbis", 7)
                               : skip == 4 ? body >= 4 && (packet[0] & 0x7F) == 4
                                           : true;
        if (!isComment || body < skip + 4) return;
        const uint64_t count = skip + 4 + uint64_t(Le32(packet + skip));
        if (count + 4 > body || Le32(packet + count) == 0) return;
        const size_t countAt = headerSize + size_t(count);
        std::memset(page.data() + countAt, 0, 4);
        std::memset(page.data() + 22, 0, 4);
        const uint32_t crc = vlk::OggCrc(page.data(), page.size());
        for (size_t i = 0; i < 4; ++i) {
            file.patches.emplace_back(at + int64_t(countAt + i), uint8_t(0));
            file.patches.emplace_back(at + 22 + int64_t(i), uint8_t(crc >> (8 * i)));
        }
        return;
    }
}

int PastDeadline(void* opaque) {
    return static_cast<OpenDeadline*>(opaque)->Over() ? 1 : 0;
}

int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// A file opened and its first audio stream found and described, ready for a decoder.
struct Demuxer {
    SourceFile file;
    OpenDeadline deadline;
    std::unique_ptr<AVIOContext, IoCloser> io;
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    const AVCodec* codec = nullptr;
    int streamIndex = -1;

    int32_t Open(const char* path, FFDEC_INFO* info, FFDEC_STOP stop, void* opaque);
    AVStream* Stream() const { return format->streams[streamIndex]; }
};

int32_t Demuxer::Open(const char* path, FFDEC_INFO* info, FFDEC_STOP stop, void* opaque) {
    // Non-blocking: a FIFO named like a sound file must not hang the open.
    file.fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0) return FFDEC_ERR_OPEN;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return FFDEC_ERR_OPEN;
    file.size = int64_t(st.st_size);
    if (file.size == 0) return FFDEC_ERR_FORMAT;
    HideFlacTags(file);
    HideOggComments(file);

    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return FFDEC_ERR_MEMORY;
    io.reset(avio_alloc_context(buffer, kIoBufferSize, 0, &file, &ReadPacket, nullptr, &Seek));
    if (!io) {
        av_free(buffer);
        return FFDEC_ERR_MEMORY;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (!context) return FFDEC_ERR_MEMORY;
    context->pb = io.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    context->io_open = &RefuseNestedOpen;
    deadline.until = av_gettime_relative() + kOpenDeadlineUs;
    deadline.stop = stop;
    deadline.opaque = opaque;
    file.deadline = &deadline;
    context->interrupt_callback = {&PastDeadline, &deadline};
    // Only the containers of the source kinds this plug-in serves (and MP3, which such files
    // often turn out to hold) parse the bytes: fewer parsers see a damaged file, and some
    // FFmpeg leaves allocated when a header turns out bad are never reached.
    context->format_whitelist = av_strdup(kContainers);
    if (!context->format_whitelist) {
        avformat_free_context(context);
        return FFDEC_ERR_MEMORY;
    }
    // The path is only a hint for formats without a signature (raw AAC): our reader serves bytes.
    if (avformat_open_input(&context, path, nullptr, nullptr) < 0) {
        // avformat_open_input frees the context when it fails.
        if (deadline.stopped) return FFDEC_ERR_STOPPED;
        return io->error < 0 && io->error != AVERROR_EOF ? FFDEC_ERR_OPEN : FFDEC_ERR_FORMAT;
    }
    format.reset(context);
    if (avformat_find_stream_info(context, nullptr) < 0) {
        return deadline.stopped ? FFDEC_ERR_STOPPED : FFDEC_ERR_FORMAT;
    }
    if (deadline.stopped) return FFDEC_ERR_STOPPED;
    // Decoding reads packet by packet and is stopped between them.
    deadline.until = 0;

    streamIndex = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex == AVERROR_STREAM_NOT_FOUND) return FFDEC_ERR_NO_AUDIO;
    if (streamIndex < 0 || !codec) return FFDEC_ERR_CODEC;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (int(i) != streamIndex) context->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVCodecParameters* par = Stream()->codecpar;
    // A stream FFmpeg could not work out the layout of is not one it decodes correctly.
    if (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0) return FFDEC_ERR_FORMAT;

    if (info) {
        std::memset(info, 0, sizeof *info);
        CopyName(info->container, context->iformat->name);
        CopyName(info->codec, codec->name);
        CopyName(info->profile, avcodec_profile_name(par->codec_id, par->profile));
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(par->codec_id);
        info->lossless = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) ? 1 : 0;
        info->channels = par->ch_layout.nb_channels;
        if (info->lossless) {
            int bits = par->bits_per_raw_sample;
            if (bits <= 0) bits = av_get_bits_per_sample(par->codec_id);
            if (bits <= 0) bits = par->bits_per_coded_sample;
            info->bitsPerRawSample = std::max(bits, 0);
        }
        info->sampleRate = par->sample_rate;
        info->bitRate = std::max<int64_t>(par->bit_rate, 0);
        const AVStream* stream = Stream();
        if (stream->duration != AV_NOPTS_VALUE && stream->time_base.den > 0) {
            info->durationUs = av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
        } else if (context->duration != AV_NOPTS_VALUE) {
            info->durationUs = context->duration;
        } else {
            info->durationUs = -1;
        }
    }
    return FFDEC_OK;
}

}  // namespace

// The decoder state behind a handle.
struct FFDEC_STREAM {
    Demuxer demuxer;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::unique_ptr<SwrContext, SwrCloser> resampler;
    std::unique_ptr<AVPacket, PacketCloser> packet;
    std::unique_ptr<AVFrame, FrameCloser> frame;
    // What is handed out, fixed when the stream opens.
    AVChannelLayout outLayout{};
    AVSampleFormat outFormat = AV_SAMPLE_FMT_FLT;
    int outRate = 0;
    FFDEC_FORMAT format{};
    // The input the resampler was set up for: a stream may change its layout midway.
    AVChannelLayout inLayout{};
    int inFormat = -1;
    int inRate = 0;
    std::vector<uint8_t> converted;  // frames decoded but not handed out yet
    size_t convertedAt = 0;          // bytes of converted already handed out
    bool inputEnded = false;         // the demuxer has nothing more; the decoder is flushed
    bool decoderDrained = false;
    int errorsInARow = 0;

    ~FFDEC_STREAM() {
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
    }
    int32_t ChooseFormat();
    int32_t SetUpResampler(const AVFrame& f);
    int32_t Convert(const AVFrame& f);
    // Converts count samples (in null: what the resampler still holds) onto converted.
    int32_t Append(const uint8_t** in, int count);
    int32_t Receive();
    int32_t Step();
};

// The layout for a channel count alone: the usual one, as FFmpeg and WAV agree on it.
void DefaultLayout(AVChannelLayout& layout, int channels) {
    av_channel_layout_uninit(&layout);
    av_channel_layout_default(&layout, channels);
}

// What the stream is handed out as, from the opened decoder: integer samples keep their width
// (16 bits, or 32 for anything wider), everything else becomes float; the layout stays, named
// by its speaker mask when it has one the converter knows.
int32_t FFDEC_STREAM::ChooseFormat() {
    const AVCodecContext& c = *decoder;
    switch (av_get_packed_sample_fmt(c.sample_fmt)) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_S16:
            outFormat = AV_SAMPLE_FMT_S16;
            break;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S64:
            outFormat = AV_SAMPLE_FMT_S32;
            break;
        default:
            outFormat = AV_SAMPLE_FMT_FLT;
            break;
    }
    const int channels = c.ch_layout.nb_channels;
    if (channels < 1) return FFDEC_ERR_FORMAT;
    // Bits past the 18 speakers WAV names would shift the channels the converter places by them.
    constexpr uint64_t kWavSpeakers = (uint64_t(1) << 18) - 1;
    if (channels > 8) {
        // More than the converter takes: FFmpeg's own mix to 7.1.
        av_channel_layout_uninit(&outLayout);
        outLayout = AV_CHANNEL_LAYOUT_7POINT1;
    } else if (c.ch_layout.order == AV_CHANNEL_ORDER_NATIVE &&
               (c.ch_layout.u.mask & ~kWavSpeakers) == 0) {
        if (av_channel_layout_copy(&outLayout, &c.ch_layout) < 0) return FFDEC_ERR_MEMORY;
    } else {
        DefaultLayout(outLayout, channels);
    }
    outRate = demuxer.Stream()->codecpar->sample_rate;
    format.channels = outLayout.nb_channels;
    format.bytesPerSample = av_get_bytes_per_sample(outFormat);
    format.isFloat = outFormat == AV_SAMPLE_FMT_FLT ? 1 : 0;
    format.sampleRate = outRate;
    format.channelMask = outLayout.order == AV_CHANNEL_ORDER_NATIVE && channels <= 8
                             ? uint32_t(outLayout.u.mask & kWavSpeakers)
                             : 0;
    return FFDEC_OK;
}

int32_t FFDEC_STREAM::SetUpResampler(const AVFrame& f) {
    AVChannelLayout in{};
    // Some containers give only a channel count: the usual layout for it. A layout FFmpeg can
    // only name channel by channel is taken in its order as the usual one too.
    if (f.ch_layout.order != AV_CHANNEL_ORDER_NATIVE) {
        av_channel_layout_default(&in, f.ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&in, &f.ch_layout) < 0) {
        return FFDEC_ERR_MEMORY;
    }
    SwrContext* context = nullptr;
    int result = swr_alloc_set_opts2(&context, &outLayout, outFormat, outRate, &in,
                                     AVSampleFormat(f.format), f.sample_rate, 0, nullptr);
    // A stream whose layout or rate changes midway is mixed and resampled to what it began with.
    if (result >= 0 && context) result = swr_init(context);
    resampler.reset(context);
    av_channel_layout_uninit(&inLayout);
    inLayout = in;  // takes over in's allocation, if any
    inFormat = f.format;
    inRate = f.sample_rate;
    if (result < 0 || !context) {
        resampler.reset();
        return result == AVERROR(ENOMEM) ? FFDEC_ERR_MEMORY : FFDEC_ERR_CODEC;
    }
    return FFDEC_OK;
}

int32_t FFDEC_STREAM::Convert(const AVFrame& f) {
    if (f.nb_samples <= 0) return FFDEC_OK;
    const bool sameInput = resampler && f.format == inFormat && f.sample_rate == inRate &&
                           (f.ch_layout.order != AV_CHANNEL_ORDER_NATIVE
                                ? f.ch_layout.nb_channels == inLayout.nb_channels
                                : av_channel_layout_compare(&f.ch_layout, &inLayout) == 0);
    if (!sameInput) {
        // What the old set-up still holds belongs before the new frame.
        if (resampler) {
            if (const int32_t result = Append(nullptr, 0); result != FFDEC_OK) return result;
        }
        if (const int32_t result = SetUpResampler(f); result != FFDEC_OK) return result;
    }
    return Append(const_cast<const uint8_t**>(f.extended_data), f.nb_samples);
}

int32_t FFDEC_STREAM::Append(const uint8_t** in, int count) {
    const int room = swr_get_out_samples(resampler.get(), count);
    if (room < 0) return FFDEC_ERR_CODEC;
    if (room == 0) return FFDEC_OK;
    // Drop what was handed out already before growing the buffer.
    converted.erase(converted.begin(), converted.begin() + ptrdiff_t(convertedAt));
    convertedAt = 0;
    const size_t frameBytes = size_t(format.channels) * size_t(format.bytesPerSample);
    const size_t start = converted.size();
    converted.resize(start + size_t(room) * frameBytes);
    uint8_t* out = converted.data() + start;
    const int made = swr_convert(resampler.get(), &out, room, in, count);
    if (made < 0) {
        converted.resize(start);
        return FFDEC_ERR_CODEC;
    }
    converted.resize(start + size_t(made) * frameBytes);
    return FFDEC_OK;
}

// Takes every frame the decoder has ready.
int32_t FFDEC_STREAM::Receive() {
    for (;;) {
        const int result = avcodec_receive_frame(decoder.get(), frame.get());
        if (result == AVERROR(EAGAIN)) return FFDEC_OK;
        if (result == AVERROR_EOF) {
            decoderDrained = true;
            // A stream whose rate changed midway was resampled: the resampler's tail is audio.
            return resampler ? Append(nullptr, 0) : FFDEC_OK;
        }
        if (result < 0) {
            if (result == AVERROR(ENOMEM)) return FFDEC_ERR_MEMORY;
            if (++errorsInARow >= kMaxErrorsInARow) return FFDEC_ERR_CODEC;
            continue;
        }
        errorsInARow = 0;
        const int32_t converted = Convert(*frame);
        av_frame_unref(frame.get());
        if (converted != FFDEC_OK) return converted;
    }
}

// Reads one packet of our stream (or finds the input ended) and decodes it.
int32_t FFDEC_STREAM::Step() {
    if (inputEnded) {
        if (!decoderDrained) return Receive();
        return FFDEC_OK;
    }
    const int read = av_read_frame(demuxer.format.get(), packet.get());
    if (read < 0) {
        if (read == AVERROR(ENOMEM)) return FFDEC_ERR_MEMORY;
        // The end of the file, or a read error past which nothing can be read: flush either way.
        inputEnded = true;
        avcodec_send_packet(decoder.get(), nullptr);
        return Receive();
    }
    if (packet->stream_index != demuxer.streamIndex) {
        av_packet_unref(packet.get());
        return FFDEC_OK;
    }
    int sent = avcodec_send_packet(decoder.get(), packet.get());
    // The decoder is full: take its frames, then the packet goes in.
    if (sent == AVERROR(EAGAIN)) {
        if (const int32_t result = Receive(); result != FFDEC_OK) {
            av_packet_unref(packet.get());
            return result;
        }
        sent = avcodec_send_packet(decoder.get(), packet.get());
    }
    av_packet_unref(packet.get());
    if (sent == AVERROR(ENOMEM)) return FFDEC_ERR_MEMORY;
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        if (++errorsInARow >= kMaxErrorsInARow) return FFDEC_ERR_CODEC;
        return FFDEC_OK;
    }
    return Receive();
}

FFDEC_EXPORT int32_t ffdecProbe(const char* path, FFDEC_INFO* info, FFDEC_STOP stop, void* opaque) {
    if (!path || !info) return FFDEC_ERR_ARGUMENT;
    try {
        Demuxer demuxer;
        return demuxer.Open(path, info, stop, opaque);
    } catch (...) {
        return FFDEC_ERR_MEMORY;
    }
}

FFDEC_EXPORT int32_t ffdecTags(const char* path, FFDEC_TAG tag, void* tagOpaque, FFDEC_STOP stop,
                               void* opaque) {
    if (!path || !tag) return FFDEC_ERR_ARGUMENT;
    try {
        Demuxer demuxer;
        if (const int32_t result = demuxer.Open(path, nullptr, stop, opaque); result != FFDEC_OK)
            return result;
        for (const AVDictionary* tags : {demuxer.format->metadata, demuxer.Stream()->metadata}) {
            const AVDictionaryEntry* e = nullptr;
            while ((e = av_dict_get(tags, "", e, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
                if (tag(tagOpaque, e->key, e->value) != 0) return FFDEC_OK;
            }
        }
        return FFDEC_OK;
    } catch (...) {
        return FFDEC_ERR_MEMORY;
    }
}

FFDEC_EXPORT int32_t ffdecOpen(const char* path, FFDEC_INFO* info, FFDEC_STOP stop, void* opaque,
                               FFDEC_STREAM** stream) {
    if (!path || !stream) return FFDEC_ERR_ARGUMENT;
    *stream = nullptr;
    try {
        auto s = std::make_unique<FFDEC_STREAM>();
        FFDEC_INFO described{};
        if (const int32_t result = s->demuxer.Open(path, &described, stop, opaque);
            result != FFDEC_OK)
            return result;
        s->decoder.reset(avcodec_alloc_context3(s->demuxer.codec));
        s->packet.reset(av_packet_alloc());
        s->frame.reset(av_frame_alloc());
        if (!s->decoder || !s->packet || !s->frame) return FFDEC_ERR_MEMORY;
        if (avcodec_parameters_to_context(s->decoder.get(), s->demuxer.Stream()->codecpar) < 0)
            return FFDEC_ERR_CODEC;
        s->decoder->pkt_timebase = s->demuxer.Stream()->time_base;
        if (avcodec_open2(s->decoder.get(), s->demuxer.codec, nullptr) < 0) return FFDEC_ERR_CODEC;
        if (const int32_t result = s->ChooseFormat(); result != FFDEC_OK) return result;
        if (info) *info = described;
        *stream = s.release();
        return FFDEC_OK;
    } catch (const std::bad_alloc&) {
        return FFDEC_ERR_MEMORY;
    } catch (...) {
        return FFDEC_ERR_CODEC;
    }
}

FFDEC_EXPORT int32_t ffdecFormat(const FFDEC_STREAM* stream, FFDEC_FORMAT* format) {
    if (!stream || !format) return FFDEC_ERR_ARGUMENT;
    *format = stream->format;
    return FFDEC_OK;
}

FFDEC_EXPORT int32_t ffdecRead(FFDEC_STREAM* stream, void* frames, int32_t maxFrames,
                               int32_t* framesRead) {
    if (!stream || !frames || !framesRead || maxFrames < 1) return FFDEC_ERR_ARGUMENT;
    *framesRead = 0;
    try {
        if (stream->convertedAt == stream->converted.size()) {
            if (stream->inputEnded && stream->decoderDrained) return FFDEC_END;
            if (const int32_t result = stream->Step(); result != FFDEC_OK) return result;
        }
        const size_t frameBytes =
            size_t(stream->format.channels) * size_t(stream->format.bytesPerSample);
        const size_t ready = (stream->converted.size() - stream->convertedAt) / frameBytes;
        const size_t n = std::min(ready, size_t(maxFrames));
        if (n > 0)
            std::memcpy(frames, stream->converted.data() + stream->convertedAt, n * frameBytes);
        stream->convertedAt += n * frameBytes;
        *framesRead = int32_t(n);
        return FFDEC_OK;
    } catch (const std::bad_alloc&) {
        return FFDEC_ERR_MEMORY;
    } catch (...) {
        return FFDEC_ERR_CODEC;
    }
}

FFDEC_EXPORT double ffdecProgress(const FFDEC_STREAM* stream) {
    if (!stream || !stream->demuxer.format || stream->demuxer.file.size <= 0) return 0.0;
    if (stream->inputEnded) return 1.0;
    const int64_t at = avio_tell(stream->demuxer.format->pb);
    if (at <= 0) return 0.0;
    return std::min(1.0, double(at) / double(stream->demuxer.file.size));
}

FFDEC_EXPORT void ffdecClose(FFDEC_STREAM* stream) {
    delete stream;
}
