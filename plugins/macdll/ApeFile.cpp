// SPDX-License-Identifier: GPL-3.0-or-later
// Monkey's Audio container: descriptor, header, seek table, stored WAV header, frame data, MD5.
#include "ApeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ByteOrder.h"
#include "Id3v2.h"

namespace vlk::ape {
namespace {

// Bytes in the descriptor this writer emits: magic, version, padding, four 32-bit sizes, a 64-bit
// frame-data length, the WAV tail length and a 16-byte MD5 (4+2+2+16+8+4+16). A reader accepts a
// larger descriptor and skips what follows these fields.
constexpr uint32_t kDescriptorBytes = 52;
// Bytes in the header: level, flags, blocks per frame, final-frame blocks, frame count, bits,
// channels and sample rate (2+2+4+4+4+2+2+4).
constexpr uint32_t kHeaderBytes = 24;
// A RIFF header with one 16-byte fmt chunk and the data chunk header; rebuilt when the file stores
// no WAV header of its own.
constexpr size_t kCanonicalWavHeaderBytes = 44;
// The largest frame we accept when reading: four times the reference encoder's largest. It
// bounds the memory a damaged or hostile header can make us allocate.
constexpr uint32_t kMaxBlocksPerFrame = 73728u * 64;
// The largest stored WAV header or descriptor/header extension we accept.
constexpr uint32_t kMaxWavHeaderBytes = 1 << 24;
// Parse rejects a descriptor or header length above this, so an extension it skips stays small.
constexpr uint32_t kMaxExtensionBytes = 1 << 16;

// Reads n bytes at offset, or as many as there are before the end or an error; returns how many.
size_t ReadFully(int fd, uint64_t offset, void* buffer, size_t n) {
    // A short count is how callers tell end of file or a failed read from success; only EINTR is
    // retried.
    size_t done = 0;
    while (done < n) {
        const ssize_t got =
            ::pread(fd, static_cast<uint8_t*>(buffer) + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // Zero means end of file; a negative result other than EINTR is an error. Either way the
        // bytes read so far are kept and counted.
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

// Owns the descriptor and closes it when destroyed. The size comes from fstat at open and is not
// refreshed, so a file that grows later is read only up to its old size.
class FileSource : public ByteSource {
  public:
    explicit FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { ::close(fd_); }
    uint64_t Size() const override { return size_; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        return ReadFully(fd_, offset, buffer, n);
    }

  private:
    int fd_;
    uint64_t size_;
};

// Borrows the caller's bytes without copying, so they must outlive the source.
class MemoryByteSource : public ByteSource {
  public:
    MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        // Empty reads come with a null buffer (an empty vector's data()), which memcpy may not
        // be given even for zero bytes.
        if (offset >= size_ || n == 0) return 0;
        // Clamp to what remains. For example, size 100, offset 90, n 50 copies 10 bytes.
        const size_t take = std::min<uint64_t>(n, size_ - offset);
        std::memcpy(buffer, data_ + offset, take);
        return take;
    }

  private:
    const uint8_t* data_;
    size_t size_;
};

// The stream is a run of 32-bit words, each stored little-endian but read from its most
// significant byte; swapping every word turns file order into stream order and back.
void SwapWords(uint8_t* p, size_t n) {
    // Any trailing bytes short of a whole word are left as they are. For example, 01 02 03 04
    // becomes 04 03 02 01; a 6-byte buffer swaps only its first four bytes.
    for (size_t i = 0; i + 4 <= n; i += 4) {
        std::swap(p[i], p[i + 3]);
        std::swap(p[i + 1], p[i + 2]);
    }
}

std::vector<uint8_t> CanonicalWavHeader(const FrameFormat& f, uint32_t rate, uint64_t data_bytes) {
    std::vector<uint8_t> h(kCanonicalWavHeaderBytes);
    // Clamp the data size so that the RIFF size, data plus 36, still fits in 32 bits when the
    // audio is 4 GiB or more.
    const uint32_t data32 = uint32_t(std::min<uint64_t>(data_bytes, 0xFFFFFFFFu - 36));
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size counts everything after its own 8-byte chunk header: "WAVE" (4), the fmt chunk
    // (8 + 16) and the data chunk header (8), so 36 plus the data.
    StoreLe32(&h[4], data32 + 36);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    StoreLe32(&h[16], 16);
    StoreLe16(&h[20], mac::kWaveFormatPcm);
    StoreLe16(&h[22], uint16_t(f.channels));
    StoreLe32(&h[24], rate);
    // Byte rate is the sample rate times the bytes per block.
    StoreLe32(&h[28], rate * uint32_t(f.BlockAlign()));
    StoreLe16(&h[32], uint16_t(f.BlockAlign()));
    StoreLe16(&h[34], uint16_t(f.bits));
    std::memcpy(&h[36], "data", 4);
    StoreLe32(&h[40], data32);
    return h;
}

}  // namespace

// Returns null if the path cannot be opened or is not a regular file.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
    // O_NONBLOCK so that a FIFO is refused at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    // The flags are read before fstat so that O_NONBLOCK can be cleared once the file proves
    // regular, and later reads then behave normally.
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The size is taken from this fstat once, and FileSource keeps it.
    return std::make_unique<FileSource>(fd, uint64_t(st.st_size));
}

// The bytes are not copied; the caller keeps them alive for the source's lifetime.
std::unique_ptr<ByteSource> MemorySource(const uint8_t* data, size_t size) {
    return std::make_unique<MemoryByteSource>(data, size);
}

// ---- output file ----

OutputFile::~OutputFile() {
    Close();
}

bool OutputFile::Create(const std::string& path) {
    // A second Create closes the first file before opening the new one, so no descriptor leaks.
    Close();
    // Read access too: a seek table sized for an unknown length is shrunk by moving the frames.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

// True only when all n bytes were read; a short read at end of file counts as failure.
bool OutputFile::ReadAt(uint64_t offset, void* data, size_t n) {
    return ReadFully(fd_, offset, data, n) == n;
}

bool OutputFile::Truncate(uint64_t size) {
    return ::ftruncate(fd_, off_t(size)) == 0;
}

// Loops over short writes and retries EINTR. A write returning zero or failing otherwise gives
// false. Zero bytes succeed without a system call.
bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t put =
            ::pwrite(fd_, static_cast<const uint8_t*>(data) + done, n - done, off_t(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

// Safe to call again: after the first call fd_ is -1 and later calls return true.
bool OutputFile::Close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

// ---- compressor ----

int Compressor::Start(const std::string& path, const mac::WAVEFORMATEX& wf, int64_t max_audio_bytes,
                      int level, const void* header, int64_t header_bytes) {
    // A compressor is started once; a second Start is refused rather than restarted.
    if (started_) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    if (wf.wFormatTag != mac::kWaveFormatPcm) return mac::ERROR_INPUT_FILE_UNSUPPORTED_BIT_DEPTH;
    if (wf.wBitsPerSample != 8 && wf.wBitsPerSample != 16 && wf.wBitsPerSample != 24)
        return mac::ERROR_INPUT_FILE_UNSUPPORTED_BIT_DEPTH;
    if (wf.nChannels != 1 && wf.nChannels != 2)
        return mac::ERROR_INPUT_FILE_UNSUPPORTED_CHANNEL_COUNT;
    if (wf.nSamplesPerSec == 0) return mac::ERROR_INPUT_FILE_UNSUPPORTED_SAMPLE_RATE;
    if (!IsValidLevel(level)) return mac::ERROR_BAD_PARAMETER;
    if (max_audio_bytes < -1) return mac::ERROR_BAD_PARAMETER;
    // The size limit applies only when a header is given; a null header gets a generated one.
    if (header && header_bytes > int64_t(kMaxWavHeaderBytes)) return mac::ERROR_BAD_PARAMETER;

    format_ = FrameFormat{wf.nChannels, wf.wBitsPerSample, level};
    rate_ = wf.nSamplesPerSec;
    blocks_per_frame_ = BlocksPerFrame(level);
    const uint64_t block_align = uint64_t(format_.BlockAlign());

    // The seek table is written before the frames, so its size is fixed now: room for the
    // announced size, or for the most blocks a header can count when the size is unknown.
    const uint64_t max_blocks =
        max_audio_bytes < 0 ? 0xFFFFFFFFull : uint64_t(max_audio_bytes) / block_align;
    // The header counts blocks in 32 bits, so a larger announced size cannot be described.
    if (max_blocks > 0xFFFFFFFFull) return mac::ERROR_INPUT_FILE_TOO_LARGE;
    // Round up so that a final partial frame still gets an entry.
    seek_table_.assign((max_blocks + blocks_per_frame_ - 1) / blocks_per_frame_, 0);
    size_unknown_ = max_audio_bytes < 0;

    // A supplied header is stored as is and flags stay 0. Otherwise the file is flagged so a
    // reader builds a canonical header. A non-null header with zero or negative length takes the
    // second branch.
    if (header && header_bytes > 0) {
        const uint8_t* h = static_cast<const uint8_t*>(header);
        wav_header_.assign(h, h + header_bytes);
        format_flags_ = 0;
    } else {
        wav_header_.clear();
        format_flags_ = mac::MAC_FORMAT_FLAG_CREATE_WAV_HEADER;
    }

    if (!file_.Create(path)) return mac::ERROR_INVALID_OUTPUT_FILE;
    // Layout: descriptor, header, seek table, stored WAV header, then frame data from this offset.
    frame0_offset_ =
        kDescriptorBytes + kHeaderBytes + 4ull * seek_table_.size() + wav_header_.size();
    // Placeholders for descriptor, header and seek table; their values are known at the end.
    const std::vector<uint8_t> zeros(frame0_offset_ - wav_header_.size());
    if (!file_.WriteAt(0, zeros.data(), zeros.size()) ||
        !file_.WriteAt(zeros.size(), wav_header_.data(), wav_header_.size()))
        return mac::ERROR_IO_WRITE;
    // The MD5 takes the WAV header first, then the frame words, the WAV tail, and at the end the
    // header and seek table. The descriptor holds the digest, so it is not hashed. This order of
    // Update calls must be kept.
    md5_.Update(wav_header_.data(), wav_header_.size());

    // A fresh coder per start, so no state carries over from an earlier file.
    coder_ = std::make_unique<FrameCoder>(format_);
    frame_pcm_.clear();
    frame_pcm_.reserve(size_t(blocks_per_frame_) * block_align);
    started_ = true;
    return mac::ERROR_SUCCESS;
}

int Compressor::AddData(const uint8_t* data, size_t bytes) {
    if (!started_ || finished_) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    // Once a write or encode has failed, every later call returns that same error.
    if (error_) return error_;
    if (bytes == 0) return mac::ERROR_SUCCESS;
    // Checked after the zero-length case, so a null pointer with zero bytes succeeds.
    if (!data) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    const size_t block_align = size_t(format_.BlockAlign());
    const size_t frame_bytes = size_t(blocks_per_frame_) * block_align;
    // Refuse, without taking any of it, data the seek table has no frames left for.
    const uint64_t total_blocks =
        (uint64_t(frames_) * frame_bytes + frame_pcm_.size() + bytes) / block_align;
    // The check comes before any data is consumed, so a refused call leaves the compressor
    // unchanged.
    if (total_blocks > uint64_t(seek_table_.size()) * blocks_per_frame_)
        return mac::ERROR_APE_COMPRESS_TOO_MUCH_DATA;

    while (bytes > 0) {
        // With nothing buffered, whole frames are encoded straight from the caller's memory
        // without a copy.
        if (frame_pcm_.empty() && bytes >= frame_bytes) {
            if (int rc = EncodeFrame(data, blocks_per_frame_)) return rc;
            data += frame_bytes;
            bytes -= frame_bytes;
            continue;
        }
        // Otherwise fill the buffer only up to one frame; a full buffer is encoded and emptied,
        // and a remainder waits for the next call or Finish.
        const size_t take = std::min(bytes, frame_bytes - frame_pcm_.size());
        frame_pcm_.insert(frame_pcm_.end(), data, data + take);
        data += take;
        bytes -= take;
        if (frame_pcm_.size() == frame_bytes) {
            if (int rc = EncodeFrame(frame_pcm_.data(), blocks_per_frame_)) return rc;
            frame_pcm_.clear();
        }
    }
    return mac::ERROR_SUCCESS;
}

int Compressor::EncodeFrame(const uint8_t* pcm, uint32_t blocks) {
    // This guards the seek table's bounds even when AddData's check has been passed.
    if (frames_ >= seek_table_.size()) return Fail(mac::ERROR_APE_COMPRESS_TOO_MUCH_DATA);
    // Seek entries are 32-bit file offsets; past 4 GiB they wrap, as readers expect.
    seek_table_[frames_] = uint32_t(frame0_offset_ + stream_bytes_);
    const size_t before = stream_.size();
    coder_->Encode(pcm, blocks, stream_);
    stream_bytes_ += stream_.size() - before;
    ++frames_;
    // Overwritten for every frame, so after the last frame it holds that frame's block count,
    // which may be short.
    final_frame_blocks_ = blocks;
    // Only whole words go out now; a partial word's bytes stay in stream_ and join the next
    // frame's.
    return WriteStream(false);
}

// Writes the complete words of the stream; at the end also the last, zero-padded word (a whole
// extra zero word when the stream ends on a word boundary, as the reference encoder writes).
int Compressor::WriteStream(bool final) {
    // For example, 10 leftover bytes pad to 12, and 8 also become 12. With no frames nothing is
    // padded or written.
    if (final && frames_ > 0) stream_.resize((stream_.size() / 4 + 1) * 4, 0);
    const size_t n = stream_.size() / 4 * 4;
    if (n == 0) return mac::ERROR_SUCCESS;
    // Whole words are copied out before swapping, so the leftover bytes left in stream_ stay in
    // stream order.
    words_.assign(stream_.begin(), stream_.begin() + n);
    stream_.erase(stream_.begin(), stream_.begin() + n);
    SwapWords(words_.data(), n);
    if (!file_.WriteAt(frame0_offset_ + written_, words_.data(), n))
        return Fail(mac::ERROR_IO_WRITE);
    // The digest covers the words in file order, as they are written.
    md5_.Update(words_.data(), n);
    written_ += n;
    return mac::ERROR_SUCCESS;
}

// A file started without its length got a seek table for the most frames a header can count.
// Once the frames are known, the entries past them go: the WAV header, frames and tail move down
// into their place, so the file is the one a start with the length would have written.
int Compressor::ShrinkSeekTable(uint64_t end) {
    // For example, 58,255 reserved entries and 3 frames leave 58,252 unused entries, 233,008
    // bytes, to remove.
    const uint64_t unused = 4ull * (seek_table_.size() - frames_);
    if (unused == 0) return mac::ERROR_SUCCESS;
    std::vector<uint8_t> block(1 << 20);
    // Copying runs from low to high addresses and moves each chunk down by unused bytes. Each
    // chunk is read before anything is written over it, so the overlapping ranges copy correctly.
    // It starts at the stored WAV header and ends at the tail's end.
    for (uint64_t from = frame0_offset_ - wav_header_.size(); from < end;) {
        const size_t n = size_t(std::min<uint64_t>(block.size(), end - from));
        if (!file_.ReadAt(from, block.data(), n) || !file_.WriteAt(from - unused, block.data(), n))
            return Fail(mac::ERROR_IO_WRITE);
        from += n;
    }
    // Cut off the now duplicated last unused bytes.
    if (!file_.Truncate(end - unused)) return Fail(mac::ERROR_IO_WRITE);
    // Entries are shrunk only after the bytes have moved, so a failed copy leaves the table as it
    // was.
    seek_table_.resize(frames_);
    // Entries are 32-bit offsets that wrap past 4 GiB; the subtraction wraps with them.
    for (uint32_t& entry : seek_table_) entry -= uint32_t(unused);
    // Frame 0 moves down by the same amount, and later writes of the head use the new layout.
    frame0_offset_ -= unused;
    return mac::ERROR_SUCCESS;
}

int Compressor::Finish(const uint8_t* tail, size_t tail_bytes, size_t wav_tail_bytes) {
    if (!started_ || finished_) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    // Set before anything can fail, so Finish runs once even when it returns an error.
    finished_ = true;
    if (!tail) tail_bytes = 0;
    // The first wav_tail_bytes of the tail are WAV data after the audio and are hashed and
    // counted. The rest of the tail is stored but not hashed.
    wav_tail_bytes = std::min(wav_tail_bytes, tail_bytes);
    // A trailing partial block is not audio and is dropped.
    const uint32_t blocks = uint32_t(frame_pcm_.size() / size_t(format_.BlockAlign()));
    // A short last frame sets final_frame_blocks_ to its own count.
    if (!error_ && blocks > 0) EncodeFrame(frame_pcm_.data(), blocks);
    frame_pcm_.clear();
    if (!error_) WriteStream(true);
    // The tail goes right after the padded frame data, where the reader's tail_pos_ finds it.
    if (!error_ && tail_bytes && !file_.WriteAt(frame0_offset_ + written_, tail, tail_bytes))
        Fail(mac::ERROR_IO_WRITE);
    md5_.Update(tail, wav_tail_bytes);
    // Shrinking must come before the head is built so the seek table size and entries match the
    // moved frames.
    if (!error_ && size_unknown_) ShrinkSeekTable(frame0_offset_ + written_ + tail_bytes);

    // One buffer holds descriptor, header and seek table; it is written at offset 0 over the zero
    // placeholders.
    std::vector<uint8_t> head(kDescriptorBytes + kHeaderBytes + 4 * seek_table_.size());
    uint8_t* h = head.data() + kDescriptorBytes;
    StoreLe16(h + 0, uint16_t(format_.level));
    StoreLe16(h + 2, format_flags_);
    StoreLe32(h + 4, blocks_per_frame_);
    // A file with no frames records zero blocks in a final frame.
    StoreLe32(h + 8, frames_ ? final_frame_blocks_ : 0);
    StoreLe32(h + 12, frames_);
    StoreLe16(h + 16, uint16_t(format_.bits));
    StoreLe16(h + 18, uint16_t(format_.channels));
    StoreLe32(h + 20, rate_);
    uint8_t* seek = h + kHeaderBytes;
    for (size_t i = 0; i < seek_table_.size(); ++i) StoreLe32(seek + 4 * i, seek_table_[i]);
    // The header and seek table are hashed last, after the data and tail, matching the order the
    // digest is built in.
    md5_.Update(h, kHeaderBytes + 4 * seek_table_.size());

    uint8_t* d = head.data();
    std::memcpy(d, "MAC ", 4);
    StoreLe16(d + 4, uint16_t(kFileVersion));
    StoreLe16(d + 6, 0);
    StoreLe32(d + 8, kDescriptorBytes);
    StoreLe32(d + 12, kHeaderBytes);
    StoreLe32(d + 16, uint32_t(4 * seek_table_.size()));
    StoreLe32(d + 20, uint32_t(wav_header_.size()));
    // The 64-bit frame data length is stored low word first; Parse reads it back with Le64.
    StoreLe32(d + 24, uint32_t(written_));
    StoreLe32(d + 28, uint32_t(written_ >> 32));
    StoreLe32(d + 32, uint32_t(wav_tail_bytes));
    const auto digest = md5_.Final();
    std::memcpy(d + 36, digest.data(), 16);
    // The head is written even after an earlier error, and only the first error is kept as the
    // result.
    if (!file_.WriteAt(0, head.data(), head.size())) Fail(mac::ERROR_IO_WRITE);
    // A close failure counts only when nothing failed before.
    if (!file_.Close() && !error_) Fail(mac::ERROR_IO_WRITE);
    coder_.reset();
    return error_;
}

// ---- decompressor ----

std::unique_ptr<Decompressor> Decompressor::Open(std::unique_ptr<ByteSource> source, int* error) {
    // Lets callers pass a null error pointer.
    int dummy;
    if (!error) error = &dummy;
    if (!source) {
        *error = mac::ERROR_INVALID_INPUT_FILE;
        return nullptr;
    }
    std::unique_ptr<Decompressor> d(new Decompressor);
    d->source_ = std::move(source);
    // Parse stores its own error code; on success the code is set here.
    if (d->Parse(error) != mac::ERROR_SUCCESS) return nullptr;
    *error = mac::ERROR_SUCCESS;
    return d;
}

int Decompressor::Parse(int* error) {
    // Stores the code for the caller and returns it, so each check can return fail(...) directly.
    auto fail = [error](int code) { return *error = code; };
    file_size_ = source_->Size();

    // Skip an ID3v2 tag (10-byte header, syncsafe size, optional 10-byte footer), then look for
    // the descriptor a little further in case of padding or other junk.
    uint8_t id3[id3v2::kHeaderBytes];
    junk_ = id3v2::TagLength(id3, source_->ReadAt(0, id3, sizeof id3));
    {
        // Search in chunks that overlap by three bytes, so a tag split between chunks is found.
        std::vector<uint8_t> probe(
            std::min<uint64_t>(64 * 1024, file_size_ - std::min(file_size_, junk_)));
        uint64_t at = 0;
        bool found = false;
        // The search stops after kDescriptorSearchBytes or when fewer than 4 bytes remain to
        // compare.
        while (!found && at < mac::kDescriptorSearchBytes && probe.size() >= 4) {
            const size_t got = source_->ReadAt(junk_ + at, probe.data(), probe.size());
            if (got < 4) break;
            const uint8_t* hit = static_cast<const uint8_t*>(memmem(probe.data(), got, "MAC ", 4));
            if (hit) {
                at += uint64_t(hit - probe.data());
                found = true;
            } else {
                // Advance by all but 3 bytes. For example, after a 65,536-byte chunk the next read
                // starts at 65,533, so a magic split across chunks is still found. got is at least
                // 4 here, so each pass advances.
                at += got - 3;
            }
        }
        if (!found) return fail(mac::ERROR_INVALID_INPUT_FILE);
        // junk_ now counts every byte before the descriptor, and all later offsets are taken from
        // it.
        junk_ += at;
    }
    uint8_t desc[kDescriptorBytes];
    if (source_->ReadAt(junk_, desc, sizeof desc) != sizeof desc)
        return fail(mac::ERROR_INVALID_INPUT_FILE);
    ByteCursor dc({desc, sizeof desc});
    // The magic was matched by the search.
    dc.Skip(4);
    const uint16_t version = dc.Le16();
    if (version != kFileVersion) return fail(mac::ERROR_UNSUPPORTED_FILE_VERSION);
    dc.Skip(2);
    const uint32_t descriptor_bytes = dc.Le32();
    const uint32_t header_bytes = dc.Le32();
    const uint32_t seek_bytes = dc.Le32();
    const uint32_t wav_header_bytes = dc.Le32();
    const uint64_t frame_data_bytes = dc.Le64();
    wav_tail_bytes_ = dc.Le32();
    // Lengths below the fixed sizes would overlap fields, and the upper bounds keep skipped
    // extensions and the WAV header allocation small.
    if (descriptor_bytes < kDescriptorBytes || header_bytes < kHeaderBytes ||
        descriptor_bytes > kMaxExtensionBytes || header_bytes > kMaxExtensionBytes ||
        wav_header_bytes > kMaxWavHeaderBytes)
        return fail(mac::ERROR_INVALID_INPUT_FILE);

    uint8_t head[kHeaderBytes];
    // The header follows the full declared descriptor length, skipping any extension.
    if (source_->ReadAt(junk_ + descriptor_bytes, head, sizeof head) != sizeof head)
        return fail(mac::ERROR_INVALID_INPUT_FILE);
    ByteCursor hc({head, sizeof head});
    format_.level = hc.Le16();
    format_flags_ = hc.Le16();
    blocks_per_frame_ = hc.Le32();
    final_frame_blocks_ = hc.Le32();
    total_frames_ = hc.Le32();
    format_.bits = hc.Le16();
    format_.channels = hc.Le16();
    rate_ = hc.Le32();
    if (format_.channels != 1 && format_.channels != 2)
        return fail(mac::ERROR_INPUT_FILE_UNSUPPORTED_CHANNEL_COUNT);
    if (format_.bits != 8 && format_.bits != 16 && format_.bits != 24)
        return fail(mac::ERROR_INPUT_FILE_UNSUPPORTED_BIT_DEPTH);
    if (rate_ == 0) return fail(mac::ERROR_INPUT_FILE_UNSUPPORTED_SAMPLE_RATE);
    if (!IsValidLevel(format_.level) || blocks_per_frame_ == 0 ||
        blocks_per_frame_ > kMaxBlocksPerFrame)
        return fail(mac::ERROR_INVALID_INPUT_FILE);
    // When frames exist, the last must hold 1 to blocks_per_frame_ blocks.
    if (total_frames_ > 0 && (final_frame_blocks_ == 0 || final_frame_blocks_ > blocks_per_frame_))
        return fail(mac::ERROR_INVALID_INPUT_FILE);
    // Extra entries beyond the frame count are allowed and ignored.
    if (seek_bytes / 4 < total_frames_) return fail(mac::ERROR_INVALID_INPUT_FILE);
    // For example, 3 frames of 73,728 blocks with 1,000 in the last give 2 × 73,728 + 1,000 =
    // 148,456 blocks.
    total_blocks_ =
        total_frames_ ? int64_t(total_frames_ - 1) * blocks_per_frame_ + final_frame_blocks_ : 0;

    const uint64_t seek_pos = junk_ + descriptor_bytes + header_bytes;
    // Seek table and stored WAV header must lie wholly inside the file.
    if (seek_pos + seek_bytes + wav_header_bytes > file_size_)
        return fail(mac::ERROR_INVALID_INPUT_FILE);
    // Only the entries of existing frames matter; the rest may be unused zeros.
    std::vector<uint8_t> seek(size_t(total_frames_) * 4);
    if (source_->ReadAt(seek_pos, seek.data(), seek.size()) != seek.size())
        return fail(mac::ERROR_IO_READ);
    wav_header_.resize(wav_header_bytes);
    if (source_->ReadAt(seek_pos + seek_bytes, wav_header_.data(), wav_header_bytes) !=
        wav_header_bytes)
        return fail(mac::ERROR_IO_READ);

    const uint64_t frame0 = seek_pos + seek_bytes + wav_header_bytes;
    // The WAV tail starts right after the declared frame data.
    tail_pos_ = frame0 + frame_data_bytes;
    // With no declared length, frame data runs to the file's end minus the WAV tail; for example,
    // a 1,000-byte file with a 12-byte tail ends frames at 988. Both cases are capped at the file
    // size.
    data_end_ =
        std::min(frame_data_bytes ? frame0 + frame_data_bytes
                                  : file_size_ - std::min<uint64_t>(file_size_, wav_tail_bytes_),
                 file_size_);
    // Entry 0 is implied by the layout. Entries are 32-bit offsets after the junk; a decrease
    // means the writer wrapped past 4 GiB.
    frame_pos_.assign(total_frames_, -1);
    if (total_frames_ > 0) frame_pos_[0] = int64_t(frame0);
    uint64_t high = 0;
    // Comparison starts from frame 0's offset relative to the junk. For example, previous
    // 0xFFFFFF00 followed by entry 0x00000100 adds 4 GiB to this and all later positions.
    uint32_t previous = uint32_t(frame0 - junk_);
    for (uint32_t i = 1; i < total_frames_; ++i) {
        const uint32_t entry = LoadLe32(&seek[4 * i]);
        if (entry < previous) high += 1ull << 32;
        previous = entry;
        const uint64_t pos = junk_ + high + entry;
        // A position must not go backwards and must not pass the end of the data. After an invalid
        // entry the bound is INT64_MAX, so every later frame is also left at -1 and cannot be
        // decoded.
        if (pos >= uint64_t(frame_pos_[i - 1] < 0 ? INT64_MAX : frame_pos_[i - 1]) &&
            pos <= data_end_)
            frame_pos_[i] = int64_t(pos);
    }

    coder_ = std::make_unique<FrameCoder>(format_);
    return mac::ERROR_SUCCESS;
}

uint32_t Decompressor::FrameBlocks(uint32_t frame) const {
    if (frame >= total_frames_) return 0;
    return frame + 1 == total_frames_ ? final_frame_blocks_ : blocks_per_frame_;
}

int Decompressor::DecodeFrame(uint32_t frame) {
    // Cleared first so a failed decode never leaves an older frame's PCM marked as current.
    decoded_frame_ = -1;
    if (frame >= total_frames_) return mac::ERROR_DECOMPRESSING_FRAME;
    const int64_t start = frame_pos_[frame];
    // The next frame's start bounds this one; an invalid next start (-1) makes end < start and
    // fails.
    const int64_t end = frame + 1 < total_frames_ ? frame_pos_[frame + 1] : int64_t(data_end_);
    if (start < 0 || end < start) return mac::ERROR_DECOMPRESSING_FRAME;
    const uint32_t blocks = FrameBlocks(frame);
    // Frames start on byte boundaries of the word stream: read from the word holding the first
    // byte to the word holding the last, but never more than a frame of this size can need.
    const uint64_t skip = uint64_t(start - frame_pos_[0]) & 3;
    const uint64_t read_start = uint64_t(start) - skip;
    // Caps the read at 12 bytes per channel sample plus 64, rounded down to a word. For 73,728
    // stereo blocks that is 1,769,536 bytes.
    const uint64_t most = (uint64_t(blocks) * format_.channels * 12 + 64) & ~uint64_t(3);
    // Round the span up to whole words, but never past the cap.
    const uint64_t wanted = std::min((uint64_t(end) - read_start + 3) & ~uint64_t(3), most);
    frame_bytes_.resize(size_t(wanted));
    const size_t got =
        source_->ReadAt(read_start, frame_bytes_.data(), frame_bytes_.size()) & ~size_t(3);
    // At least one byte past the skipped ones is needed to decode anything.
    if (got <= skip) return mac::ERROR_DECOMPRESSING_FRAME;
    SwapWords(frame_bytes_.data(), got);
    frame_pcm_.resize(size_t(blocks) * format_.BlockAlign());
    const int rc =
        coder_->Decode(frame_bytes_.data() + skip, got - skip, blocks, frame_pcm_.data(), cancel_);
    if (rc == mac::ERROR_SUCCESS) decoded_frame_ = frame;
    return rc;
}

int Decompressor::GetData(uint8_t* buffer, int64_t blocks, int64_t* retrieved) {
    // Cleared first so every early return reports zero blocks.
    if (retrieved) *retrieved = 0;
    if (!buffer || !retrieved || blocks < 0) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    // An earlier decode error is returned until Seek clears it.
    if (error_) return error_;
    const size_t block_align = size_t(format_.BlockAlign());
    int64_t got = 0;
    while (got < blocks && current_block_ < total_blocks_) {
        // For example, block 150,000 with 73,728 blocks per frame is frame 2, offset 2,544.
        const uint32_t frame = uint32_t(current_block_ / blocks_per_frame_);
        const uint32_t offset = uint32_t(current_block_ % blocks_per_frame_);
        // The decoded frame is kept between calls, so sequential reads decode each frame once.
        if (decoded_frame_ != frame) {
            if (int rc = DecodeFrame(frame)) {
                // Blocks already copied are good; the error is reported by the next call.
                error_ = rc;
                if (got == 0) return rc;
                break;
            }
        }
        // Copy to the end of this frame or of the request, whichever comes first; the loop then
        // moves to the next frame.
        const int64_t take = std::min<int64_t>(FrameBlocks(frame) - offset, blocks - got);
        std::memcpy(buffer + got * block_align, frame_pcm_.data() + offset * block_align,
                    size_t(take) * block_align);
        got += take;
        current_block_ += take;
    }
    *retrieved = got;
    // At the end of the stream this still succeeds, with zero blocks retrieved.
    return mac::ERROR_SUCCESS;
}

int Decompressor::Seek(int64_t block) {
    // Seeking to total_blocks_ is allowed and positions at the end.
    if (block < 0 || block > total_blocks_) return mac::ERROR_INVALID_FUNCTION_PARAMETER;
    current_block_ = block;
    // Nothing is decoded here; the next GetData decodes the target frame and clears a previous
    // error's hold.
    error_ = mac::ERROR_SUCCESS;
    return mac::ERROR_SUCCESS;
}

std::vector<uint8_t> Decompressor::WavHeader() const {
    // A stored header is returned as is; otherwise one is built from the format and audio length.
    if (!wav_header_.empty()) return wav_header_;
    return CanonicalWavHeader(format_, rate_, uint64_t(total_blocks_) * format_.BlockAlign());
}

int64_t Decompressor::GetInfo(int field, int64_t p1, int64_t p2) {
    const int64_t block_align = format_.BlockAlign();
    // Parse rejects a zero rate, so this division is defined. All shared values are computed
    // whatever field is asked for.
    const int64_t length_ms = total_blocks_ * 1000 / rate_;
    const int64_t wav_data = total_blocks_ * block_align;
    const int64_t wav_header = int64_t(WavHeader().size());
    // Byte length of a frame from its start to the next one's, or to data_end_ for the last frame;
    // -1 when a position is unknown.
    auto frame_bytes = [this](int64_t frame) -> int64_t {
        if (frame < 0 || frame >= total_frames_ || frame_pos_[frame] < 0) return -1;
        const int64_t end = frame + 1 < total_frames_ ? frame_pos_[frame + 1] : int64_t(data_end_);
        return end < 0 ? -1 : end - frame_pos_[frame];
    };
    auto bitrate = [](int64_t bytes, int64_t blocks, uint32_t rate) -> int64_t {
        // Kilobits per second. For example, 1,000,000 bytes over 441,000 blocks at 44,100 Hz give
        // 800.
        return blocks > 0 ? bytes * 8 * rate / blocks / 1000 : 0;
    };
    switch (field) {
        case mac::APE_INFO_FILE_VERSION:
            return kFileVersion;
        case mac::APE_INFO_COMPRESSION_LEVEL:
            return format_.level;
        case mac::APE_INFO_FORMAT_FLAGS:
            return format_flags_;
        case mac::APE_INFO_SAMPLE_RATE:
            return rate_;
        case mac::APE_INFO_BITS_PER_SAMPLE:
            return format_.bits;
        case mac::APE_INFO_BYTES_PER_SAMPLE:
            return format_.bits / 8;
        case mac::APE_INFO_CHANNELS:
            return format_.channels;
        case mac::APE_INFO_BLOCK_ALIGN:
            return block_align;
        case mac::APE_INFO_BLOCKS_PER_FRAME:
            return blocks_per_frame_;
        case mac::APE_INFO_FINAL_FRAME_BLOCKS:
            return final_frame_blocks_;
        case mac::APE_INFO_TOTAL_FRAMES:
            return total_frames_;
        case mac::APE_INFO_WAV_HEADER_BYTES:
            return wav_header;
        case mac::APE_INFO_WAV_TERMINATING_BYTES:
            return wav_tail_bytes_;
        case mac::APE_INFO_WAV_DATA_BYTES:
            return wav_data;
        case mac::APE_INFO_WAV_TOTAL_BYTES:
            return wav_header + wav_data + wav_tail_bytes_;
        case mac::APE_INFO_APE_TOTAL_BYTES:
            return int64_t(file_size_);
        case mac::APE_INFO_TOTAL_BLOCKS:
        case mac::APE_DECOMPRESS_TOTAL_BLOCKS:
            return total_blocks_;
        case mac::APE_INFO_LENGTH_MS:
        case mac::APE_DECOMPRESS_LENGTH_MS:
            return length_ms;
        case mac::APE_INFO_AVERAGE_BITRATE:
        case mac::APE_DECOMPRESS_AVERAGE_BITRATE:
            // Uses the whole file size, including tags, header and seek table, not just frame
            // data.
            return bitrate(int64_t(file_size_), total_blocks_, rate_);
        case mac::APE_INFO_FRAME_BITRATE:
            // A negative p1 converts to a huge frame number, so FrameBlocks returns 0 and the
            // bitrate is 0.
            return bitrate(std::max<int64_t>(frame_bytes(p1), 0), FrameBlocks(uint32_t(p1)), rate_);
        case mac::APE_INFO_DECOMPRESSED_BITRATE:
            // For example, 44,100 Hz stereo at 16 bits gives 1,411.
            return int64_t(rate_) * format_.channels * format_.bits / 1000;
        case mac::APE_INFO_PEAK_LEVEL:
            return -1;  // not stored in the file
        case mac::APE_INFO_SEEK_BIT:
            return 0;  // frames start on byte boundaries
        case mac::APE_INFO_SEEK_BYTE:
            // Frames whose seek entry was rejected report -1.
            return p1 >= 0 && p1 < total_frames_ ? frame_pos_[p1] : -1;
        case mac::APE_INFO_WAV_HEADER_DATA: {
            const std::vector<uint8_t> h = WavHeader();
            // p1 is the caller's buffer address and p2 its capacity; a smaller buffer gets
            // nothing.
            if (!p1 || p2 < int64_t(h.size())) return mac::ERROR_UNDEFINED;
            std::memcpy(reinterpret_cast<void*>(p1), h.data(), h.size());
            return mac::ERROR_SUCCESS;
        }
        case mac::APE_INFO_WAV_TERMINATING_DATA: {
            if (!p1 || p2 < int64_t(wav_tail_bytes_)) return mac::ERROR_UNDEFINED;
            // The tail is read from the file each time it is asked for.
            if (source_->ReadAt(tail_pos_, reinterpret_cast<void*>(p1), wav_tail_bytes_) !=
                wav_tail_bytes_)
                return mac::ERROR_IO_READ;
            return mac::ERROR_SUCCESS;
        }
        case mac::APE_INFO_WAVEFORMATEX: {
            // The buffer must hold a full WAVEFORMATEX; only null is checked.
            if (!p1) return mac::ERROR_UNDEFINED;
            mac::WAVEFORMATEX wf{};
            wf.wFormatTag = mac::kWaveFormatPcm;
            wf.nChannels = uint16_t(format_.channels);
            wf.nSamplesPerSec = rate_;
            wf.nAvgBytesPerSec = rate_ * uint32_t(block_align);
            wf.nBlockAlign = uint16_t(block_align);
            wf.wBitsPerSample = uint16_t(format_.bits);
            std::memcpy(reinterpret_cast<void*>(p1), &wf, sizeof wf);
            return mac::ERROR_SUCCESS;
        }
        case mac::APE_INFO_IO_SOURCE:
        case mac::APE_INFO_TAG:
            return 0;  // no objects are exposed through this interface
        case mac::APE_INFO_APL:
            return 0;
        case mac::APE_INFO_FRAME_BYTES:
            return frame_bytes(p1);
        case mac::APE_INFO_FRAME_BLOCKS:
            return p1 >= 0 && p1 < total_frames_ ? FrameBlocks(uint32_t(p1)) : -1;
        case mac::APE_DECOMPRESS_CURRENT_BLOCK:
            return current_block_;
        case mac::APE_DECOMPRESS_CURRENT_MS:
            return current_block_ * 1000 / rate_;
        case mac::APE_DECOMPRESS_CURRENT_BITRATE: {
            // At the end of the stream the frame equals total_frames_, so its size and block count
            // are 0 and the bitrate is 0.
            const int64_t frame = current_block_ / blocks_per_frame_;
            return bitrate(std::max<int64_t>(frame_bytes(frame), 0), FrameBlocks(uint32_t(frame)),
                           rate_);
        }
        case mac::APE_DECOMPRESS_CURRENT_FRAME:
            return current_block_ / blocks_per_frame_;
        default:
            // Unknown fields return an error code in place of a value.
            return mac::ERROR_UNDEFINED;
    }
}

}  // namespace vlk::ape
