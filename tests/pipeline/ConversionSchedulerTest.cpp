// The scheduler with stand-in engines: outcomes per file, dropped steps, Skip, the close request,
// the wake-up after each step and the cleanup at the end of a run.
#include "pipeline/ConversionScheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "base/File.h"
#include "engines/Engines.h"
#include "pipeline/Targets.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

using namespace std::chrono_literals;

// Behaves by the name of the file it reads: "fail" fails at once, "slow" works until cancelled,
// anything else copies source to destination.
void StandInEngine(ConversionTask* task) {
    task->running.store(1);
    const int32_t base = task->progress.load();
    const std::string& src = task->source;
    bool ok = false;
    if (src.find("slow") != std::string::npos) {
        while (task->cancel.load() == 0) std::this_thread::sleep_for(1ms);
    } else if (src.find("fail") == std::string::npos) {
        ok = std::filesystem::copy_file(src, task->destination,
                                        std::filesystem::copy_options::overwrite_existing);
    }
    task->progress.store(base + task->span);
    if (!ok) task->reason = FailReason::CodecError;
    if (ok && task->cancel.load() == 0) task->result.store(int32_t(StepStatus::Done));
    task->running.store(0);
}

EngineRoutine Lookup(std::string_view id) {
    if (id == engine_ids::kEncWavPcm) return &EncWavPcmThread;
    if (id == engine_ids::kDecApeMonkey) return nullptr;  // an engine that does not exist
    return &StandInEngine;
}

// Drives a scheduler the way a front end does: tick, then wait for the worker's wake-up.
class Driver {
  public:
    explicit Driver(ConverterSettings* settings) : scheduler(settings, &Lookup) {
        scheduler.SetCallbacks({
            [this](int32_t row, FileState state, const std::string& reason) {
                rows[row] = std::string(FileStateText(state));
                if (!reason.empty()) reasons[row] = reason;
            },
            [this](const std::string& text) { statuses.push_back(text); },
            [this] {
                std::lock_guard lock(mutex);
                woken = true;
                wake.notify_one();
            },
        });
    }
    void TickAndWait() {
        scheduler.Tick();
        // Nothing was started: the run ended, or the step's engine does not exist.
        if (scheduler.Finished() || !Lookup(scheduler.CurrentTask().engineId)) return;
        std::unique_lock lock(mutex);
        // The front ends' 200 ms timer is the fallback; the wake-up normally comes first.
        if (!wake.wait_for(lock, 5s, [this] { return woken; })) ++timeouts;
        woken = false;
    }
    void RunToEnd() {
        for (int i = 0; i < 1000 && !scheduler.Finished(); ++i) TickAndWait();
    }

    ConversionScheduler scheduler;
    std::map<int32_t, std::string> rows;
    std::map<int32_t, std::string> reasons;
    std::vector<std::string> statuses;
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
    int timeouts = 0;
};

class ConversionSchedulerTest : public ::testing::Test {
  protected:
    std::string Make(const std::string& name) {
        const std::string path = dir_ / name;
        test::WriteBytes(path, test::MakeWav(2, 8000, 16, std::vector<uint8_t>(4000, 3)));
        return path;
    }
    bool Exists(const std::string& name) { return PathExists(dir_ / name); }

    test::ScratchDir dir_;
    ConverterSettings settings_ = DefaultSettings();
};

TEST_F(ConversionSchedulerTest, FailedStepDropsTheRestOfItsFileAndTheRunGoesOn) {
    Driver d(&settings_);
    const std::vector<std::string> files{Make("a.wav"), Make("fail.ogg"), Make("b.mp3"),
                                         Make("c.mp2"), Make("d.ape")};
    d.scheduler.PlanTasks(TargetByEngine("ENCMP3LAME")->code, files);
    ASSERT_EQ(d.scheduler.Queue().size(), 2u + 3u + 3u + 3u);
    d.scheduler.Start();
    d.RunToEnd();
    EXPECT_TRUE(d.scheduler.Finished());
    EXPECT_EQ(d.rows, (std::map<int32_t, std::string>{
                          {0, "完成"}, {1, "发生错误     "}, {2, "完成"}, {4, "发生错误     "}}));
    EXPECT_EQ(d.reasons, (std::map<int32_t, std::string>{
                             {1, "codec error"}, {4, "plug-in missing: no engine DECAPEMONKEY"}}));
    EXPECT_TRUE(Exists("a.mp3"));
    EXPECT_TRUE(Exists("b(1).mp3"));
    EXPECT_FALSE(Exists("fail.mp3"));
    EXPECT_FALSE(Exists("Temp-VLK-File"));
    EXPECT_EQ(d.statuses,
              (std::vector<std::string>{"开始发动...       ", "转换文件 1 / 5        ",
                                        "转换文件 2 / 5        ", "转换文件 3 / 5        ",
                                        "转换文件 5 / 5        "}));
    EXPECT_EQ(d.timeouts, 0);
}

TEST_F(ConversionSchedulerTest, LastFileFailingEndsTheRunWithItsError) {
    Driver d(&settings_);
    d.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code, {Make("a.wav"), Make("fail.mp3")});
    d.RunToEnd();
    EXPECT_TRUE(d.scheduler.Finished());
    EXPECT_EQ(d.rows[0], "完成");
    EXPECT_EQ(d.rows[1], "发生错误     ");
}

TEST_F(ConversionSchedulerTest, SkipStopsTheCurrentFileOnly) {
    Driver d(&settings_);
    d.scheduler.PlanTasks(TargetByEngine("ENCMP3LAME")->code, {Make("slow.mp3"), Make("b.wav")});
    d.scheduler.Tick();  // the slow decoder starts
    ASSERT_TRUE(d.scheduler.StepRunning());
    d.scheduler.Skip();
    EXPECT_FALSE(d.scheduler.StepRunning());
    EXPECT_EQ(d.rows[0], "已取消   ");
    EXPECT_EQ(d.scheduler.CurrentFile(), -1);
    EXPECT_EQ(d.scheduler.Progress(), 0);
    ASSERT_EQ(d.scheduler.Queue().size(), 2u);
    EXPECT_EQ(d.scheduler.Queue().front().fileIndex, 1);
    d.RunToEnd();
    EXPECT_EQ(d.rows[0], "已取消   ");
    EXPECT_EQ(d.rows[1], "完成");
    EXPECT_EQ(d.statuses.back(), "转换文件 2 / 2        ");
}

TEST_F(ConversionSchedulerTest, SkipOnTheLastFileFinishesTheRun) {
    Driver d(&settings_);
    d.scheduler.PlanTasks(TargetByEngine("ENCWAVPCM")->code, {Make("a.wav"), Make("slow.ogg")});
    d.TickAndWait();
    d.scheduler.Tick();  // file 1 done, the slow decoder of file 2 starts
    ASSERT_EQ(d.scheduler.CurrentFile(), 1);
    d.scheduler.Skip();
    EXPECT_TRUE(d.scheduler.Finished());
    EXPECT_EQ(d.rows[0], "完成");
    EXPECT_EQ(d.rows[1], "已取消   ");
    EXPECT_FALSE(Exists("Temp-VLK-File"));
}

TEST_F(ConversionSchedulerTest, CloseRequestCancelsTheCurrentAndEveryQueuedFile) {
    Driver d(&settings_);
    d.scheduler.PlanTasks(
        TargetByEngine("ENCWAVPCM")->code,
        {Make("a.wav"), Make("slow.mp3"), Make("c.mp3"), Make("d.wav"), Make("e.wav")});
    d.TickAndWait();
    d.scheduler.Tick();
    ASSERT_EQ(d.scheduler.CurrentFile(), 1);
    d.scheduler.RequestClose();
    EXPECT_TRUE(d.scheduler.Finished());
    EXPECT_EQ(
        d.rows,
        (std::map<int32_t, std::string>{
            {0, "完成"}, {1, "已取消   "}, {2, "已取消   "}, {3, "已取消   "}, {4, "已取消   "}}));
    EXPECT_FALSE(Exists("Temp-VLK-File"));
}

TEST_F(ConversionSchedulerTest, DeletesOnlySourcesOfFilesThatConverted) {
    settings_.general.afterConversion = AfterConversion::DeleteSource;
    Driver d(&settings_);
    d.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code,
                          {Make("ok.mp3"), Make("fail.mp3"), Make("slow.wav"), Make("x.mp2")});
    while (d.scheduler.CurrentFile() != 2) d.TickAndWait();  // file 2's slow PCM step runs
    ASSERT_EQ(d.scheduler.CurrentFile(), 2);
    d.scheduler.Skip();
    EXPECT_TRUE(d.scheduler.Finished());
    EXPECT_FALSE(Exists("ok.mp3"));
    EXPECT_TRUE(Exists("ok.ogg"));
    EXPECT_TRUE(Exists("fail.mp3"));
    EXPECT_TRUE(Exists("slow.wav"));
    EXPECT_TRUE(Exists("x.mp2"));
}

TEST_F(ConversionSchedulerTest, NeverDeletesASourceThatTheRunWroteAnOutputTo) {
    settings_.general.afterConversion = AfterConversion::DeleteSource;
    settings_.general.existingFilePolicy = ExistingFilePolicy::Overwrite;
    Driver d(&settings_);
    d.scheduler.PlanTasks(TargetByEngine("ENCMP3LAME")->code, {Make("same.mp3")});
    d.RunToEnd();
    EXPECT_EQ(d.rows[0], "完成");
    EXPECT_TRUE(Exists("same.mp3"));
}

TEST_F(ConversionSchedulerTest, KeepsSourcesByDefault) {
    Driver d(&settings_);
    d.scheduler.PlanTasks(TargetByEngine("ENCMP3LAME")->code, {Make("a.wav"), Make("b.mp3")});
    d.RunToEnd();
    EXPECT_TRUE(Exists("a.wav"));
    EXPECT_TRUE(Exists("b.mp3"));
}

}  // namespace
}  // namespace vlk
