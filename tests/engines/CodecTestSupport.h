// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the codec engine tests: synthetic sources, running an engine on a task, and the
// independent readers (ffprobe for container facts, ffmpeg for samples).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ByteOrder.h"
#include "engines/ConversionTask.h"
#include "engines/WavHeader.h"
#include "support/TestSupport.h"

namespace vlk::test {

// Interleaved 16-bit frames: channel c is a sine of frequencies[c] Hz at 0.5 full scale.
inline std::vector<int16_t> Sines(uint32_t rate, size_t frames, std::vector<double> frequencies) {
    const size_t channels = frequencies.size();
    std::vector<int16_t> pcm(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        for (size_t c = 0; c < channels; ++c) {
            pcm[i * channels + c] = int16_t(std::lround(
                16384.0 * std::sin(2.0 * M_PI * frequencies[c] * double(i) / double(rate))));
        }
    }
    return pcm;
}

inline std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& pcm) {
    std::vector<uint8_t> bytes(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i) StoreLe16(&bytes[2 * i], uint16_t(pcm[i]));
    return bytes;
}

inline std::vector<int16_t> PcmSamples(const std::vector<uint8_t>& bytes, size_t offset = 0) {
    std::vector<int16_t> pcm((bytes.size() - std::min(offset, bytes.size())) / 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(LoadLe16(&bytes[offset + 2 * i]));
    return pcm;
}

inline void WriteWavFile(const std::string& path, uint16_t channels, uint32_t rate,
                         const std::vector<int16_t>& pcm) {
    WriteBytes(path, MakeWav(channels, rate, 16, PcmBytes(pcm)));
}

// Every other sample of interleaved stereo: one channel.
inline std::vector<int16_t> Channel(const std::vector<int16_t>& pcm, size_t channels, size_t c) {
    std::vector<int16_t> out;
    for (size_t i = c; i < pcm.size(); i += channels) out.push_back(pcm[i]);
    return out;
}

// Signal-to-noise ratio in dB of test against reference over their common length.
inline double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& test) {
    const size_t n = std::min(reference.size(), test.size());
    double signal = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        signal += double(reference[i]) * reference[i];
        const double d = double(reference[i]) - test[i];
        noise += d * d;
    }
    if (noise == 0) return 200.0;
    return 10.0 * std::log10(signal / noise);
}

inline int MaxAbsDiff(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return worst;
}

struct ProbeFacts {
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    double duration = -1;
    double startTime = 0;
    // The playing time: MP3 streams start after the encoder delay that ffprobe reports as the
    // start time, and their container duration counts it in.
    double Playing() const { return duration - std::max(startTime, 0.0); }
};

// ffprobe's view of the first audio stream.
inline ProbeFacts Probe(const std::string& path) {
    std::string out;
    RunCommand(
        "ffprobe -v error -select_streams a:0 -show_entries "
        "stream=codec_name,sample_rate,channels:format=duration,start_time -of default=nw=1 " +
            ShellQuote(path),
        &out);
    ProbeFacts facts;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name") facts.codec = value;
        if (key == "sample_rate") facts.sampleRate = std::atoi(value.c_str());
        if (key == "channels") facts.channels = std::atoi(value.c_str());
        if (key == "duration" && value != "N/A") facts.duration = std::atof(value.c_str());
        if (key == "start_time" && value != "N/A") facts.startTime = std::atof(value.c_str());
    }
    return facts;
}

// ffmpeg's own decode of a file to interleaved 16-bit samples in the file's own layout.
inline std::vector<int16_t> FfmpegDecode(const std::string& path) {
    return PcmSamples(FfmpegRaw(path, "s16le"));
}

inline bool HaveOracles() {
    return HaveTool("ffmpeg") && HaveTool("ffprobe");
}

// A task as the planner makes it, for one engine step.
inline void Prepare(ConversionTask& task, const std::string& source, const std::string& destination,
                    EngineSettings settings = {}, int32_t base = 0, int32_t span = 100) {
    task.source = source;
    task.destination = destination;
    task.settings = std::move(settings);
    task.base = base;
    task.progress.store(base);
    task.span = span;
    task.outcome = {};
    task.cancel.store(0);
}

struct ProgressTrace {
    int32_t lowest = INT32_MAX;
    int32_t highest = INT32_MIN;
};

// Runs the routine on a worker thread, as the scheduler does, while this thread watches
// progress until the routine returns.
inline ProgressTrace RunWatched(EngineRoutine routine, ConversionTask& task) {
    ProgressTrace trace;
    std::atomic<int32_t> ended{0};
    std::thread worker([&] {
        routine(&task);
        ended.store(1);
    });
    for (;;) {
        const int32_t p = task.progress.load();
        trace.lowest = std::min(trace.lowest, p);
        trace.highest = std::max(trace.highest, p);
        if (ended.load() != 0) break;
        std::this_thread::yield();
    }
    worker.join();
    const int32_t p = task.progress.load();
    trace.lowest = std::min(trace.lowest, p);
    trace.highest = std::max(trace.highest, p);
    return trace;
}

inline WavHeader HeaderOf(const std::vector<uint8_t>& wav) {
    WavHeader h{};
    if (wav.size() < kWavHeaderSize) return h;
    std::memcpy(h.riffId, wav.data(), 4);
    h.riffSize = LoadLe32(&wav[4]);
    h.fmtSize = LoadLe32(&wav[16]);
    h.formatTag = LoadLe16(&wav[20]);
    h.channels = LoadLe16(&wav[22]);
    h.sampleRate = LoadLe32(&wav[24]);
    h.byteRate = LoadLe32(&wav[28]);
    h.blockAlign = LoadLe16(&wav[32]);
    h.bitsPerSample = LoadLe16(&wav[34]);
    std::memcpy(h.dataId, &wav[36], 4);
    h.dataSize = LoadLe32(&wav[40]);
    return h;
}

// Fixture of the MP3 encoder engines: one run of the routine on a WAV with the given settings,
// its progress watched, the output read back.
template <class Settings, EngineRoutine Routine>
class Mp3EncoderFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveOracles()) GTEST_SKIP() << "ffmpeg missing";
    }
    std::vector<uint8_t> Encode(const std::string& wav, const Settings& s, int32_t base = 0,
                                int32_t span = 100) {
        settings = s;
        const std::string mp3 = dir / "out.mp3";
        Prepare(task, wav, mp3, settings, base, span);
        trace = RunWatched(Routine, task);
        return ReadBytes(mp3);
    }

    ScratchDir dir;
    ConversionTask task;
    ProgressTrace trace;
    Settings settings{};
};

}  // namespace vlk::test
