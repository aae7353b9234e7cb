// SPDX-License-Identifier: GPL-3.0-or-later
// The interface of our encoder plug-ins that write a newer format into a file the engine holds
// open (FlacEnc.so, OpusEnc.so, AacEnc.so): entry-point types, the records and the codes.
//
// A note on threads: a plug-in keeps no state outside its handles. A handle is used by the one
// engine step that opened it; handles of different steps are used on different threads at once.
// No C++ exception or type crosses this interface: every call answers with a code.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Codes every entry point answers with.
enum {
    VLKENC_OK = 0,
    VLKENC_ERR_ARGUMENT = -1,  // a null pointer, or a field outside what the record allows
    VLKENC_ERR_LAYOUT = -2,    // channels, width or rate the format cannot hold
    VLKENC_ERR_WRITE = -3,     // the output descriptor refused a write or a seek
    VLKENC_ERR_CODEC = -4,     // the codec library failed for a reason of its own
    VLKENC_ERR_MEMORY = -5,    // an allocation failed
    VLKENC_ERR_VERIFY = -6,    // the encoder's own check decoded something else than it was given
};

// The audio handed over: interleaved channels in the WAV order for their count.
typedef struct VLKENC_FORMAT {
    int32_t channels;       // 1 to 8
    int32_t bitsPerSample;  // of the values in the samples passed to vlkencWrite: 8, 16 or 24
    int32_t sampleRate;     // Hz
    int32_t reserved;       // 0
    int64_t totalFrames;    // frames that will be written, 0 when not known
} VLKENC_FORMAT;

// The encoder's settings; each plug-in reads the fields of its format and ignores the others.
typedef struct VLKENC_OPTIONS {
    int32_t level;        // FLAC: compression level 0 to 8
    int32_t verify;       // FLAC: 1 decodes each frame again while encoding and compares
    int32_t bitrate;      // kbit/s for the whole stream: Opus 6 to 510, AAC 32 to 320
    int32_t bitrateMode;  // Opus: VLKENC_VBR, VLKENC_CONSTRAINED_VBR or VLKENC_CBR
    int32_t complexity;   // Opus: 0 (fast) to 10
    int32_t application;  // Opus: VLKENC_AUDIO or VLKENC_VOIP
    int32_t reserved[2];  // 0
} VLKENC_OPTIONS;

enum { VLKENC_VBR = 0, VLKENC_CONSTRAINED_VBR = 1, VLKENC_CBR = 2 };
enum { VLKENC_AUDIO = 0, VLKENC_VOIP = 1 };

typedef struct VLKENC_STREAM VLKENC_STREAM;  // an open encoder; opaque

// The entry points are exported under the names vlkencOpen, vlkencWrite (FLAC) or
// vlkencWriteFloat (Opus, AAC), vlkencFinish and vlkencClose, with these types.

// Starts an encoder that writes into fd from its current position (0) on; for FLAC the
// descriptor must allow seeking, as its headers are completed at the end. The plug-in never closes
// fd. *stream is set on VLKENC_OK only.
typedef int32_t (*VLKENC_OPEN)(int32_t fd, const VLKENC_FORMAT* format,
                               const VLKENC_OPTIONS* options, VLKENC_STREAM** stream);
// Encodes frames interleaved samples, each a signed value of the format's width.
typedef int32_t (*VLKENC_WRITE)(VLKENC_STREAM* stream, const int32_t* samples, int32_t frames);
// Encodes frames interleaved samples in [-1, 1); the format's width is not used.
typedef int32_t (*VLKENC_WRITE_FLOAT)(VLKENC_STREAM* stream, const float* samples, int32_t frames);
// Ends the stream and completes its headers; nothing may be written after it.
typedef int32_t (*VLKENC_FINISH)(VLKENC_STREAM* stream);
// Releases the handle; a stream not finished is abandoned. Null is allowed.
typedef void (*VLKENC_CLOSE)(VLKENC_STREAM* stream);

#ifdef __cplusplus
}  // extern "C"
#endif
