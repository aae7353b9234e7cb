// SPDX-License-Identifier: GPL-3.0-or-later
// Rows read for the list: durations from the headers, stamps, and the pool of reading threads
// (every job answered once, unchanged files not read again, a pool dropped with work queued).
#include "pipeline/RowReader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "support/TestSupport.h"

namespace vlk {
namespace {

using test::ScratchDir;
using test::WriteBytes;

TEST(RowReader, DurationsComeFromTheHeaders) {
    ScratchDir dir;
    // One second of 16-bit stereo at 44.1 kHz, and a quarter second of 8-bit mono at 8 kHz.
    WriteBytes(dir / "a.wav", test::MakeWav(2, 44100, 16, std::vector<uint8_t>(176400, 0)));
    WriteBytes(dir / "b.wav", test::MakeWav(1, 8000, 8, std::vector<uint8_t>(2000, 128)));
    WriteBytes(dir / "notes.mp3", std::vector<uint8_t>(300, 'x'));
    const RowFacts a = ReadRowFacts(dir / "a.wav");
    EXPECT_EQ(a.durationMs, 1000);
    ASSERT_TRUE(a.stamp);
    EXPECT_EQ(a.stamp->size, uint64_t(176444));
    EXPECT_EQ(a.row.state, FileState::Scheduled);
    EXPECT_EQ(ReadRowFacts(dir / "b.wav").durationMs, 250);
    const RowFacts text = ReadRowFacts(dir / "notes.mp3");
    EXPECT_EQ(text.durationMs, -1);
    EXPECT_EQ(text.row.state, FileState::NotScheduled);
    const RowFacts gone = ReadRowFacts(dir / "gone.wav");
    EXPECT_FALSE(gone.stamp);
    EXPECT_EQ(gone.durationMs, -1);
}

// Three seconds of audio in each coded kind: MPEG from its frames, Ogg Vorbis from its last
// granule position, what the FFmpeg plug-in reads from the probe that described it.
TEST(RowReader, CodedDurations) {
    ScratchDir dir;
    WriteBytes(dir / "s.wav", test::MakeWav(2, 44100, 16, std::vector<uint8_t>(44100 * 4 * 3, 0)));
    const std::string wav = test::ShellQuote(dir / "s.wav");
    const std::pair<const char*, const char*> made[] = {
        {".mp3", "lame --quiet -b 128 {in} {out}"},
        {".ogg", "oggenc -Q -o {out} {in}"},
        {".flac", "ffmpeg -v error -i {in} {out}"},
        {".m4a", "ffmpeg -v error -i {in} -c:a aac {out}"},
    };
    for (const auto& [extension, tool] : made) {
        const std::string out = dir / (std::string("s") + extension);
        std::string command = tool;
        command.replace(command.find("{in}"), 4, wav);
        command.replace(command.find("{out}"), 5, test::ShellQuote(out));
        SCOPED_TRACE(command);
        ASSERT_EQ(test::RunCommand(command), 0);
        EXPECT_NEAR(double(ReadRowFacts(out).durationMs), 3000.0, 100.0);
    }
}

// Collects results until every id has one (or the pool stalls for long).
std::map<uint64_t, RowReaderPool::Result> Collect(RowReaderPool& pool, size_t count) {
    std::map<uint64_t, RowReaderPool::Result> seen;
    for (int spins = 0; seen.size() < count && spins < 20000; ++spins) {
        for (auto& result : pool.Take()) {
            EXPECT_TRUE(seen.emplace(result.id, std::move(result)).second) << "answered twice";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return seen;
}

TEST(RowReader, PoolAnswersEveryJobOnceAndSkipsUnchangedFiles) {
    ScratchDir dir;
    std::vector<RowReaderPool::Job> jobs;
    for (uint64_t id = 1; id <= 40; ++id) {
        const std::string path = dir / ("f" + std::to_string(id) + ".wav");
        WriteBytes(path, test::MakeWav(1, 8000, 8, std::vector<uint8_t>(id * 8, 128)));
        jobs.push_back({id, path, 0});
    }
    std::atomic<int> wakes{0};
    RowReaderPool pool(3, [&wakes] { ++wakes; });
    pool.Submit(jobs);
    auto first = Collect(pool, jobs.size());
    ASSERT_EQ(first.size(), jobs.size());
    EXPECT_GT(wakes.load(), 0);
    for (const auto& [id, result] : first) {
        EXPECT_FALSE(result.unchanged);
        EXPECT_EQ(result.facts.row.path, jobs[id - 1].path);
        EXPECT_EQ(result.facts.durationMs, int64_t(id));  // id ms of 8 kHz 8-bit mono
    }
    // Asked again with the stamps they were read with: one file changed since.
    WriteBytes(jobs[4].path, test::MakeWav(1, 8000, 8, std::vector<uint8_t>(800, 128)));
    std::vector<RowReaderPool::Job> again;
    for (const auto& job : jobs)
        again.push_back({job.id, job.path, StampHash(*first[job.id].facts.stamp)});
    pool.Submit(again);
    const auto second = Collect(pool, jobs.size());
    ASSERT_EQ(second.size(), jobs.size());
    for (const auto& [id, result] : second) EXPECT_EQ(result.unchanged, id != 5) << id;
    EXPECT_EQ(second.at(5).facts.durationMs, 100);
}

TEST(RowReader, PoolGoesAwayWithWorkQueued) {
    ScratchDir dir;
    WriteBytes(dir / "a.wav", test::MakeWav(1, 8000, 8, {128, 128}));
    std::vector<RowReaderPool::Job> jobs;
    for (uint64_t id = 1; id <= 20000; ++id) jobs.push_back({id, dir / "a.wav", 0});
    {
        RowReaderPool pool(2, {});
        pool.Submit(std::move(jobs));
    }  // joins with thousands still queued
}

}  // namespace
}  // namespace vlk
