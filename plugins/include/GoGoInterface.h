// SPDX-License-Identifier: GPL-3.0-or-later
// The GOGO MP3 encoder interface (MPGE_*): item numbers, return codes and entry-point types.
//
// A note on threads: the interface has one work area per process, not a handle. One encoding runs
// at a time, from MPGE_initializeWork to MPGE_endCoder; a plug-in serialises the calls, so a
// second caller waits for each call but shares (and disturbs) the same work area.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

using MERET = int32_t;
// Item values; wide enough to carry a pointer (file names are passed through them).
using UPARAM = uintptr_t;

// Return codes.
inline constexpr MERET ME_NOERR = 0;             // done; more frames follow
inline constexpr MERET ME_EMPTYSTREAM = 1;       // the input is used up: the encoding is complete
inline constexpr MERET ME_HALTED = 2;            // stopped by the caller
inline constexpr MERET ME_MOREDATA = 3;          // (stream input only) more input wanted
inline constexpr MERET ME_INTERNALERROR = 10;    // call out of order, or a failure inside
inline constexpr MERET ME_PARAMERROR = 11;       // unknown item or a value out of its range
inline constexpr MERET ME_NOFPU = 12;            // no floating-point unit
inline constexpr MERET ME_INFILE_NOFOUND = 13;   // the input file cannot be opened
inline constexpr MERET ME_OUTFILE_NOFOUND = 14;  // the output file cannot be created
inline constexpr MERET ME_FREQERROR = 15;        // input or output rate not encodable
inline constexpr MERET ME_BITRATEERROR = 16;     // bitrate not encodable at the output rate
inline constexpr MERET ME_WAVETYPE_ERR = 17;     // input is not PCM WAV of 8 or 16 bits, 1 or 2 ch
inline constexpr MERET ME_CANNOT_SEEK = 18;      // the output could not be rewound for its tag
inline constexpr MERET ME_BITRATE_ERR = 19;      // (older name of a bitrate error)
inline constexpr MERET ME_BADMODEORLAYER = 20;   // encoding mode not supported
inline constexpr MERET ME_NOMEMORY = 21;         // out of memory
inline constexpr MERET ME_CANNOT_SET_SCOPE = 22;
inline constexpr MERET ME_CANNOT_CREATE_THREAD = 23;
inline constexpr MERET ME_WRITEERROR = 24;  // a short write, or the output failed to close

// Items of MPGE_setConfigure (value 1, value 2).
inline constexpr UPARAM MC_INPUTFILE = 1;   // device (MC_INPDEV_FILE), const char* file name
inline constexpr UPARAM MC_OUTPUTFILE = 2;  // device (MC_OUTDEV_FILE), const char* file name
inline constexpr UPARAM MC_ENCODEMODE = 3;  // MC_MODE_*
inline constexpr UPARAM MC_BITRATE = 4;     // kbit/s: the CBR rate, or the ABR mean
inline constexpr UPARAM MC_INPFREQ = 5;     // Hz; must agree with a WAV input's own rate
inline constexpr UPARAM MC_OUTFREQ = 6;     // Hz; the encoder resamples to it
inline constexpr UPARAM MC_STARTOFFSET = 7;
inline constexpr UPARAM MC_USEPSY = 8;    // 0/1 psychoacoustic model
inline constexpr UPARAM MC_USELPF16 = 9;  // 0/1 low-pass filter at 16 kHz
// Processor units the encoder may use (0/1 each).
inline constexpr UPARAM MC_USEMMX = 10;
inline constexpr UPARAM MC_USE3DNOW = 11;
inline constexpr UPARAM MC_USEKNI = 12;  // SSE
inline constexpr UPARAM MC_USEE3DNOW = 13;
inline constexpr UPARAM MC_USECMOV = 38;
inline constexpr UPARAM MC_USEEMMX = 39;
inline constexpr UPARAM MC_USESSE2 = 40;
inline constexpr UPARAM MC_USEALTIVEC = 44;
inline constexpr UPARAM MC_ADDTAG = 16;
inline constexpr UPARAM MC_EMPHASIS = 17;  // MC_EMP_*
inline constexpr UPARAM MC_VBR = 18;       // VBR quality 0 (best) .. 9; selects VBR
inline constexpr UPARAM MC_CPU = 19;
inline constexpr UPARAM MC_BYTE_SWAP = 20;
inline constexpr UPARAM MC_8BIT_PCM = 21;        // 0/1 headerless input of 8-bit samples
inline constexpr UPARAM MC_MONO_PCM = 22;        // 0/1 headerless mono input
inline constexpr UPARAM MC_VBRBITRATE = 30;      // VBR minimum, maximum in kbit/s
inline constexpr UPARAM MC_ENCODE_QUALITY = 36;  // 0 (best) .. 9 (fastest)
inline constexpr UPARAM MC_ABR = 37;             // 0/1; with 1 MC_BITRATE is the mean
inline constexpr UPARAM MC_WRITELAMETAG = 41;    // 0/1 tag frame with the LAME extension
inline constexpr UPARAM MC_WRITEVBRTAG = 42;     // 0/1 Xing tag frame (VBR and ABR only)

inline constexpr UPARAM MC_INPDEV_FILE = 0;
inline constexpr UPARAM MC_OUTDEV_FILE = 0;

inline constexpr UPARAM MC_MODE_MONO = 0;
inline constexpr UPARAM MC_MODE_STEREO = 1;
inline constexpr UPARAM MC_MODE_JOINT = 2;
inline constexpr UPARAM MC_MODE_MSSTEREO = 3;
inline constexpr UPARAM MC_MODE_DUALCHANNEL = 4;

inline constexpr UPARAM MC_EMP_NONE = 0;
inline constexpr UPARAM MC_EMP_5015MS = 1;
inline constexpr UPARAM MC_EMP_CCITT = 3;

// Items of MPGE_getConfigure; each numeric item writes one UPARAM.
inline constexpr UPARAM MG_ENCODEMODE = 3;
inline constexpr UPARAM MG_BITRATE = 4;
inline constexpr UPARAM MG_INPFREQ = 5;
inline constexpr UPARAM MG_OUTFREQ = 6;
inline constexpr UPARAM MG_USEPSY = 8;
inline constexpr UPARAM MG_USEMMX = 9;
inline constexpr UPARAM MG_USE3DNOW = 10;
inline constexpr UPARAM MG_USEKNI = 11;
inline constexpr UPARAM MG_USEE3DNOW = 12;
inline constexpr UPARAM MG_COUNT_FRAME = 15;     // frame calls the encoding takes (after detect)
inline constexpr UPARAM MG_NUM_OF_SAMPLES = 16;  // samples per channel in one MP3 frame
inline constexpr UPARAM MG_MPEG_VERSION = 17;    // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
inline constexpr UPARAM MG_FRAME = 19;           // frame calls made so far
inline constexpr UPARAM MG_USECMOV = 20;
inline constexpr UPARAM MG_USEEMMX = 21;
inline constexpr UPARAM MG_USESSE2 = 22;
inline constexpr UPARAM MG_USEALTIVEC = 24;

// Bits of MPGE_getUnitStates.
inline constexpr unsigned long MU_tFPU = 1ul << 0;
inline constexpr unsigned long MU_tMMX = 1ul << 1;
inline constexpr unsigned long MU_t3DN = 1ul << 2;
inline constexpr unsigned long MU_tSSE = 1ul << 3;
inline constexpr unsigned long MU_tCMOV = 1ul << 4;
inline constexpr unsigned long MU_tE3DN = 1ul << 5;
inline constexpr unsigned long MU_tEMMX = 1ul << 6;
inline constexpr unsigned long MU_tSSE2 = 1ul << 7;

inline constexpr size_t MGV_BUFLENGTH = 260;  // the version text buffer of MPGE_getVersion

// Entry points, in calling order. MPGE_initializeWork starts a fresh work area; the items are
// set before MPGE_detectConfigure, which opens the input, checks the configuration and creates
// the output. Each MPGE_processFrame encodes one frame of input: ME_NOERR while more follows,
// ME_EMPTYSTREAM once the last frame, the encoder's flush and the tag frame are written, any
// other code for an error. MPGE_closeCoder closes both files (ME_WRITEERROR when the output did
// not close cleanly); MPGE_endCoder releases the work area.
using MPGE_INITIALIZEWORK = MERET (*)();
using MPGE_SETCONFIGURE = MERET (*)(UPARAM item, UPARAM value1, UPARAM value2);
using MPGE_GETCONFIGURE = MERET (*)(UPARAM item, void* value);
using MPGE_DETECTCONFIGURE = MERET (*)();
using MPGE_PROCESSFRAME = MERET (*)();
using MPGE_CLOSECODER = MERET (*)();
using MPGE_ENDCODER = MERET (*)();
using MPGE_GETUNITSTATES = MERET (*)(unsigned long* units);
// Encodes every remaining frame; ME_NOERR once the input is used up.
using MPGE_PROCESSTRACK = MERET (*)();
// Writes the version code (0x100 × major + minor) and, when text is given, a NUL-terminated
// text of at most MGV_BUFLENGTH bytes.
using MPGE_GETVERSION = MERET (*)(unsigned long* code, char* text);

}  // extern "C"

static_assert(sizeof(UPARAM) >= sizeof(const char*), "a file name travels as an item value");
static_assert(sizeof(MERET) == 4);
