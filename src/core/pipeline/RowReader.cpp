// SPDX-License-Identifier: GPL-3.0-or-later
// Row facts for the list (description, state, duration, stamp) and the threads that read them.
#include "pipeline/RowReader.h"

#include "Id3v2.h"
#include "engines/WavHeader.h"
#include "inspection/InfoFile.h"
#include "inspection/InfoReaders.h"
#include "library/MPAFile.h"
#include "pipeline/SourceKinds.h"

namespace vlk {
namespace {

int64_t WavDurationMs(const std::string& path) {
    const std::optional<WavAudio> wav = ReadWaveFormat(path);
    if (!wav || wav->byteRate == 0) return -1;
    return int64_t(wav->dataLength * 1000 / wav->byteRate);
}

int64_t MpegDurationMs(const std::string& path) {
    const InfoFile file(path);
    if (!file.IsOpen()) return -1;
    try {
        const std::vector<uint8_t> head = file.ReadAt(0, id3v2::kHeaderBytes);
        const CMPAFile mpa(path, id3v2::TagLength(head.data(), head.size()), file.Descriptor());
        // A VBR header gives the stream's average rate; without one the first frame's rate is
        // taken for the whole file, as players estimate it.
        if (mpa.bytesPerSecond() == 0 || mpa.dataEnd() <= mpa.dataBegin()) return -1;
        return int64_t((mpa.dataEnd() - mpa.dataBegin()) * 1000 / mpa.bytesPerSecond());
    } catch (...) {
        return -1;
    }
}

}  // namespace

RowFacts ReadRowFacts(const std::string& path) {
    RowFacts facts;
    // Stamped first: a change while it is read shows as a change the next time.
    facts.stamp = StampOf(path);
    facts.row = MakeFileRow(path);
    if (facts.row.kind && facts.stamp) {
        if (facts.row.kind->reader == &GetWavFileInfo) facts.durationMs = WavDurationMs(path);
        if (facts.row.kind->reader == &GetMpegFileInfo) facts.durationMs = MpegDurationMs(path);
        if (facts.row.kind->reader == &GetOggVorbisFileInfo)
            facts.durationMs = OggVorbisDurationMs(path);
        if (facts.row.kind->reader == &GetFfmpegFileInfo)
            facts.durationMs = LastFfmpegDurationMs(path);
    }
    return facts;
}

uint64_t StampHash(const FileStamp& stamp) {
    // FNV-1a over the fields: a changed file differs in at least one of them.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const uint64_t field : {uint64_t(stamp.id.device), uint64_t(stamp.id.inode), stamp.size,
                                 uint64_t(stamp.modifiedNs), uint64_t(stamp.changedNs)}) {
        for (int shift = 0; shift < 64; shift += 8) {
            hash ^= (field >> shift) & 0xFF;
            hash *= 0x100000001B3ull;
        }
    }
    return hash == 0 ? 1 : hash;
}

namespace {

// The describe-stop hook of each worker: a slow description gives up once the pool goes away.
int32_t PoolStopping(void* flag) {
    return static_cast<std::atomic<bool>*>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

RowReaderPool::RowReaderPool(int threads, std::function<void()> wake) : wake_(std::move(wake)) {
    threads_.reserve(size_t(std::max(1, threads)));
    for (int n = 0; n < std::max(1, threads); ++n) threads_.emplace_back([this] { Work(); });
}

RowReaderPool::~RowReaderPool() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    stopRequested_ = true;
    jobsReady_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void RowReaderPool::Submit(std::vector<Job> jobs) {
    if (jobs.empty()) return;
    {
        const std::lock_guard lock(mutex_);
        for (Job& job : jobs) jobs_.push_back(std::move(job));
    }
    jobsReady_.notify_all();
}

std::vector<RowReaderPool::Result> RowReaderPool::Take() {
    std::vector<Result> taken;
    const std::lock_guard lock(mutex_);
    taken.swap(results_);
    return taken;
}

void RowReaderPool::Work() {
    const ScopedDescribeStop describeStop(&PoolStopping, &stopRequested_);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            jobsReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Result result;
        result.id = job.id;
        try {
            const std::optional<FileStamp> now = job.known ? StampOf(job.path) : std::nullopt;
            if (now && StampHash(*now) == job.known) {
                result.unchanged = true;
            } else {
                result.facts = ReadRowFacts(job.path);
            }
        } catch (...) {
            // Out of memory, say: the row still gets an answer, as a file that cannot be read.
            result.facts = RowFacts{};
            result.facts.row.path = job.path;
            result.facts.row.size = "---";
            result.facts.row.description = kInfoCannotOpen;
            result.facts.row.reason = "out of resources";
        }
        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            first = results_.empty();
            results_.push_back(std::move(result));
        }
        if (first && wake_) wake_();
    }
}

}  // namespace vlk
