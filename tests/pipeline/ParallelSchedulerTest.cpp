// SPDX-License-Identifier: GPL-3.0-or-later
// Several files at once: the same outputs at any number of files in flight, Skip and close with
// several files running, failures and source deletion per file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "base/File.h"
#include "engines/CodecTestSupport.h"
#include "engines/PcmWriter.h"
#include "pipeline/ConversionScheduler.h"
#include "pipeline/Targets.h"

namespace vlk {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Opened by a test to let "gate" sources go on.
std::atomic<bool> g_gateOpen{true};

// "slow" works until cancelled, "fail" fails, "gate" waits for the gate, anything else copies.
void StandIn(ConversionTask* task) {
    const std::string& src = task->source;
    bool ok = false;
    while (src.find("gate") != std::string::npos && !g_gateOpen.load() &&
           task->cancel.load() == 0) {
        std::this_thread::sleep_for(1ms);
    }
    if (src.find("slow") != std::string::npos) {
        while (task->cancel.load() == 0) std::this_thread::sleep_for(1ms);
    } else if (src.find("fail") == std::string::npos) {
        ok = fs::copy_file(src, task->destination, fs::copy_options::overwrite_existing);
    }
    task->progress.store(task->progress.load() + task->span);
    if (!ok) task->outcome.reason = FailReason::CodecError;
    if (ok && task->cancel.load() == 0) task->outcome.status = StepStatus::Done;
}

EngineRoutine StandInLookup(std::string_view id) {
    return id == engine_ids::kEncWavPcm ? &EncWavPcmThread : &StandIn;
}

struct Batch {
    explicit Batch(const ConverterSettings* settings, ConversionScheduler::EngineLookup lookup)
        : scheduler(settings, lookup) {
        scheduler.SetCallbacks({[this](int32_t row, FileState state, const std::string& detail) {
                                    rows[row] = state;
                                    details[row] = detail;
                                },
                                {},
                                {}});
    }
    // Ticks until the run ends or the condition holds.
    void TickUntil(const std::function<bool()>& done = {}) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!scheduler.Finished() && !(done && done()) &&
               std::chrono::steady_clock::now() < deadline) {
            scheduler.Tick();
            std::this_thread::sleep_for(1ms);
        }
    }
    ConversionScheduler scheduler;
    std::map<int32_t, FileState> rows;
    std::map<int32_t, std::string> details;
};

TEST(ParallelScheduler, OutputsAreTheSameAtAnyNumberOfFilesAtOnce) {
    if (!test::HaveTool("lame") || !test::HaveTool("oggenc")) GTEST_SKIP() << "no lame/oggenc";
    test::ScratchDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        const std::string wav = dir / ("s" + std::to_string(i) + ".wav");
        // Among them a mono MP3 at 48 kHz and an Ogg file at 22.05 kHz: a decoder that learns
        // its layout from the stream must state it before the audio it hands on.
        const uint32_t rate = i == 4 ? 48000 : i == 5 ? 22050 : 44100;
        if (i == 4) {
            test::WriteWavFile(wav, 1, rate, test::Sines(rate, 30000, {560.0}));
        } else {
            test::WriteWavFile(wav, 2, rate, test::Sines(rate, 30000, {200.0 + 90 * i, 700.0}));
        }
        std::string source = wav;
        if (i % 3 == 1) {
            source = dir / ("m" + std::to_string(i) + ".mp3");
            ASSERT_EQ(test::RunCommand("lame --quiet " + test::ShellQuote(wav) + " " +
                                       test::ShellQuote(source)),
                      0);
        } else if (i % 3 == 2) {
            source = dir / ("o" + std::to_string(i) + ".ogg");
            ASSERT_EQ(test::RunCommand("oggenc -Q -o " + test::ShellQuote(source) + " " +
                                       test::ShellQuote(wav)),
                      0);
        }
        files.push_back(source);
    }
    ConverterSettings settings = DefaultSettings();
    settings.general.outputLocation = OutputLocation::OutputFolder;
    // Blade at 32 kHz resamples these 44.1 kHz sources; its output, and the WAV the decoders
    // write straight, must repeat exactly too.
    settings.mp3Blade.sampleRateIndex = 0;
    settings.mp3Blade.sampleRate = 32000;
    for (const char* target : {"lame", "gogo", "ape", "blade", "wav"}) {
        std::map<std::string, std::vector<uint8_t>> first;
        // First one at a time with every decoded source passed through a temporary file, then
        // with decoders and encoders joined by pipes wherever they can be.
        for (int n : {0, 1, 2, 8}) {
            SCOPED_TRACE(std::string(target) + " with " + std::to_string(n) + " at once");
            const std::string out = dir / ("out-" + std::string(target) + std::to_string(n));
            fs::create_directory(out);
            SetOutputFolder(settings.general, out + "/");
            Batch run(&settings, &FindEngineRoutine);
            if (n == 0) run.scheduler.SetStreamRule(nullptr);
            run.scheduler.PlanTasks(TargetByCliName(target)->code, files, std::max(n, 1));
            EXPECT_EQ(run.scheduler.FilesAtOnce(), std::max(n, 1));
            run.TickUntil();
            std::map<std::string, std::vector<uint8_t>> outputs;
            for (size_t i = 0; i < files.size(); ++i) {
                ASSERT_EQ(run.rows[int32_t(i)], FileState::Done) << run.details[int32_t(i)];
                outputs[fs::path(run.details[int32_t(i)]).filename()] =
                    test::ReadBytes(run.details[int32_t(i)]);
            }
            if (first.empty()) first = outputs;
            EXPECT_TRUE(outputs == first);
            EXPECT_EQ(size_t(std::distance(fs::directory_iterator(out), {})), files.size());
        }
    }
}

class ParallelSchedulerFaults : public ::testing::Test {
  protected:
    std::string Make(const std::string& name) {
        const std::string path = dir_ / name;
        auto bytes = test::MakeWav(2, 8000, 16, std::vector<uint8_t>(4000, 9));
        // A source named like another kind holds bytes no kind claims: its name picks the
        // stand-in decoder.
        if (!name.ends_with(".wav")) bytes[0] = 'X';
        test::WriteBytes(path, bytes);
        return path;
    }
    test::ScratchDir dir_;
    ConverterSettings settings_ = DefaultSettings();
};

TEST_F(ParallelSchedulerFaults, SkipStopsOnlyItsFileAndCloseStopsEveryFileInFlight) {
    Batch run(&settings_, &StandInLookup);
    run.scheduler.PlanTasks(
        TargetByCliName("ogg")->code,
        {Make("slow0.mp3"), Make("slow1.mp3"), Make("slow2.mp3"), Make("a.wav"), Make("slow4.mp3")},
        3);
    run.TickUntil([&] { return run.scheduler.InFlight().size() == 3; });
    ASSERT_EQ(run.scheduler.InFlight().size(), 3u);
    EXPECT_EQ(run.scheduler.InFlight()[1].fileIndex, 1);

    run.scheduler.Skip(1);
    EXPECT_EQ(run.rows, (std::map<int32_t, FileState>{{1, FileState::Cancelled}}));
    // The freed place goes to the next file, which converts while the others still run.
    run.TickUntil([&] { return run.rows.count(3) != 0; });
    EXPECT_EQ(run.rows[3], FileState::Done);
    run.TickUntil([&] { return run.scheduler.InFlight().size() == 3; });

    run.scheduler.RequestClose();
    EXPECT_TRUE(run.scheduler.Finished());
    EXPECT_FALSE(run.scheduler.StepRunning());
    EXPECT_EQ(run.rows, (std::map<int32_t, FileState>{{0, FileState::Cancelled},
                                                      {1, FileState::Cancelled},
                                                      {2, FileState::Cancelled},
                                                      {3, FileState::Done},
                                                      {4, FileState::Cancelled}}));
    for (const auto& e : fs::directory_iterator(dir_.Path())) {
        EXPECT_FALSE(e.path().filename().string().starts_with("Temp-VLK-File")) << e.path();
    }
}

TEST_F(ParallelSchedulerFaults, OneFileFailingLeavesTheOthersAndDeletesOnlyConvertedSources) {
    settings_.general.afterConversion = AfterConversion::DeleteSource;
    Batch run(&settings_, &StandInLookup);
    // The stand-ins write no audio a decoder reads back: the deletion, not verification, is
    // what this checks.
    LibraryOptions library;
    library.verify = VerifyWhen::Never;
    run.scheduler.SetLibraryOptions(library);
    run.scheduler.PlanTasks(TargetByCliName("lame")->code,
                            {Make("a.ogg"), Make("fail.ogg"), Make("c.wav"), Make("d.ogg")}, 2);
    run.TickUntil();
    EXPECT_EQ(run.rows, (std::map<int32_t, FileState>{{0, FileState::Done},
                                                      {1, FileState::Failed},
                                                      {2, FileState::Done},
                                                      {3, FileState::Done}}));
    EXPECT_FALSE(PathExists(dir_ / "a.ogg"));
    EXPECT_TRUE(PathExists(dir_ / "fail.ogg"));
    EXPECT_FALSE(PathExists(dir_ / "c.wav"));
    for (const char* out : {"a.mp3", "c.mp3", "d.mp3"}) EXPECT_TRUE(PathExists(dir_ / out));
}

// Two sources with one base name into one folder: the first listed gets the plain name however
// many files run at once, also when the second is done first; a third, whose own name is one
// the numbering gives, takes its turn the same way.
TEST_F(ParallelSchedulerFaults, ClashingNamesAreGivenInListOrderAtAnyNumberOfFilesAtOnce) {
    for (const char* folder : {"gate", "b", "c", "out"}) fs::create_directory(dir_ / folder);
    const std::vector<std::string> files = {Make("gate/y.mp3"), Make("b/y.mp3"),
                                            Make("c/y(1).mp3")};
    test::AppendBytes(files[0], {1});
    test::AppendBytes(files[2], {2, 2});
    settings_.general.outputLocation = OutputLocation::OutputFolder;
    for (int n : {1, 4}) {
        SCOPED_TRACE(n);
        const std::string out = dir_ / ("out" + std::to_string(n));
        fs::create_directory(out);
        SetOutputFolder(settings_.general, out + "/");
        g_gateOpen = false;
        Batch run(&settings_, &StandInLookup);
        run.scheduler.PlanTasks(TargetByCliName("ogg")->code, files, n);
        // With several at once, the later files end while the first still waits at the gate;
        // they wait in turn, their places free.
        run.TickUntil([&] { return run.scheduler.InFlight().size() == 1; });
        EXPECT_TRUE(run.rows.empty());
        g_gateOpen = true;
        run.TickUntil();
        ASSERT_EQ(run.rows.size(), 3u);
        const std::map<std::string, std::string> expected = {
            {"y.ogg", files[0]}, {"y(1).ogg", files[1]}, {"y(1)(1).ogg", files[2]}};
        for (const auto& [name, source] : expected) {
            EXPECT_EQ(test::ReadBytes(out + "/" + name), test::ReadBytes(source)) << name;
        }
    }
}

TEST_F(ParallelSchedulerFaults, TheRecordChoosesHowManyFilesRunAtOnce) {
    for (const auto& [stored, expected] :
         {std::pair{1, 1}, {5, 5}, {0, int(std::max(1u, std::thread::hardware_concurrency()))}}) {
        settings_.filesAtOnce = uint8_t(stored);
        Batch run(&settings_, &StandInLookup);
        run.scheduler.PlanTasks(TargetByCliName("lame")->code, {Make("a.ogg")});
        EXPECT_EQ(run.scheduler.FilesAtOnce(), expected) << stored;
    }
}

// A decoder writing into a pipe: 30 s of a tone, or, for a source named "broken", a second of it
// and then a failure, or, for "slow", audio until it is cancelled.
void PipeWriter(ConversionTask* task) {
    RunEngineStep(task, [](ConversionTask& t, int32_t) {
        File out = CreateStepDestination(t);
        PcmWriter writer(out, StepLayout(t));
        if (!writer.SetFormat({2, 2, false, 44100}) || !writer.BeginUnknown())
            return StepOutcome::Failed(FailReason::WriteFailed);
        const std::vector<int16_t> tenth = test::Sines(44100, 4410, {440.0});
        std::vector<int16_t> stereo;
        for (int16_t v : tenth) stereo.insert(stereo.end(), {v, v});
        const bool broken = t.source.find("broken") != std::string::npos;
        const bool slow = t.source.find("slow") != std::string::npos;
        for (int i = 0; slow || i < 300; ++i) {
            if (t.cancel.load() != 0) return StepOutcome::Cancelled();
            if (broken && i == 10) return StepOutcome::Failed(FailReason::CodecError, "bad frame");
            if (!writer.WriteFrames(stereo.data(), tenth.size()))
                return StepOutcome::Failed(FailReason::WriteFailed);
            if (slow) std::this_thread::sleep_for(1ms);
        }
        return writer.Finish() ? StepOutcome::Done() : StepOutcome::Failed(FailReason::WriteFailed);
    });
}

void RefusingEncoder(ConversionTask* task) {
    FailStep(task, FailReason::CodecError, "the encoder refused the settings");
}

EngineRoutine PipeWriterLookup(std::string_view id) {
    if (id == engine_ids::kDecMp3) return &PipeWriter;
    return FindEngineRoutine(id);
}

EngineRoutine RefusingReaderLookup(std::string_view id) {
    if (id == engine_ids::kEncMp3Lame) return &RefusingEncoder;
    return PipeWriterLookup(id);
}

// The decoder and encoder of a file run at once through a pipe: whichever fails, the file fails
// for the first cause, neither waits for the other, and nothing is left behind.
TEST_F(ParallelSchedulerFaults, StepsJoinedByAPipeEndTogether) {
    if (!test::HaveTool("ffprobe")) GTEST_SKIP() << "no ffprobe";
    struct Case {
        const char* name;
        ConversionScheduler::EngineLookup lookup;
        FileState state;
        std::string reason;  // a part of the row's text
    };
    const std::vector<Case> cases = {
        {"whole.mp3", &PipeWriterLookup, FileState::Done, ""},
        {"broken.mp3", &PipeWriterLookup, FileState::Failed, "bad frame"},
        {"whole.mp3", &RefusingReaderLookup, FileState::Failed, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir;
        const std::string source = dir / c.name;
        test::WriteBytes(source, {1});
        Batch run(&settings_, c.lookup);
        run.scheduler.SetStreamRule(&StepsCanStream);
        run.scheduler.PlanTasks(TargetByCliName("lame")->code, {source}, 1);
        run.TickUntil();
        ASSERT_TRUE(run.scheduler.Finished());
        EXPECT_EQ(run.rows[0], c.state) << run.details[0];
        if (c.state == FileState::Failed) {
            EXPECT_NE(run.details[0].find(c.reason), std::string::npos) << run.details[0];
        } else {
            // All 30 s went through the pipe (give or take the encoder's delay and padding).
            const auto facts = test::Probe(run.details[0]);
            const double seconds = double(test::FfmpegDecode(run.details[0]).size()) /
                                   facts.channels / facts.sampleRate;
            EXPECT_NEAR(seconds, 30.0, 0.1);
        }
        size_t left = 0;
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            left += e.path().filename() != c.name && e.path() != run.details[0];
        }
        EXPECT_EQ(left, 0u);
    }
}

TEST_F(ParallelSchedulerFaults, SkipAndCloseStopBothStepsOfAPipe) {
    Batch run(&settings_, &PipeWriterLookup);
    run.scheduler.SetStreamRule(&StepsCanStream);
    const std::string a = dir_ / "slow-a.mp3", b = dir_ / "slow-b.mp3";
    test::WriteBytes(a, {1});
    test::WriteBytes(b, {1});
    run.scheduler.PlanTasks(TargetByCliName("lame")->code, {a, b}, 2);
    run.TickUntil([&] { return run.scheduler.InFlight().size() == 2; });
    std::this_thread::sleep_for(50ms);
    run.scheduler.Skip(0);
    EXPECT_EQ(run.rows, (std::map<int32_t, FileState>{{0, FileState::Cancelled}}));
    run.scheduler.RequestClose();
    EXPECT_FALSE(run.scheduler.StepRunning());
    EXPECT_EQ(run.rows[1], FileState::Cancelled);
    EXPECT_EQ(size_t(std::distance(fs::directory_iterator(dir_.Path()), {})), 2u);
}

}  // namespace
}  // namespace vlk
