// SPDX-License-Identifier: GPL-3.0-or-later
// AacEnc.so: our AAC-LC encoder plug-in over FFmpeg's libraries (the native "aac" encoder and the
// MP4 muxer), writing an .m4a into the file the engine holds. The encoder delay is written as an
// edit list, so players trim it and the last packet's length, and the index is moved to the
// front of the file once the audio is written.
#include <errno.h>

#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "EncoderPluginInterface.h"

#define VLKENC_EXPORT extern "C" __attribute__((visibility("default")))

struct VLKENC_STREAM {
    AVFormatContext* muxer = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int channels = 0;
    int filled = 0;  // samples per channel waiting in frame
    int64_t nextPts = 0;
    bool headerWritten = false;
    bool writeFailed = false;

    ~VLKENC_STREAM() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        if (muxer) {
            if (muxer->pb) avio_closep(&muxer->pb);
            avformat_free_context(muxer);
        }
    }
};

namespace {

// The WAV speaker masks of 1 to 8 channels; the encoder takes the ones AAC has a layout for.
constexpr uint64_t kMasks[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};

int32_t Code(const VLKENC_STREAM& s, int error) {
    if (error >= 0) return VLKENC_OK;
    if (s.writeFailed || error == AVERROR(ENOSPC) || error == AVERROR(EFBIG) ||
        error == AVERROR(EIO)) {
        return VLKENC_ERR_WRITE;
    }
    return error == AVERROR(ENOMEM) ? VLKENC_ERR_MEMORY : VLKENC_ERR_CODEC;
}

// Hands what the encoder has ready to the muxer; frame null drains it.
int Drain(VLKENC_STREAM& s, const AVFrame* frame) {
    int ret = avcodec_send_frame(s.encoder, frame);
    if (ret < 0) return ret;
    for (;;) {
        ret = avcodec_receive_packet(s.encoder, s.packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return 0;
        if (ret < 0) return ret;
        s.packet->stream_index = s.stream->index;
        av_packet_rescale_ts(s.packet, s.encoder->time_base, s.stream->time_base);
        ret = av_interleaved_write_frame(s.muxer, s.packet);
        if (ret < 0) {
            s.writeFailed = true;
            return ret;
        }
    }
}

int SendFilled(VLKENC_STREAM& s) {
    if (s.filled == 0) return 0;
    s.frame->nb_samples = s.filled;
    s.frame->pts = s.nextPts;
    s.nextPts += s.filled;
    s.filled = 0;
    const int ret = Drain(s, s.frame);
    if (ret < 0) return ret;
    return av_frame_make_writable(s.frame);
}

}  // namespace

VLKENC_EXPORT int32_t vlkencOpen(int32_t fd, const VLKENC_FORMAT* format,
                                 const VLKENC_OPTIONS* options, VLKENC_STREAM** out) {
    if (!format || !options || !out || fd < 0) return VLKENC_ERR_ARGUMENT;
    if (options->bitrate < 32 || options->bitrate > 320) return VLKENC_ERR_ARGUMENT;
    if (format->channels < 1 || format->channels > 8 || format->sampleRate <= 0)
        return VLKENC_ERR_LAYOUT;
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) return VLKENC_ERR_CODEC;
    auto* s = new (std::nothrow) VLKENC_STREAM;
    if (!s) return VLKENC_ERR_MEMORY;
    s->channels = format->channels;
    // The muxer opens the held file by its descriptor's name: the front-moving pass at the end
    // reads it back through a second opening of the same name.
    const std::string url = "/proc/self/fd/" + std::to_string(fd);
    int ret = avformat_alloc_output_context2(&s->muxer, nullptr, "ipod", url.c_str());
    s->encoder = avcodec_alloc_context3(codec);
    s->frame = av_frame_alloc();
    s->packet = av_packet_alloc();
    if (ret < 0 || !s->muxer || !s->encoder || !s->frame || !s->packet) {
        delete s;
        return VLKENC_ERR_MEMORY;
    }
    AVCodecContext* e = s->encoder;
    e->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e->sample_rate = format->sampleRate;
    e->bit_rate = int64_t(options->bitrate) * 1000;
    e->profile = FF_PROFILE_AAC_LOW;
    e->time_base = AVRational{1, format->sampleRate};
    av_channel_layout_from_mask(&e->ch_layout, kMasks[format->channels]);
    if (s->muxer->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ret = avcodec_open2(e, codec, nullptr);
    if (ret < 0) {
        // A rate or speaker layout the encoder has no table for.
        delete s;
        return ret == AVERROR(ENOMEM) ? VLKENC_ERR_MEMORY : VLKENC_ERR_LAYOUT;
    }
    s->stream = avformat_new_stream(s->muxer, nullptr);
    if (!s->stream || avcodec_parameters_from_context(s->stream->codecpar, e) < 0) {
        delete s;
        return VLKENC_ERR_MEMORY;
    }
    s->stream->time_base = e->time_base;
    s->frame->format = e->sample_fmt;
    s->frame->nb_samples = e->frame_size;
    s->frame->sample_rate = e->sample_rate;
    if (av_channel_layout_copy(&s->frame->ch_layout, &e->ch_layout) < 0 ||
        av_frame_get_buffer(s->frame, 0) < 0) {
        delete s;
        return VLKENC_ERR_MEMORY;
    }
    ret = avio_open(&s->muxer->pb, url.c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        delete s;
        return VLKENC_ERR_WRITE;
    }
    AVDictionary* muxerOptions = nullptr;
    av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    // The edit list counts in the movie's time scale: at the audio's rate it ends on the last
    // sample instead of the nearest millisecond.
    av_dict_set_int(&muxerOptions, "movie_timescale", format->sampleRate, 0);
    ret = avformat_write_header(s->muxer, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (ret < 0) {
        const int32_t code = Code(*s, ret);
        delete s;
        return code == VLKENC_OK ? VLKENC_ERR_CODEC : code;
    }
    s->headerWritten = true;
    *out = s;
    return VLKENC_OK;
}

VLKENC_EXPORT int32_t vlkencWriteFloat(VLKENC_STREAM* s, const float* samples, int32_t frames) {
    if (!s || (!samples && frames > 0) || frames < 0) return VLKENC_ERR_ARGUMENT;
    const int size = s->encoder->frame_size;
    for (int32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < s->channels; ++c) {
            reinterpret_cast<float*>(s->frame->data[c])[s->filled] =
                samples[size_t(f) * size_t(s->channels) + size_t(c)];
        }
        if (++s->filled == size) {
            if (const int ret = SendFilled(*s); ret < 0) return Code(*s, ret);
        }
    }
    return VLKENC_OK;
}

VLKENC_EXPORT int32_t vlkencFinish(VLKENC_STREAM* s) {
    if (!s) return VLKENC_ERR_ARGUMENT;
    int ret = SendFilled(*s);
    if (ret >= 0) ret = Drain(*s, nullptr);
    if (ret >= 0) {
        ret = av_write_trailer(s->muxer);
        if (ret < 0) s->writeFailed = true;
    }
    if (ret >= 0 && s->muxer->pb) {
        avio_flush(s->muxer->pb);
        if (s->muxer->pb->error < 0) ret = s->muxer->pb->error, s->writeFailed = true;
    }
    return Code(*s, ret);
}

VLKENC_EXPORT void vlkencClose(VLKENC_STREAM* s) {
    delete s;
}
