// SPDX-License-Identifier: GPL-3.0-or-later
// Monkey's Audio files: the streaming compressor that writes them and the decompressor that reads
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ApeFrame.h"
#include "Md5.h"
#include "MonkeysAudioInterface.h"

namespace vlk::ape {

// Where the decompressor reads from: a file, or memory (the fuzz target).
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads up to n bytes at offset; returns how many arrived.
    virtual size_t ReadAt(uint64_t offset, void* buffer, size_t n) = 0;
};

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);
std::unique_ptr<ByteSource> MemorySource(const uint8_t* data, size_t size);

// Owns a POSIX file descriptor.
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool Create(const std::string& path);
    bool WriteAt(uint64_t offset, const void* data, size_t n);
    bool ReadAt(uint64_t offset, void* data, size_t n);
    bool Truncate(uint64_t size);
    bool Close();

  private:
    int fd_ = -1;
};

class Compressor {
  public:
    int Start(const std::string& path, const mac::WAVEFORMATEX& format, int64_t max_audio_bytes,
              int level, const void* header, int64_t header_bytes);
    int AddData(const uint8_t* data, size_t bytes);
    // Codes what is buffered, then completes the descriptor, header, seek table and MD5.
    int Finish(const uint8_t* tail, size_t tail_bytes, size_t wav_tail_bytes);

  private:
    int EncodeFrame(const uint8_t* pcm, uint32_t blocks);
    int WriteStream(bool final);
    // Drops the seek table's unused entries, moving what follows them down.
    int ShrinkSeekTable(uint64_t end);
    int Fail(int error) { return error_ = error; }

    OutputFile file_;
    bool started_ = false;
    bool finished_ = false;
    int error_ =
        mac::ERROR_SUCCESS;  // a failed write is sticky: the file cannot be trusted after it
    FrameFormat format_;
    uint32_t rate_ = 0;
    uint32_t blocks_per_frame_ = 0;
    uint16_t format_flags_ = 0;
    std::unique_ptr<FrameCoder> coder_;
    std::vector<uint8_t> frame_pcm_;  // PCM of the frame being gathered
    std::vector<uint8_t> stream_;     // stream-order bytes not yet written (a partial word)
    std::vector<uint8_t> words_;      // write buffer in file order
    std::vector<uint32_t> seek_table_;
    bool size_unknown_ = false;  // the seek table has room for the most frames a file can hold
    std::vector<uint8_t> wav_header_;
    uint32_t frames_ = 0;
    uint32_t final_frame_blocks_ = 0;
    uint64_t frame0_offset_ = 0;
    uint64_t stream_bytes_ = 0;  // stream bytes produced so far (frames are byte-aligned)
    uint64_t written_ = 0;       // frame-data bytes written to the file
    Md5 md5_;
};

class Decompressor {
  public:
    // Parses the descriptor, header and seek table; on failure returns null and sets *error.
    static std::unique_ptr<Decompressor> Open(std::unique_ptr<ByteSource> source, int* error);

    int GetData(uint8_t* buffer, int64_t blocks, int64_t* retrieved);
    int Seek(int64_t block);
    int64_t GetInfo(int field, int64_t param1, int64_t param2);
    // Polled while a frame is decoded; null for none.
    void SetCancelFlag(const std::atomic<int32_t>* flag) { cancel_ = flag; }

    int64_t TotalBlocks() const { return total_blocks_; }
    const FrameFormat& Format() const { return format_; }

  private:
    Decompressor() = default;
    int Parse(int* error);
    int DecodeFrame(uint32_t frame);
    uint32_t FrameBlocks(uint32_t frame) const;
    std::vector<uint8_t> WavHeader() const;

    std::unique_ptr<ByteSource> source_;
    uint64_t file_size_ = 0;
    uint64_t junk_ = 0;
    FrameFormat format_;
    uint32_t rate_ = 0;
    uint16_t format_flags_ = 0;
    uint32_t blocks_per_frame_ = 0;
    uint32_t final_frame_blocks_ = 0;
    uint32_t total_frames_ = 0;
    int64_t total_blocks_ = 0;
    uint32_t wav_tail_bytes_ = 0;
    std::vector<uint8_t> wav_header_;
    std::vector<int64_t> frame_pos_;  // absolute start of each frame, -1 if the seek table is bad
    uint64_t data_end_ = 0;
    uint64_t tail_pos_ = 0;

    std::unique_ptr<FrameCoder> coder_;
    const std::atomic<int32_t>* cancel_ = nullptr;
    std::vector<uint8_t> frame_bytes_;
    std::vector<uint8_t> frame_pcm_;
    int64_t decoded_frame_ = -1;  // frame whose samples frame_pcm_ holds
    int64_t current_block_ = 0;
    int error_ = mac::ERROR_SUCCESS;  // set by a damaged frame until the next seek
};

}  // namespace vlk::ape
