// SPDX-License-Identifier: GPL-3.0-or-later
// The classic Monkey's Audio C interface as MACDll.so exports it: entry-point types, records,
// codes.
//
// A note on threads: the library keeps no state outside its handles. Each handle is used by one
// thread at a time (the engine step that created it); different handles may be used on different
// threads at once, so several conversions can run side by side.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mac {

// Handles are opaque to the caller.
using APE_COMPRESS_HANDLE = void*;
using APE_DECOMPRESS_HANDLE = void*;

// The Windows wave format record, byte-packed as it is published (18 bytes).
#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag;       // 1 = integer PCM, the only tag accepted
    uint16_t nChannels;        // 1 or 2
    uint32_t nSamplesPerSec;   // sample rate in Hz
    uint32_t nAvgBytesPerSec;  // nBlockAlign * nSamplesPerSec
    uint16_t nBlockAlign;      // bytes of one sample of every channel
    uint16_t wBitsPerSample;   // 8, 16 or 24
    uint16_t cbSize;           // extra bytes after the record, 0 for PCM
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(offsetof(WAVEFORMATEX, nChannels) == 2);
static_assert(offsetof(WAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(WAVEFORMATEX, nAvgBytesPerSec) == 8);
static_assert(offsetof(WAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(WAVEFORMATEX, wBitsPerSample) == 14);
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16);

constexpr uint16_t kWaveFormatPcm = 1;
// How far past a leading ID3v2 tag (or from the file start) a reader looks for the descriptor;
// the file list and the plug-in accept the same files.
constexpr size_t kDescriptorSearchBytes = 1 << 20;
constexpr int kMacVersion = 3990;  // the file version written and the interface version served

// Compression levels.
enum : int {
    MAC_COMPRESSION_LEVEL_FAST = 1000,
    MAC_COMPRESSION_LEVEL_NORMAL = 2000,
    MAC_COMPRESSION_LEVEL_HIGH = 3000,
    MAC_COMPRESSION_LEVEL_EXTRA_HIGH = 4000,
    MAC_COMPRESSION_LEVEL_INSANE = 5000,
};

// Header byte count for _Start meaning "store no WAV header, build one when decompressing".
constexpr int64_t CREATE_WAV_HEADER_ON_DECOMPRESSION = -1;
// Maximum audio bytes for _Start meaning "size unknown".
constexpr int64_t MAX_AUDIO_BYTES_UNKNOWN = -1;
// Format flag stored in the header when no WAV header is stored.
constexpr uint16_t MAC_FORMAT_FLAG_CREATE_WAV_HEADER = 32;

// Error codes, numbered as the SDK numbers them.
enum : int {
    ERROR_SUCCESS = 0,
    ERROR_IO_READ = 1000,               // a read failed or delivered less than the file promised
    ERROR_IO_WRITE = 1001,              // a write failed (disk full, closed pipe)
    ERROR_INVALID_INPUT_FILE = 1002,    // not a Monkey's Audio file, or a damaged header
    ERROR_INVALID_OUTPUT_FILE = 1003,   // the output file cannot be created
    ERROR_INPUT_FILE_TOO_LARGE = 1004,  // more audio than the format can describe
    ERROR_INPUT_FILE_UNSUPPORTED_BIT_DEPTH = 1005,  // not 8/16/24-bit, or not integer PCM
    ERROR_INPUT_FILE_UNSUPPORTED_SAMPLE_RATE = 1006,
    ERROR_INPUT_FILE_UNSUPPORTED_CHANNEL_COUNT = 1007,  // not mono or stereo
    ERROR_INPUT_FILE_TOO_SMALL = 1008,
    ERROR_INVALID_CHECKSUM = 1009,     // a frame decoded to samples its CRC does not match
    ERROR_DECOMPRESSING_FRAME = 1010,  // a frame's coded data is malformed or cut short
    ERROR_INITIALIZING_UNMAC = 1011,
    ERROR_INVALID_FUNCTION_PARAMETER = 1012,  // null handle or pointer, call out of order
    ERROR_UNSUPPORTED_FILE_TYPE = 1013,
    ERROR_UNSUPPORTED_FILE_VERSION = 1014,  // a Monkey's Audio file of a version other than 3990
    ERROR_OPENING_FILE_IN_USE = 1015,
    ERROR_INSUFFICIENT_MEMORY = 2000,
    ERROR_LOADING_APE_DLL = 3000,
    ERROR_LOADING_APE_INFO_DLL = 3001,
    ERROR_LOADING_UNMAC_DLL = 3002,
    ERROR_USER_STOPPED_PROCESSING = 4000,
    ERROR_SKIPPED = 4001,
    ERROR_BAD_PARAMETER = 5000,
    ERROR_APE_COMPRESS_TOO_MUCH_DATA =
        6000,  // more frames than the seek table sized at start holds
    ERROR_UNDEFINED = -1,
};

// Field identifiers for c_APEDecompress_GetInfo.
enum APE_DECOMPRESS_FIELDS : int {
    APE_INFO_FILE_VERSION = 1000,
    APE_INFO_COMPRESSION_LEVEL = 1001,
    APE_INFO_FORMAT_FLAGS = 1002,
    APE_INFO_SAMPLE_RATE = 1003,
    APE_INFO_BITS_PER_SAMPLE = 1004,
    APE_INFO_BYTES_PER_SAMPLE = 1005,
    APE_INFO_CHANNELS = 1006,
    APE_INFO_BLOCK_ALIGN = 1007,
    APE_INFO_BLOCKS_PER_FRAME = 1008,
    APE_INFO_FINAL_FRAME_BLOCKS = 1009,
    APE_INFO_TOTAL_FRAMES = 1010,
    APE_INFO_WAV_HEADER_BYTES = 1011,
    APE_INFO_WAV_TERMINATING_BYTES = 1012,
    APE_INFO_WAV_DATA_BYTES = 1013,
    APE_INFO_WAV_TOTAL_BYTES = 1014,
    APE_INFO_APE_TOTAL_BYTES = 1015,
    APE_INFO_TOTAL_BLOCKS = 1016,
    APE_INFO_LENGTH_MS = 1017,
    APE_INFO_AVERAGE_BITRATE = 1018,
    APE_INFO_FRAME_BITRATE = 1019,
    APE_INFO_DECOMPRESSED_BITRATE = 1020,
    APE_INFO_PEAK_LEVEL = 1021,
    APE_INFO_SEEK_BIT = 1022,
    APE_INFO_SEEK_BYTE = 1023,
    APE_INFO_WAV_HEADER_DATA = 1024,       // p1: buffer, p2: its size; copies the WAV header
    APE_INFO_WAV_TERMINATING_DATA = 1025,  // p1: buffer, p2: its size
    APE_INFO_WAVEFORMATEX = 1026,          // p1: WAVEFORMATEX* to fill
    APE_INFO_IO_SOURCE = 1027,
    APE_INFO_FRAME_BYTES = 1028,   // p1: frame index
    APE_INFO_FRAME_BLOCKS = 1029,  // p1: frame index
    APE_INFO_TAG = 1030,
    APE_INFO_APL = 1031,

    APE_DECOMPRESS_CURRENT_BLOCK = 2000,
    APE_DECOMPRESS_CURRENT_MS = 2001,
    APE_DECOMPRESS_TOTAL_BLOCKS = 2002,
    APE_DECOMPRESS_LENGTH_MS = 2003,
    APE_DECOMPRESS_CURRENT_BITRATE = 2004,
    APE_DECOMPRESS_AVERAGE_BITRATE = 2005,
    APE_DECOMPRESS_CURRENT_FRAME = 2006,
};

// Entry points. The Windows calling-convention marker is empty on this platform, so these are
// plain C functions.
extern "C" {
using proc_APECompress_Create = APE_COMPRESS_HANDLE (*)(int* error_code);
using proc_APECompress_Destroy = void (*)(APE_COMPRESS_HANDLE);
using proc_APECompress_Start = int (*)(APE_COMPRESS_HANDLE, const char* output_file,
                                       const WAVEFORMATEX* format, int64_t max_audio_bytes,
                                       int compression_level, const void* header_data,
                                       int64_t header_bytes);
// Returns ERROR_SUCCESS or an error code; the caller must check it.
using proc_APECompress_AddData = int64_t (*)(APE_COMPRESS_HANDLE, unsigned char* data, int bytes);
using proc_APECompress_Finish = int (*)(APE_COMPRESS_HANDLE, unsigned char* tail, int tail_bytes,
                                        int wav_tail_bytes);
using proc_APECompress_Kill = int (*)(APE_COMPRESS_HANDLE);

using proc_APEDecompress_Create = APE_DECOMPRESS_HANDLE (*)(const char* file, int* error_code);
using proc_APEDecompress_Destroy = void (*)(APE_DECOMPRESS_HANDLE);
using proc_APEDecompress_GetData = int (*)(APE_DECOMPRESS_HANDLE, char* buffer, int64_t blocks,
                                           int64_t* blocks_retrieved);
using proc_APEDecompress_Seek = int (*)(APE_DECOMPRESS_HANDLE, int64_t block);
using proc_APEDecompress_GetInfo = int64_t (*)(APE_DECOMPRESS_HANDLE, int field, int64_t param1,
                                               int64_t param2);
// Our addition to the classic set, looked up as "c_APEDecompress_SetCancelFlag" and optional for
// callers: a flag the decoder polls while it works through a frame (a frame can hold half a
// minute of audio), so that a long GetData ends soon after the flag turns nonzero, with
// ERROR_USER_STOPPED_PROCESSING. The flag must outlive the handle or be replaced by null.
using proc_APEDecompress_SetCancelFlag = int (*)(APE_DECOMPRESS_HANDLE,
                                                 const std::atomic<int32_t>* flag);

// 0 when the library serves interface `version` (3940 to 3990), otherwise ERROR_UNDEFINED.
using proc_GetInterfaceCompatibility = int (*)(int version, int show_warning, void* parent_window);
using proc_GetVersionNumber = int (*)();
}

}  // namespace mac
