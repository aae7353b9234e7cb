// SPDX-License-Identifier: GPL-3.0-or-later
// OpusEnc.so: our Opus encoder plug-in over libopusenc, writing Ogg Opus into a descriptor the
// engine holds. The engine hands over 48 kHz audio; libopusenc writes the pre-skip and ends the
// stream on a granule position that gives back exactly the samples it was handed.
#include <opus/opusenc.h>

#include <new>
#include <vector>

#include "EncoderPluginInterface.h"
#include "WriteAll.h"

// Encodes interleaved 48 kHz float audio to Ogg Opus through libopusenc, writing each page
// straight to a descriptor the caller owns. vlkencOpen checks the options and format, creates the
// comments and then the encoder, registers WritePage and KeepOpen with the stream as their user
// data, and applies the bitrate, VBR, complexity and signal settings. vlkencWriteFloat reorders
// streams of more than two channels into a per-stream buffer before encoding. vlkencFinish drains
// the encoder, and vlkencClose deletes the stream, whose destructor frees the encoder and
// comments. WritePage records a failed write in writeFailed, and Code reports that ahead of any
// libopusenc status.
#define VLKENC_EXPORT extern "C" __attribute__((visibility("default")))

// Opaque per-stream state returned as the handle. The destructor frees whichever of encoder and
// comments exists, so every failure path in vlkencOpen can just delete a partly built stream.
struct VLKENC_STREAM {
    OggOpusEnc* encoder = nullptr;
    OggOpusComments* comments = nullptr;
    int fd = -1;
    int channels = 0;
    bool writeFailed = false;
    // Scratch buffer kept across writes; it is sized to frames times channels, and only streams of
    // more than two channels use it.
    std::vector<float> reordered;

    ~VLKENC_STREAM() {
        if (encoder) ope_encoder_destroy(encoder);
        if (comments) ope_comments_destroy(comments);
    }
};

namespace {

constexpr int32_t kOpusRate = 48000;

// Surround streams (mapping family 1) take their channels in the Vorbis order: for each count,
// the WAV channel that goes into each place.
constexpr int kVorbisOrder[9][8] = {
    {},
    {0},
    {0, 1},
    {0, 2, 1},
    {0, 1, 2, 3},
    {0, 2, 1, 3, 4},
    {0, 2, 1, 4, 5, 3},
    {0, 2, 1, 5, 6, 4, 3},
    {0, 2, 1, 6, 7, 4, 5, 3},
};

// Write callback: 0 means the page was written. On a failed write it sets writeFailed and returns
// nonzero, and the flag stays set so later Code calls report VLKENC_ERR_WRITE.
int WritePage(void* data, const unsigned char* bytes, opus_int32 length) {
    auto* s = static_cast<VLKENC_STREAM*>(data);
    if (vlk::WriteAll(s->fd, bytes, size_t(length))) return 0;
    s->writeFailed = true;
    return 1;
}

// The descriptor is the engine's: the encoder's end leaves it open.
int KeepOpen(void*) {
    return 0;
}

// A write failure flagged by WritePage wins over whatever status libopusenc returned, so the
// caller sees the descriptor fault. OPE_ALLOC_FAIL maps to a memory error and every other non-OK
// status maps to a codec error.
int32_t Code(const VLKENC_STREAM& s, int error) {
    if (s.writeFailed) return VLKENC_ERR_WRITE;
    if (error == OPE_OK) return VLKENC_OK;
    return error == OPE_ALLOC_FAIL ? VLKENC_ERR_MEMORY : VLKENC_ERR_CODEC;
}

}  // namespace

VLKENC_EXPORT int32_t vlkencOpen(int32_t fd, const VLKENC_FORMAT* format,
                                 const VLKENC_OPTIONS* options, VLKENC_STREAM** stream) {
    // The bitrate is in kbit/s, so 6 to 510 becomes 6000 to 510000 bit/s once it is multiplied by
    // 1000 below.
    if (!format || !options || !stream || fd < 0) return VLKENC_ERR_ARGUMENT;
    if (options->bitrate < 6 || options->bitrate > 510 || options->complexity < 0 ||
        options->complexity > 10 || options->bitrateMode < VLKENC_VBR ||
        options->bitrateMode > VLKENC_CBR ||
        (options->application != VLKENC_AUDIO && options->application != VLKENC_VOIP)) {
        return VLKENC_ERR_ARGUMENT;
    }
    // 1 to 8 channels are the rows kVorbisOrder covers, and no resampling happens here, so any
    // rate other than 48000 is refused.
    if (format->channels < 1 || format->channels > 8 || format->sampleRate != kOpusRate) {
        return VLKENC_ERR_LAYOUT;
    }
    auto* s = new (std::nothrow) VLKENC_STREAM;
    if (!s) return VLKENC_ERR_MEMORY;
    s->fd = fd;
    // The comments must exist before the encoder because the encoder is created with them.
    s->comments = ope_comments_create();
    if (!s->comments) {
        delete s;
        return VLKENC_ERR_MEMORY;
    }
    // The stream is the callbacks' user data, so WritePage can reach fd and writeFailed.
    const OpusEncCallbacks callbacks{&WritePage, &KeepOpen};
    // Mapping family 1 gives more than two channels their surround meaning.
    s->channels = format->channels;
    // Mono and stereo use family 0; 3 to 8 channels use family 1.
    const int family = format->channels > 2 ? 1 : 0;
    int error = OPE_OK;
    s->encoder = ope_encoder_create_callbacks(&callbacks, s, s->comments, kOpusRate,
                                              format->channels, family, &error);
    if (!s->encoder) {
        // OPE_UNIMPLEMENTED is reported as a layout error because the channel count and mapping
        // family chosen above are its only layout inputs.
        const int32_t code = error == OPE_ALLOC_FAIL      ? VLKENC_ERR_MEMORY
                             : error == OPE_UNIMPLEMENTED ? VLKENC_ERR_LAYOUT
                                                          : VLKENC_ERR_CODEC;
        delete s;
        return code;
    }
    OggOpusEnc* e = s->encoder;
    // VBR is on for both plain and constrained VBR, and the constraint is on only for constrained
    // VBR. For example, bitrate 128 with CBR sets 128000 bit/s with VBR off.
    const bool vbr = options->bitrateMode != VLKENC_CBR;
    const bool ok =
        ope_encoder_ctl(e, OPUS_SET_BITRATE(options->bitrate * 1000)) == OPE_OK &&
        ope_encoder_ctl(e, OPUS_SET_VBR(vbr ? 1 : 0)) == OPE_OK &&
        ope_encoder_ctl(e, OPUS_SET_VBR_CONSTRAINT(
                               options->bitrateMode == VLKENC_CONSTRAINED_VBR ? 1 : 0)) == OPE_OK &&
        ope_encoder_ctl(e, OPUS_SET_COMPLEXITY(options->complexity)) == OPE_OK &&
        ope_encoder_ctl(
            e, OPUS_SET_SIGNAL(options->application == VLKENC_VOIP ? OPUS_SIGNAL_VOICE
                                                                   : OPUS_SIGNAL_MUSIC)) == OPE_OK;
    // If any ctl fails, the stream is discarded and *stream is left untouched, as on every other
    // failure path.
    if (!ok) {
        delete s;
        return VLKENC_ERR_CODEC;
    }
    *stream = s;
    return VLKENC_OK;
}

VLKENC_EXPORT int32_t vlkencWriteFloat(VLKENC_STREAM* s, const float* samples, int32_t frames) {
    // A null samples pointer is accepted only with zero frames, and zero frames returns OK without
    // calling the encoder.
    if (!s || (!samples && frames > 0) || frames < 0) return VLKENC_ERR_ARGUMENT;
    if (frames == 0) return VLKENC_OK;
    // Only surround streams are reordered; mono and stereo samples go to the encoder as given.
    if (s->channels > 2) {
        const int n = s->channels;
        const int* order = kVorbisOrder[n];
        try {
            // resize can throw; the exception is caught so it does not leave an extern "C"
            // function. For example, 1024 frames of 6 channels need 6144 floats.
            s->reordered.resize(size_t(frames) * size_t(n));
        } catch (...) {
            return VLKENC_ERR_MEMORY;
        }
        for (size_t f = 0; f < size_t(frames); ++f) {
            // Place c of frame f takes WAV channel order[c] of the same frame.
            for (int c = 0; c < n; ++c) s->reordered[f * n + c] = samples[f * n + order[c]];
        }
        samples = s->reordered.data();
    }
    return Code(*s, ope_encoder_write_float(s->encoder, samples, frames));
}

VLKENC_EXPORT int32_t vlkencFinish(VLKENC_STREAM* s) {
    if (!s) return VLKENC_ERR_ARGUMENT;
    // The status is mapped through Code, so a page write that failed during the drain comes back
    // as a write error.
    return Code(*s, ope_encoder_drain(s->encoder));
}

VLKENC_EXPORT void vlkencClose(VLKENC_STREAM* s) {
    // Deleting null does nothing; otherwise the destructor frees the encoder and comments, while
    // the descriptor stays open.
    delete s;
}
