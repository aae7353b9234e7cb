// SPDX-License-Identifier: GPL-3.0-or-later
// FFmpegDec.so: our decoder plug-in over FFmpeg's libraries, for every source format the native
// readers do not take. Entry-point types, the description record and the codes.
//
// A note on threads: the library keeps no state outside its handles (FFmpeg's log level is set
// once, when the library is loaded). A handle is used by one thread at a time, the engine step
// that opened it; different handles may be used on different threads at once. No C++ exception
// or type crosses this interface: every call answers with a code.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Codes every entry point answers with.
enum {
    FFDEC_OK = 0,
    FFDEC_END = 1,            // ffdecRead: the audio is over, nothing was written
    FFDEC_ERR_OPEN = -1,      // missing, not a regular file, or unreadable
    FFDEC_ERR_FORMAT = -2,    // no container or stream FFmpeg recognises and can describe
    FFDEC_ERR_NO_AUDIO = -3,  // a recognised file without any audio stream
    FFDEC_ERR_CODEC = -4,     // no decoder for the audio, or the decoder gave up on it
    FFDEC_ERR_MEMORY = -5,    // an allocation failed
    FFDEC_ERR_ARGUMENT = -6,  // a null pointer or a count below 1
    FFDEC_ERR_STOPPED = -7,   // ffdecProbe, ffdecOpen: the caller's stop function asked to stop
};

// What the first audio stream of a file is. Names are FFmpeg's short ones ("flac", "aac",
// "mov"); text fields are NUL-terminated and cut to fit.
typedef struct FFDEC_INFO {
    char container[32];        // the demuxer's first name ("flac", "mov", "ogg", "aiff", "wav")
    char codec[32];            // the codec ("flac", "aac", "alac", "opus", "pcm_s16be")
    char profile[32];          // the codec's profile ("LC", "HE-AAC"), empty when it has none
    int32_t lossless;          // 1 when the codec keeps every bit (FLAC, ALAC, PCM, WavPack)
    int32_t channels;          // of the source
    int32_t bitsPerRawSample;  // the source's sample width for lossless codecs; 0 for lossy ones
    int32_t sampleRate;        // Hz; the decoded frames keep it
    int64_t bitRate;           // the stream's bits per second as its header states it, 0 unknown
    int64_t durationUs;        // microseconds, -1 unknown
} FFDEC_INFO;

// The frames ffdecRead hands out: the source's own channels, rate and sample type, interleaved,
// in native byte order, the same from the first frame to the last (a stream that changes midway
// is converted to what it started with).
typedef struct FFDEC_FORMAT {
    int32_t channels;        // 1 to 8; a source of more is mixed down to 7.1
    int32_t bytesPerSample;  // 2 or 4
    int32_t isFloat;         // 1: 32-bit float samples; 0: signed integers
    int32_t sampleRate;      // Hz
    // The speakers in channel order, as WAVE_FORMAT_EXTENSIBLE's channel mask has them (FFmpeg's
    // native layout bits are the same); 0 when the source names none: the usual WAV layout for
    // the count.
    uint32_t channelMask;
} FFDEC_FORMAT;

typedef struct FFDEC_STREAM FFDEC_STREAM;  // an open decoder; opaque

// The entry points are exported under the names ffdecProbe, ffdecOpen, ffdecFormat, ffdecRead,
// ffdecProgress and ffdecClose, with these types.

// Asked now and then, on the calling thread, while a file is opened and its streams are looked
// for (the slow part with a damaged or hostile file): nonzero gives up with FFDEC_ERR_STOPPED.
// A null function is never asked.
typedef int32_t (*FFDEC_STOP)(void* opaque);

// Describes a file without decoding it through. info is filled on FFDEC_OK only.
typedef int32_t (*FFDEC_PROBE)(const char* path, FFDEC_INFO* info, FFDEC_STOP stop, void* opaque);
// Opens the first audio stream for decoding; *stream is set on FFDEC_OK only, info (may be null)
// and stop as for ffdecProbe.
typedef int32_t (*FFDEC_OPEN)(const char* path, FFDEC_INFO* info, FFDEC_STOP stop, void* opaque,
                              FFDEC_STREAM** stream);
// The layout of the frames an open stream hands out.
typedef int32_t (*FFDEC_GET_FORMAT)(const FFDEC_STREAM* stream, FFDEC_FORMAT* format);
// Writes up to maxFrames frames of the stream's FFDEC_FORMAT and sets *framesRead. Each call reads
// at most one packet from the file, so FFDEC_OK may come with no frames: callers poll for cancel
// between calls. FFDEC_END once everything was handed out. A damaged packet is dropped as players
// drop it; a long run of them is FFDEC_ERR_CODEC.
typedef int32_t (*FFDEC_READ)(FFDEC_STREAM* stream, void* frames, int32_t maxFrames,
                              int32_t* framesRead);
// How far the file has been read: 0.0 to 1.0.
typedef double (*FFDEC_PROGRESS)(const FFDEC_STREAM* stream);
// Releases everything the stream holds; null is allowed.
typedef void (*FFDEC_CLOSE)(FFDEC_STREAM* stream);

// Handed each tag of a file in turn (the container's, then the audio stream's), key and value
// NUL-terminated UTF-8, on the calling thread; nonzero stops the walk.
typedef int32_t (*FFDEC_TAG)(void* opaque, const char* key, const char* value);
// Exported as ffdecTags: opens the file as ffdecProbe does and hands its tags to tag. Keys are
// FFmpeg's: lower case where FFmpeg knows the field ("title", "album_artist", "track"), else as the
// file wrote them ("ARTIST", "DATE_RELEASED"). An older library may lack this entry point.
typedef int32_t (*FFDEC_TAGS)(const char* path, FFDEC_TAG tag, void* tagOpaque, FFDEC_STOP stop,
                              void* opaque);

#ifdef __cplusplus
}  // extern "C"
#endif
