// Several files at once: the same outputs at any number of files in flight, Skip and close with
// several files running, failures and source deletion per file.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "base/File.h"
#include "engines/CodecTestSupport.h"
#include "pipeline/ConversionScheduler.h"
#include "pipeline/Targets.h"

namespace vlk {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// "slow" works until cancelled, "fail" fails, anything else copies.
void StandIn(ConversionTask* task) {
    const std::string& src = task->source;
    bool ok = false;
    if (src.find("slow") != std::string::npos) {
        while (task->cancel.load() == 0) std::this_thread::sleep_for(1ms);
    } else if (src.find("fail") == std::string::npos) {
        ok = fs::copy_file(src, task->destination, fs::copy_options::overwrite_existing);
    }
    task->progress.store(task->progress.load() + task->span);
    if (!ok) task->reason = FailReason::CodecError;
    if (ok && task->cancel.load() == 0) task->result.store(int32_t(StepStatus::Done));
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
        test::WriteWavFile(wav, 2, 44100, test::Sines(44100, 30000, {200.0 + 90 * i, 700.0}));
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
        for (int n : {1, 2, 8}) {
            SCOPED_TRACE(std::string(target) + " with " + std::to_string(n) + " at once");
            const std::string out = dir / ("out-" + std::string(target) + std::to_string(n));
            fs::create_directory(out);
            SetOutputFolder(settings.general, out + "/");
            Batch run(&settings, &FindEngineRoutine);
            run.scheduler.PlanTasks(TargetByCliName(target)->code, files, n);
            EXPECT_EQ(run.scheduler.FilesAtOnce(), n);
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
        test::WriteBytes(path, test::MakeWav(2, 8000, 16, std::vector<uint8_t>(4000, 9)));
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

TEST_F(ParallelSchedulerFaults, TheRecordChoosesHowManyFilesRunAtOnce) {
    for (const auto& [stored, expected] :
         {std::pair{1, 1}, {5, 5}, {0, int(std::max(1u, std::thread::hardware_concurrency()))}}) {
        settings_.filesAtOnce = uint8_t(stored);
        Batch run(&settings_, &StandInLookup);
        run.scheduler.PlanTasks(TargetByCliName("lame")->code, {Make("a.ogg")});
        EXPECT_EQ(run.scheduler.FilesAtOnce(), expected) << stored;
    }
}

}  // namespace
}  // namespace vlk
