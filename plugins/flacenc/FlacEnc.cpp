// SPDX-License-Identifier: GPL-3.0-or-later
// FlacEnc.so: our FLAC encoder plug-in over libFLAC, writing into a descriptor the engine holds.
// STREAMINFO (with the MD5 of the audio) and the seek table are completed at the end through
// seeks on that descriptor.
#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "EncoderPluginInterface.h"
#include "WriteAll.h"

#define VLKENC_EXPORT extern "C" __attribute__((visibility("default")))

struct VLKENC_STREAM {
    FLAC__StreamEncoder* encoder = nullptr;
    FLAC__StreamMetadata* seekTable = nullptr;
    int fd = -1;
    int channels = 0;
    bool writeFailed = false;
    std::vector<FLAC__int32> block;

    ~VLKENC_STREAM() {
        if (encoder) FLAC__stream_encoder_delete(encoder);
        if (seekTable) FLAC__metadata_object_delete(seekTable);
    }
};

namespace {

// One seek point every ten seconds is what players need to jump without reading far.
constexpr unsigned kSeekSpacingSeconds = 10;

FLAC__StreamEncoderWriteStatus WriteBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                          size_t bytes, uint32_t, uint32_t, void* data) {
    auto* s = static_cast<VLKENC_STREAM*>(data);
    if (vlk::WriteAll(s->fd, buffer, bytes)) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    s->writeFailed = true;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderSeekStatus SeekTo(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
    auto* s = static_cast<VLKENC_STREAM*>(data);
    if (::lseek(s->fd, off_t(offset), SEEK_SET) < 0) {
        s->writeFailed = true;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus TellAt(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
    const off_t at = ::lseek(static_cast<VLKENC_STREAM*>(data)->fd, 0, SEEK_CUR);
    if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    *offset = FLAC__uint64(at);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// The code for an encoder that stopped: the output, its own check, or the library.
int32_t StateCode(const VLKENC_STREAM& s) {
    if (s.writeFailed) return VLKENC_ERR_WRITE;
    switch (FLAC__stream_encoder_get_state(s.encoder)) {
        case FLAC__STREAM_ENCODER_OK:
            return VLKENC_OK;
        case FLAC__STREAM_ENCODER_VERIFY_MISMATCH_IN_AUDIO_DATA:
        case FLAC__STREAM_ENCODER_VERIFY_DECODER_ERROR:
            return VLKENC_ERR_VERIFY;
        case FLAC__STREAM_ENCODER_IO_ERROR:
            return VLKENC_ERR_WRITE;
        case FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR:
            return VLKENC_ERR_MEMORY;
        default:
            return VLKENC_ERR_CODEC;
    }
}

}  // namespace

VLKENC_EXPORT int32_t vlkencOpen(int32_t fd, const VLKENC_FORMAT* format,
                                 const VLKENC_OPTIONS* options, VLKENC_STREAM** stream) {
    if (!format || !options || !stream || fd < 0) return VLKENC_ERR_ARGUMENT;
    if (options->level < 0 || options->level > 8 || format->totalFrames < 0) {
        return VLKENC_ERR_ARGUMENT;
    }
    const int bits = format->bitsPerSample;
    if (format->channels < 1 || format->channels > 8 || (bits != 8 && bits != 16 && bits != 24) ||
        format->sampleRate < 1 || format->sampleRate > 655350) {
        return VLKENC_ERR_LAYOUT;
    }
    auto* s = new (std::nothrow) VLKENC_STREAM;
    if (!s) return VLKENC_ERR_MEMORY;
    s->fd = fd;
    s->channels = format->channels;
    s->encoder = FLAC__stream_encoder_new();
    if (!s->encoder) {
        delete s;
        return VLKENC_ERR_MEMORY;
    }
    FLAC__StreamEncoder* e = s->encoder;
    // Channels 3 to 8 in the WAV order are FLAC's own assignments for their count, so the
    // stream needs no channel mask of its own.
    bool ok = FLAC__stream_encoder_set_channels(e, uint32_t(format->channels)) &&
              FLAC__stream_encoder_set_bits_per_sample(e, uint32_t(bits)) &&
              FLAC__stream_encoder_set_sample_rate(e, uint32_t(format->sampleRate)) &&
              FLAC__stream_encoder_set_compression_level(e, uint32_t(options->level)) &&
              FLAC__stream_encoder_set_verify(e, options->verify != 0) &&
              FLAC__stream_encoder_set_total_samples_estimate(e, uint64_t(format->totalFrames));
    // The seek table needs the length; points past the real end are dropped by the library.
    if (ok && format->totalFrames > 0) {
        s->seekTable = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
        ok = s->seekTable &&
             FLAC__metadata_object_seektable_template_append_spaced_points_by_samples(
                 s->seekTable, uint32_t(format->sampleRate) * kSeekSpacingSeconds,
                 uint64_t(format->totalFrames)) &&
             FLAC__metadata_object_seektable_template_sort(s->seekTable, true) &&
             FLAC__stream_encoder_set_metadata(e, &s->seekTable, 1);
    }
    if (!ok) {
        delete s;
        return VLKENC_ERR_CODEC;
    }
    const FLAC__StreamEncoderInitStatus init =
        FLAC__stream_encoder_init_stream(e, &WriteBytes, &SeekTo, &TellAt, nullptr, s);
    if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        const int32_t code = s->writeFailed ? VLKENC_ERR_WRITE : VLKENC_ERR_CODEC;
        delete s;
        return code;
    }
    *stream = s;
    return VLKENC_OK;
}

VLKENC_EXPORT int32_t vlkencWrite(VLKENC_STREAM* s, const int32_t* samples, int32_t frames) {
    if (!s || (!samples && frames > 0) || frames < 0) return VLKENC_ERR_ARGUMENT;
    if (frames == 0) return VLKENC_OK;
    if (!FLAC__stream_encoder_process_interleaved(s->encoder, samples, uint32_t(frames))) {
        return StateCode(*s);
    }
    return VLKENC_OK;
}

VLKENC_EXPORT int32_t vlkencFinish(VLKENC_STREAM* s) {
    if (!s) return VLKENC_ERR_ARGUMENT;
    const bool ok = FLAC__stream_encoder_finish(s->encoder);
    if (!ok || s->writeFailed) {
        if (s->writeFailed) return VLKENC_ERR_WRITE;
        // After finish the state still tells a failed check from other failures.
        const int32_t code = StateCode(*s);
        return code == VLKENC_OK ? VLKENC_ERR_CODEC : code;
    }
    return VLKENC_OK;
}

VLKENC_EXPORT void vlkencClose(VLKENC_STREAM* s) {
    delete s;
}
