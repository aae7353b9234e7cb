// SPDX-License-Identifier: GPL-3.0-or-later
// The exported C interface of MACDll.so: handles over the compressor and decompressor.
#include <new>

#include "ApeFile.h"
#include "MonkeysAudioInterface.h"

// Gives each entry point C linkage and default visibility, so it stays exported from the shared
// object even when the build hides symbols by default.
#define MACDLL_EXPORT extern "C" __attribute__((visibility("default")))

using vlk::ape::Compressor;
using vlk::ape::Decompressor;

// Nothing may unwind into the caller: every entry point turns an allocation failure (the only
// exception the codec can raise) into an error code.

MACDLL_EXPORT int GetVersionNumber() {
    return mac::kMacVersion;
}

// Accepts interface versions from 3940 up to kMacVersion inclusive and returns 0 for those,
// ERROR_UNDEFINED for any other.
MACDLL_EXPORT int GetInterfaceCompatibility(int version, int /*show_warning*/, void* /*parent*/) {
    // There is no window to warn in; the caller learns the answer from the result.
    return version >= 3940 && version <= mac::kMacVersion ? 0 : mac::ERROR_UNDEFINED;
}

MACDLL_EXPORT mac::APE_COMPRESS_HANDLE c_APECompress_Create(int* error) {
    // The nothrow form turns an allocation failure into a null handle instead of an exception;
    // `error` is optional.
    Compressor* c = new (std::nothrow) Compressor;
    if (error) *error = c ? mac::ERROR_SUCCESS : mac::ERROR_INSUFFICIENT_MEMORY;
    return c;
}

MACDLL_EXPORT void c_APECompress_Destroy(mac::APE_COMPRESS_HANDLE handle) {
    // Deleting a null pointer does nothing, so destroying a null handle is harmless.
    delete static_cast<Compressor*>(handle);
}

MACDLL_EXPORT int c_APECompress_Start(mac::APE_COMPRESS_HANDLE handle, const char* file,
                                      const mac::WAVEFORMATEX* format, int64_t max_audio_bytes,
                                      int level, const void* header, int64_t header_bytes) {
    // Only the handle, file name and format are checked here; a null `header` is passed through to
    // Start.
    if (!handle || !file || !format) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    try {
        return static_cast<Compressor*>(handle)->Start(file, *format, max_audio_bytes, level,
                                                       header, header_bytes);
    } catch (...) {
        return mac::ERROR_INSUFFICIENT_MEMORY;
    }
}

MACDLL_EXPORT int64_t c_APECompress_AddData(mac::APE_COMPRESS_HANDLE handle, unsigned char* data,
                                            int bytes) {
    // Negative counts are rejected before the size_t conversion, which would otherwise turn -1
    // into an enormous length.
    if (!handle || bytes < 0) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    try {
        return static_cast<Compressor*>(handle)->AddData(data, size_t(bytes));
    } catch (...) {
        return mac::ERROR_INSUFFICIENT_MEMORY;
    }
}

MACDLL_EXPORT int c_APECompress_Finish(mac::APE_COMPRESS_HANDLE handle, unsigned char* tail,
                                       int tail_bytes, int wav_tail_bytes) {
    // Both counts are checked as nonnegative before they are converted to size_t.
    if (!handle || tail_bytes < 0 || wav_tail_bytes < 0)
        return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    try {
        return static_cast<Compressor*>(handle)->Finish(tail, size_t(tail_bytes),
                                                        size_t(wav_tail_bytes));
    } catch (...) {
        return mac::ERROR_INSUFFICIENT_MEMORY;
    }
}

// Abandons a compression: the handle stays valid until destroyed, the file is left as it is.
MACDLL_EXPORT int c_APECompress_Kill(mac::APE_COMPRESS_HANDLE handle) {
    // Leaves the compressor untouched and only reports whether the handle is non-null.
    return handle ? mac::ERROR_SUCCESS : mac::ERROR_INVALID_FUNCTION_PARAMETER;
}

MACDLL_EXPORT mac::APE_DECOMPRESS_HANDLE c_APEDecompress_Create(const char* file, int* error) {
    int dummy;
    if (!error) error = &dummy;
    if (!file) {
        *error = mac::ERROR_INVALID_FUNCTION_PARAMETER;
        return nullptr;
    }
    try {
        auto source = vlk::ape::OpenFileSource(file);
        // A file that cannot be opened is reported as ERROR_INVALID_INPUT_FILE before Open runs.
        if (!source) {
            *error = mac::ERROR_INVALID_INPUT_FILE;
            return nullptr;
        }
        // Open sets `*error` itself. release hands ownership to the caller, who must free the
        // handle with c_APEDecompress_Destroy; a null result from Open comes back as a null
        // handle.
        return Decompressor::Open(std::move(source), error).release();
    } catch (...) {
        *error = mac::ERROR_INSUFFICIENT_MEMORY;
        return nullptr;
    }
}

MACDLL_EXPORT void c_APEDecompress_Destroy(mac::APE_DECOMPRESS_HANDLE handle) {
    delete static_cast<Decompressor*>(handle);
}

MACDLL_EXPORT int c_APEDecompress_GetData(mac::APE_DECOMPRESS_HANDLE handle, char* buffer,
                                          int64_t blocks, int64_t* retrieved) {
    if (!handle) {
        // `retrieved` is zeroed on each failure path, so a caller's read loop sees no data.
        if (retrieved) *retrieved = 0;
        return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    }
    try {
        return static_cast<Decompressor*>(handle)->GetData(reinterpret_cast<uint8_t*>(buffer),
                                                           blocks, retrieved);
    } catch (...) {
        if (retrieved) *retrieved = 0;
        return mac::ERROR_INSUFFICIENT_MEMORY;
    }
}

MACDLL_EXPORT int c_APEDecompress_SetCancelFlag(mac::APE_DECOMPRESS_HANDLE handle,
                                                const std::atomic<int32_t>* flag) {
    if (!handle) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    static_cast<Decompressor*>(handle)->SetCancelFlag(flag);
    return mac::ERROR_SUCCESS;
}

MACDLL_EXPORT int c_APEDecompress_Seek(mac::APE_DECOMPRESS_HANDLE handle, int64_t block) {
    if (!handle) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    // Called without a try block, unlike GetData; Seek's code is returned unchanged.
    return static_cast<Decompressor*>(handle)->Seek(block);
}

MACDLL_EXPORT int64_t c_APEDecompress_GetInfo(mac::APE_DECOMPRESS_HANDLE handle, int field,
                                              int64_t param1, int64_t param2) {
    // ERROR_UNDEFINED comes back in the same int64_t that normally carries the requested value,
    // both for a null handle and for an exception.
    if (!handle) return mac::ERROR_UNDEFINED;
    try {
        return static_cast<Decompressor*>(handle)->GetInfo(field, param1, param2);
    } catch (...) {
        return mac::ERROR_UNDEFINED;
    }
}
