// SPDX-License-Identifier: GPL-3.0-or-later
// The BladeEnc-style MP3 encoder interface with the LAME extensions: entry-point types, the packed
// configuration and version records, and their codes.
//
// A note on threads: one stream handle belongs to one thread at a time; a plug-in may serve
// several streams, but beWriteVBRHeader works on the stream that was finished last, so a caller
// writes the header before it starts the next stream.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

using BE_ERR = uint32_t;
using HBE_STREAM = void*;
using PHBE_STREAM = HBE_STREAM*;

// Configuration kinds (BE_CONFIG::dwConfig).
inline constexpr uint32_t BE_CONFIG_MP3 = 0;     // plain record: CBR, 32/44.1/48 kHz
inline constexpr uint32_t BE_CONFIG_LAME = 256;  // LHV1 record of the LAME extension

// Return codes of every entry point that returns BE_ERR.
inline constexpr BE_ERR BE_ERR_SUCCESSFUL = 0;
inline constexpr BE_ERR BE_ERR_INVALID_FORMAT = 1;             // unknown configuration kind
inline constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 2;  // values the encoder refuses
inline constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 3;            // no stream could be made
inline constexpr BE_ERR BE_ERR_INVALID_HANDLE = 4;             // null or foreign stream handle
inline constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 5;           // output buffer under the size
                                                               // beInitStream reported

// Channel modes (mp3.byMode, LHV1.nMode).
inline constexpr int32_t BE_MP3_MODE_STEREO = 0;
inline constexpr int32_t BE_MP3_MODE_JSTEREO = 1;
inline constexpr int32_t BE_MP3_MODE_DUALCHANNEL = 2;
inline constexpr int32_t BE_MP3_MODE_MONO = 3;

// MPEG versions (LHV1.dwMpegVersion).
inline constexpr uint32_t MPEG1 = 1;
inline constexpr uint32_t MPEG2 = 0;

inline constexpr uint32_t CURRENT_STRUCT_VERSION = 1;
inline constexpr uint32_t CURRENT_STRUCT_SIZE = 331;
inline constexpr size_t BE_MAX_HOMEPAGE = 128;

// VBR methods (LHV1.nVbrMethod).
enum VBRMETHOD : int32_t {
    VBR_METHOD_NONE = -1,
    VBR_METHOD_DEFAULT = 0,
    VBR_METHOD_OLD = 1,
    VBR_METHOD_NEW = 2,
    VBR_METHOD_MTRH = 3,
    VBR_METHOD_ABR = 4,
};

// Presets (LHV1.nPreset).
enum LAME_QUALITY_PRESET : int32_t {
    LQP_NOPRESET = -1,
    LQP_NORMAL_QUALITY = 0,
    LQP_LOW_QUALITY = 1,
    LQP_HIGH_QUALITY = 2,
    LQP_VOICE_QUALITY = 3,
    LQP_R3MIX = 4,
    LQP_VERYHIGH_QUALITY = 5,
    LQP_STANDARD = 6,
    LQP_FAST_STANDARD = 7,
    LQP_EXTREME = 8,
    LQP_FAST_EXTREME = 9,
    LQP_INSANE = 10,
    LQP_ABR = 11,
    LQP_CBR = 12,
    LQP_MEDIUM = 13,
    LQP_FAST_MEDIUM = 14,
    LQP_PHONE = 1000,
    LQP_SW = 2000,
    LQP_AM = 3000,
    LQP_FM = 4000,
    LQP_VOICE = 5000,
    LQP_RADIO = 6000,
    LQP_TAPE = 7000,
    LQP_HIFI = 8000,
    LQP_CD = 9000,
    LQP_STUDIO = 10000,
};

#pragma pack(push, 1)

// Kind 0: what the plain BladeEnc library understands.
struct BE_CONFIG_MP3_RECORD {
    uint32_t dwSampleRate;  // 32000, 44100 or 48000
    uint8_t byMode;         // BE_MP3_MODE_*
    uint16_t wBitrate;      // kbit/s
    int32_t bPrivate;
    int32_t bCRC;
    int32_t bCopyright;
    int32_t bOriginal;
};

// Kind 256: the LAME extension.
struct BE_CONFIG_LHV1_RECORD {
    uint32_t dwStructVersion;  // CURRENT_STRUCT_VERSION
    uint32_t dwStructSize;     // CURRENT_STRUCT_SIZE
    uint32_t dwSampleRate;     // input rate
    uint32_t dwReSampleRate;   // output rate, 0 for the encoder's choice
    int32_t nMode;             // BE_MP3_MODE_*
    uint32_t dwBitrate;        // CBR bitrate, or VBR minimum, kbit/s
    uint32_t dwMaxBitrate;     // VBR maximum, kbit/s
    int32_t nPreset;           // LAME_QUALITY_PRESET
    uint32_t dwMpegVersion;    // MPEG1 or MPEG2
    uint32_t dwPsyModel;
    uint32_t dwEmphasis;
    int32_t bPrivate;
    int32_t bCRC;
    int32_t bCopyright;
    int32_t bOriginal;
    int32_t bWriteVBRHeader;  // reserve a Xing/LAME header frame, completed by beWriteVBRHeader
    int32_t bEnableVBR;
    int32_t nVBRQuality;    // 0 best .. 9
    uint32_t dwVbrAbr_bps;  // ABR target in bit/s; non-zero selects ABR
    int32_t nVbrMethod;     // VBRMETHOD
    int32_t bNoRes;         // 1: no bit reservoir
    int32_t bStrictIso;
    uint16_t nQuality;  // low byte quality 0..9, high byte its complement when set
    uint8_t btReserved[255 - 4 * sizeof(uint32_t) - sizeof(uint16_t)];
};

struct BE_CONFIG {
    uint32_t dwConfig;  // BE_CONFIG_MP3 or BE_CONFIG_LAME
    union {
        BE_CONFIG_MP3_RECORD mp3;
        BE_CONFIG_LHV1_RECORD LHV1;
    } format;
};
using PBE_CONFIG = BE_CONFIG*;

struct BE_VERSION {
    uint8_t byDLLMajorVersion;
    uint8_t byDLLMinorVersion;
    uint8_t byMajorVersion;  // encoder engine
    uint8_t byMinorVersion;
    uint8_t byDay;  // release date
    uint8_t byMonth;
    uint16_t wYear;
    char zHomepage[BE_MAX_HOMEPAGE + 1];
    uint8_t byAlphaLevel;
    uint8_t byBetaLevel;
    uint8_t byMMXEnabled;
    uint8_t btReserved[125];
};
using PBE_VERSION = BE_VERSION*;

#pragma pack(pop)

// The published layouts, byte for byte.
static_assert(sizeof(BE_CONFIG) == 331);
static_assert(sizeof(BE_CONFIG_MP3_RECORD) == 23);
static_assert(sizeof(BE_CONFIG_LHV1_RECORD) == 327);
static_assert(offsetof(BE_CONFIG, format) == 4);
static_assert(offsetof(BE_CONFIG_MP3_RECORD, byMode) == 4);
static_assert(offsetof(BE_CONFIG_MP3_RECORD, wBitrate) == 5);
static_assert(offsetof(BE_CONFIG_MP3_RECORD, bPrivate) == 7);
static_assert(offsetof(BE_CONFIG_MP3_RECORD, bOriginal) == 19);
static_assert(offsetof(BE_CONFIG_LHV1_RECORD, dwSampleRate) == 8);
static_assert(offsetof(BE_CONFIG_LHV1_RECORD, nMode) == 16);
static_assert(offsetof(BE_CONFIG_LHV1_RECORD, nPreset) == 28);
static_assert(offsetof(BE_CONFIG_LHV1_RECORD, bPrivate) == 44);
static_assert(offsetof(BE_CONFIG_LHV1_RECORD, bWriteVBRHeader) == 60);
static_assert(offsetof(BE_CONFIG_LHV1_RECORD, dwVbrAbr_bps) == 72);
static_assert(offsetof(BE_CONFIG_LHV1_RECORD, bNoRes) == 80);
static_assert(offsetof(BE_CONFIG_LHV1_RECORD, nQuality) == 88);
static_assert(offsetof(BE_CONFIG_LHV1_RECORD, btReserved) == 90);
static_assert(sizeof(BE_VERSION) == 265);
static_assert(offsetof(BE_VERSION, zHomepage) == 8);

// Entry points. Sample counts are 16-bit samples of all channels together; stereo PCM is
// interleaved left first.
//
// beInitStream: fills the samples per chunk the stream takes, the least MP3 buffer size for
// one chunk, and the stream handle.
using BEINITSTREAM = BE_ERR (*)(PBE_CONFIG config, uint32_t* samplesPerChunk,
                                uint32_t* mp3BufferSize, PHBE_STREAM stream);
// beEncodeChunk: encodes up to samplesPerChunk samples; mp3Bytes receives the bytes written.
using BEENCODECHUNK = BE_ERR (*)(HBE_STREAM stream, uint32_t samples, int16_t* pcm, uint8_t* mp3,
                                 uint32_t* mp3Bytes);
// beDeinitStream: flushes the last frames.
using BEDEINITSTREAM = BE_ERR (*)(HBE_STREAM stream, uint8_t* mp3, uint32_t* mp3Bytes);
// beCloseStream: releases the stream; the handle is dead afterwards.
using BECLOSESTREAM = BE_ERR (*)(HBE_STREAM stream);
using BEVERSION = void (*)(PBE_VERSION version);
// beWriteVBRHeader: completes the Xing/LAME header frame at the start of the finished MP3 file
// of the stream finished last (LAME extension; call after the file is closed).
using BEWRITEVBRHEADER = BE_ERR (*)(const char* mp3FileName);
// beWriteInfoTag (our plain plug-in's extension, optional): completes the reserved first frame of
// the stream's finished file with an Info tag carrying the encoder delay and end padding. The
// caller writes that frame (Mp3InfoFrame.h: ReservedFrame) before the stream's first bytes,
// closes the file after beDeinitStream and calls this before beCloseStream. Fails, leaving the
// file alone, when the file does not begin with such a frame followed by the stream.
using BEWRITEINFOTAG = BE_ERR (*)(HBE_STREAM stream, const char* mp3FileName);

}  // extern "C"
