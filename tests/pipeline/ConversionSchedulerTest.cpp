// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler with stand-in engines: outcomes per file, dropped steps, Skip, the close request,
// the wake-up after each step and the cleanup at the end of a run.
#include "pipeline/ConversionScheduler.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "base/File.h"
#include "engines/Engines.h"
#include "pipeline/Targets.h"
#include "support/TestSupport.h"
#include "tags/TagCopy.h"

namespace vlk {
namespace {

using namespace std::chrono_literals;

// Set before a run starts; the stand-in for this engine fails, or works until cancelled.
std::string g_failingEngine;
std::string g_slowEngine;
// A "gate" source waits for this before it is copied.
std::atomic<bool> g_gateOpen{true};
// What the stand-in puts in place of its output's name before it writes, as someone sharing the
// output folder could: a link to this file, or (when it names no file) a file of its own.
std::string g_swapOutputFor;

// Behaves by the name of the file it reads: "fail" fails at once, "slow" works until cancelled,
// "grow" appends to its source while it works, anything else copies source to destination.
void StandInEngine(ConversionTask* task) {
    const int32_t base = task->progress.load();
    const std::string& src = task->source;
    bool ok = false;
    if (src.find("gate") != std::string::npos) {
        while (!g_gateOpen.load() && task->cancel.load() == 0) std::this_thread::sleep_for(1ms);
    }
    if (!g_swapOutputFor.empty() && task->lastStep) {
        const std::string name = std::filesystem::read_symlink(task->destination);
        std::filesystem::rename(name, name + "-moved");
        if (g_swapOutputFor == "file") {
            test::WriteBytes(name, {'t', 'h', 'e', 'i', 'r', 's'});
        } else {
            std::filesystem::create_symlink(g_swapOutputFor, name);
        }
    }
    if (task->engineId == g_failingEngine) {
        task->outcome.reason = FailReason::CodecError;
    } else if (src.find("slow") != std::string::npos || task->engineId == g_slowEngine) {
        while (task->cancel.load() == 0) std::this_thread::sleep_for(1ms);
    } else if (src.find("fail") == std::string::npos) {
        if (src.find("grow") != std::string::npos) test::AppendBytes(src, {1, 2, 3, 4});
        ok = std::filesystem::copy_file(src, task->destination,
                                        std::filesystem::copy_options::overwrite_existing);
    }
    task->progress.store(base + task->span);
    if (!ok) task->outcome.reason = FailReason::CodecError;
    if (ok && task->cancel.load() == 0) task->outcome.status = StepStatus::Done;
}

// The engine whose output the flipping stand-in damages.
std::string g_flipEngine;

// Makes a good WAV with the real engine, then turns one bit of its last byte, as a faulty
// encoder or a bad write would.
void FlippingEngine(ConversionTask* task) {
    EncWavPcmThread(task);
    const File output = File::Adopt(::open(task->destination.c_str(), O_RDWR | O_CLOEXEC));
    struct stat st {};
    uint8_t byte = 0;
    if (!output || ::fstat(output.Descriptor(), &st) != 0 ||
        ::pread(output.Descriptor(), &byte, 1, st.st_size - 1) != 1) {
        return FailStep(task, FailReason::WriteFailed);
    }
    byte ^= 0x10;
    if (::pwrite(output.Descriptor(), &byte, 1, st.st_size - 1) != 1) {
        FailStep(task, FailReason::WriteFailed);
    }
}

EngineRoutine Lookup(std::string_view id) {
    if (id == g_flipEngine) return &FlippingEngine;
    if (id == engine_ids::kEncWavPcm) return &EncWavPcmThread;
    if (id == engine_ids::kDecApeMonkey) return nullptr;  // an engine that does not exist
    return &StandInEngine;
}

// Drives a scheduler the way a front end does: tick, then wait for the worker's wake-up.
class Driver {
  public:
    explicit Driver(ConverterSettings* settings) : scheduler(settings, &Lookup) {
        // The stand-in engines copy sources no decoder reads back: these tests are about the
        // commit and the deletion checks; verification has its own test, which turns it on.
        LibraryOptions library;
        library.verify = VerifyWhen::Never;
        scheduler.SetLibraryOptions(library);
        scheduler.SetCallbacks({
            [this](int32_t row, FileState state, const std::string& detail) {
                rows[row] = std::string(FileStateText(state));
                if (state == FileState::Failed) reasons[row] = detail;
                if (state == FileState::Done) outputs[row] = detail;
            },
            [this](const std::string& text) { statuses.push_back(text); },
            [this] {
                std::lock_guard lock(mutex);
                woken = true;
                wake.notify_one();
            },
            [this](int32_t row, const std::string& text) { warnings[row] = text; },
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
    std::map<int32_t, std::string> outputs;  // committed paths
    std::map<int32_t, std::string> warnings;
    std::vector<std::string> statuses;
    std::mutex mutex;
    std::condition_variable wake;
    bool woken = false;
    int timeouts = 0;
};

class ConversionSchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_failingEngine = g_slowEngine = g_swapOutputFor = g_flipEngine = "";
        g_gateOpen = true;
        settings_.filesAtOnce = 1;  // the one-file-at-a-time behaviour, step by step
    }
    // A small WAV whose samples all hold fill, so every source is told apart by its bytes.
    std::string Make(const std::string& name, uint8_t fill = 3) {
        const std::string path = dir_ / name;
        auto bytes = test::MakeWav(2, 8000, 16, std::vector<uint8_t>(4000, fill));
        // A source named like another kind holds bytes no kind claims: its name picks the
        // stand-in decoder.
        if (!name.ends_with(".wav")) bytes[0] = 'X';
        test::WriteBytes(path, bytes);
        return path;
    }
    bool Exists(const std::string& name) { return PathExists(dir_ / name); }
    // Temporary files of ours left anywhere under the scratch folder.
    int Leftovers() const {
        int count = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Path())) {
            if (e.path().filename().string().starts_with("Temp-VLK-File")) ++count;
        }
        return count;
    }

    test::ScratchDir dir_;
    ConverterSettings settings_ = DefaultSettings();
};

TEST_F(ConversionSchedulerTest, FailedStepDropsTheRestOfItsFileAndTheRunGoesOn) {
    Driver d(&settings_);
    const std::vector<std::string> files{Make("a.wav"), Make("fail.ogg"), Make("b.mp3"),
                                         Make("c.vqf"), Make("d.ape")};
    d.scheduler.PlanTasks(TargetByEngine("ENCMP3LAME")->code, files);
    // a.wav is already 16-bit stereo: LAME reads it as it is.
    ASSERT_EQ(d.scheduler.Queue().size(), 1u + 2u + 2u + 2u);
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
    EXPECT_EQ(Leftovers(), 0);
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
    ASSERT_EQ(d.scheduler.Queue().size(), 1u);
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
    EXPECT_EQ(Leftovers(), 0);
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
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(ConversionSchedulerTest, DeletesOnlySourcesOfFilesThatConverted) {
    settings_.general.afterConversion = AfterConversion::DeleteSource;
    Driver d(&settings_);
    d.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code,
                          {Make("ok.mp3"), Make("fail.mp3"), Make("slow.wav"), Make("x.vqf")});
    while (d.scheduler.CurrentFile() != 2) d.TickAndWait();  // file 2's slow PCM step runs
    ASSERT_EQ(d.scheduler.CurrentFile(), 2);
    d.scheduler.Skip();
    EXPECT_TRUE(d.scheduler.Finished());
    EXPECT_FALSE(Exists("ok.mp3"));
    EXPECT_TRUE(Exists("ok.ogg"));
    EXPECT_TRUE(Exists("fail.mp3"));
    EXPECT_TRUE(Exists("slow.wav"));
    EXPECT_TRUE(Exists("x.vqf"));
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

TEST_F(ConversionSchedulerTest, TwoRunsIntoOneFolderKeepTheirAudioApart) {
    // Both runs are interleaved step by step, as two processes converting at once would be.
    settings_.general.afterConversion = AfterConversion::DeleteSource;
    Driver a(&settings_), b(&settings_);
    const auto sourceA = Make("a.mp3", 1), sourceB = Make("b.mp3", 2);
    const auto wantA = test::ReadBytes(sourceA), wantB = test::ReadBytes(sourceB);
    a.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code, {sourceA});
    b.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code, {sourceB});
    for (int i = 0; i < 100 && !(a.scheduler.Finished() && b.scheduler.Finished()); ++i) {
        if (!a.scheduler.Finished()) a.TickAndWait();
        if (!b.scheduler.Finished()) b.TickAndWait();
    }
    EXPECT_EQ(a.rows[0], "完成");
    EXPECT_EQ(b.rows[0], "完成");
    EXPECT_EQ(test::ReadBytes(dir_ / "a.ogg"), wantA);
    EXPECT_EQ(test::ReadBytes(dir_ / "b.ogg"), wantB);
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(ConversionSchedulerTest, TemporaryFilesNeverGoThroughLinksOrOverUserFiles) {
    test::WriteBytes(dir_ / "victim.txt", {'k', 'e', 'e', 'p'});
    std::filesystem::create_symlink(dir_ / "victim.txt", dir_ / "Temp-VLK-File");
    test::WriteBytes(dir_ / "Temp-VLK-File-mine", {'m', 'i', 'n', 'e'});
    Driver d(&settings_);
    d.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code, {Make("a.mp3")});
    d.RunToEnd();
    EXPECT_EQ(d.rows[0], "完成");
    EXPECT_EQ(test::ReadBytes(dir_ / "victim.txt"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "Temp-VLK-File"));
    EXPECT_EQ(test::ReadBytes(dir_ / "Temp-VLK-File-mine"),
              (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
}

// Under "overwrite", every case where the output's name is already taken by a listed source,
// spelled any way, or by another output of the run.
TEST_F(ConversionSchedulerTest, OverwriteNeverDestroysAudioThatIsStillNeeded) {
    settings_.general.existingFilePolicy = ExistingFilePolicy::Overwrite;
    settings_.general.afterConversion = AfterConversion::DeleteSource;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, uint8_t>> sources;  // created with these fills
        std::vector<std::string> listed;                       // as the list spells them
        std::string target;
        std::string failingEngine, slowEngine;  // the last step fails, or is skipped
        // What the folder holds afterwards: name and the fill of the audio it carries.
        std::map<std::string, uint8_t> after;
    };
    const Case cases[] = {
        {"own source spelled another way",
         {{"x.wav", 5}},
         {"sub/../x.wav"},
         "ENCWAVPCM",
         "",
         "",
         {{"x.wav", 5}}},
        {"last step fails",
         {{"x.ogg", 5}},
         {"x.ogg"},
         "ENCOGGVORBIS",
         "ENCOGGVORBIS",
         "",
         {{"x.ogg", 5}}},
        {"last step cancelled",
         {{"x.ogg", 5}},
         {"x.ogg"},
         "ENCOGGVORBIS",
         "",
         "ENCOGGVORBIS",
         {{"x.ogg", 5}}},
        {"two sources, one base name",
         {{"a/x.mp3", 1}, {"b/x.mp3", 2}},
         {"a/x.mp3", "b/x.mp3"},
         "ENCOGGVORBIS",
         "",
         "",
         {{"out/x.ogg", 1}, {"out/x(1).ogg", 2}}},
        {"a queued source is another file's output",
         {{"c/x.mp3", 1}, {"c/x.wav", 2}},
         {"c/x.mp3", "c/x.wav"},
         "ENCWAVPCM",
         "",
         "",
         {{"c/x(1).wav", 1}, {"c/x.wav", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScratchDir dir;
        std::filesystem::create_directories(dir.Path() / "sub");
        for (const char* sub : {"a", "b", "c", "out"})
            std::filesystem::create_directory(dir.Path() / sub);
        for (const auto& [name, fill] : c.sources) {
            test::WriteBytes(dir / name,
                             test::MakeWav(2, 8000, 16, std::vector<uint8_t>(4000, fill)));
        }
        ConverterSettings settings = settings_;
        if (c.after.begin()->first.starts_with("out/")) {
            settings.general.outputLocation = OutputLocation::OutputFolder;
            SetOutputFolder(settings.general, dir / "out");
        }
        g_failingEngine = c.failingEngine;
        g_slowEngine = c.slowEngine;
        Driver d(&settings);
        std::vector<std::string> files;
        for (const auto& name : c.listed) files.push_back(dir / name);
        d.scheduler.PlanTasks(TargetByEngine(c.target)->code, files);
        if (!c.slowEngine.empty()) {
            while (!d.scheduler.Finished() && d.scheduler.CurrentTask().engineId != c.slowEngine) {
                d.TickAndWait();
            }
            d.scheduler.Tick();  // starts the slow step
            d.scheduler.Skip();
        }
        d.RunToEnd();
        std::map<std::string, uint8_t> after;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path())) {
            if (!e.is_regular_file()) continue;
            const auto bytes = test::ReadBytes(e.path());
            ASSERT_EQ(bytes.size(), 44u + 4000u) << e.path();
            after[std::filesystem::relative(e.path(), dir.Path()).string()] = bytes.back();
        }
        EXPECT_EQ(after, c.after);
    }
}

TEST_F(ConversionSchedulerTest, ExistingNamesAreDecidedWhenTheOutputIsCommitted) {
    struct Case {
        ExistingFilePolicy policy;
        const char* state;
        const char* output;  // where the converted audio ends up, if anywhere
    };
    for (const Case& c : {Case{ExistingFilePolicy::Rename, "完成", "x(1).ogg"},
                          Case{ExistingFilePolicy::Skip, "发生错误     ", nullptr},
                          Case{ExistingFilePolicy::Overwrite, "完成", "x.ogg"}}) {
        test::ScratchDir dir;
        settings_.general.existingFilePolicy = c.policy;
        test::WriteBytes(dir / "x.mp3", test::MakeWav(2, 8000, 16, std::vector<uint8_t>(4000, 7)));
        Driver d(&settings_);
        d.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code, {dir / "x.mp3"});
        ASSERT_FALSE(d.scheduler.QueueEmpty());
        // Another program writes the name after the run was planned.
        test::WriteBytes(dir / "x.ogg", {'o', 't', 'h', 'e', 'r'});
        d.RunToEnd();
        EXPECT_EQ(d.rows[0], c.state);
        if (c.output) {
            EXPECT_EQ(test::ReadBytes(dir / c.output), test::ReadBytes(dir / "x.mp3"));
        } else {
            EXPECT_EQ(d.reasons[0], "output exists");
        }
        if (c.policy != ExistingFilePolicy::Overwrite) {
            EXPECT_EQ(test::ReadBytes(dir / "x.ogg"),
                      (std::vector<uint8_t>{'o', 't', 'h', 'e', 'r'}));
        }
    }
}

TEST_F(ConversionSchedulerTest, FailsRowsWhenTheSourceChangesOrTheOutputFolderIsUnusable) {
    settings_.general.afterConversion = AfterConversion::DeleteSource;
    {
        Driver d(&settings_);
        d.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code, {Make("grow.mp3")});
        d.RunToEnd();
        EXPECT_EQ(d.reasons[0], "source changed");
        EXPECT_TRUE(Exists("grow.mp3"));
        EXPECT_FALSE(Exists("grow.ogg"));
    }
    test::WriteBytes(dir_ / "a-file", {});
    for (const std::string folder : {dir_ / "missing", dir_ / "a-file"}) {
        settings_.general.outputLocation = OutputLocation::OutputFolder;
        SetOutputFolder(settings_.general, folder);
        Driver d(&settings_);
        d.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code, {Make("a.mp3")});
        d.RunToEnd();
        EXPECT_EQ(d.rows[0], "发生错误     ") << folder;
        EXPECT_EQ(d.reasons[0].substr(0, 22), "output folder unusable") << folder;
        EXPECT_TRUE(Exists("a.mp3"));
        EXPECT_FALSE(Exists("a.ogg"));
    }
    EXPECT_EQ(Leftovers(), 0);
}

// The worker of a file's last step writes the tags before it wakes the owner, so the owner (the
// interface thread) never waits on tag files; tags that cannot be written only warn.
TEST_F(ConversionSchedulerTest, TheLastWorkerTagsTheOutputBeforeItIsCommitted) {
    struct Case {
        const char* name;
        std::string_view engine;  // the target's encoder
        uint8_t tagOptions;
        std::string title;  // in the output; empty: none
        std::string warning;
    };
    const Case cases[] = {
        {"tagged", engine_ids::kEncWavPcm, 0, "标题 🎵", ""},
        {"switched off", engine_ids::kEncWavPcm, kTagOptionNoTags, "", ""},
        // The stand-in copies the WAV source, which is no Ogg file to tag.
        {"not taggable", engine_ids::kEncOggVorbis, 0, "", "the tags could not be written"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Make("tagged-" + std::to_string(++n) + ".wav");
        tags::TagRecord record;
        record.title = "标题 🎵";
        record.artist = "Artist";
        ASSERT_EQ(tags::WriteTags(source, tags::TagFormat::Wav, record), "");
        settings_.tagOptions = c.tagOptions;
        Driver d(&settings_);
        d.scheduler.PlanTasks(TargetByEngine(c.engine)->code, {source});
        ASSERT_FALSE(d.scheduler.QueueEmpty());
        d.TickAndWait();
        ASSERT_EQ(d.timeouts, 0);
        // Woken, not yet ticked: the output is still the step's temporary file, tagged already.
        ASSERT_TRUE(d.rows.empty());
        const std::string temporary = d.scheduler.CurrentTask().destination;
        tags::TagRecord early;
        if (c.engine == engine_ids::kEncWavPcm) {
            EXPECT_EQ(tags::ReadTags(temporary, tags::TagFormat::Wav, early), "");
            EXPECT_EQ(early.title, c.title);
        }
        d.RunToEnd();
        EXPECT_EQ(d.rows[0], "完成");
        EXPECT_EQ(d.warnings.count(0) ? d.warnings[0] : "", c.warning);
        if (c.engine == engine_ids::kEncWavPcm) {
            tags::TagRecord committed;
            EXPECT_EQ(tags::ReadTags(d.outputs[0], tags::TagFormat::Wav, committed), "");
            EXPECT_EQ(committed.title, c.title);
            EXPECT_EQ(committed.artist, c.title.empty() ? "" : "Artist");
        }
    }
    EXPECT_EQ(Leftovers(), 0);
}

// With "delete sources", what happened between a file's commit and the end of the run decides
// whether its source goes.
TEST_F(ConversionSchedulerTest, DeletesASourceOnlyWhenItAndItsOutputAreAsConverted) {
    settings_.general.afterConversion = AfterConversion::DeleteSource;
    using Event = std::function<void(const std::string& source, const std::string& output)>;
    struct Case {
        const char* name;
        Event meanwhile;
        const char* warning;  // null: the source is deleted
    };
    const Case cases[] = {
        {"still intact", [](const std::string&, const std::string&) {}, nullptr},
        {"edited in place",
         [](const std::string& source, const std::string&) {
             test::AppendBytes(source, std::vector<uint8_t>(8000, 1));
         },
         source_kept::kChanged},
        {"edited in place, size and modification time as before",
         [](const std::string& source, const std::string&) {
             struct stat st {};
             ASSERT_EQ(::stat(source.c_str(), &st), 0);
             std::this_thread::sleep_for(20ms);
             auto bytes = test::ReadBytes(source);
             bytes.back() ^= 0xff;
             test::WriteBytes(source, bytes);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
         },
         source_kept::kChanged},
        {"replaced by another file",
         [](const std::string& source, const std::string&) {
             test::WriteBytes(source + ".new", test::ReadBytes(source));
             std::filesystem::rename(source + ".new", source);
         },
         source_kept::kChanged},
        {"output replaced by another run",
         [](const std::string&, const std::string& output) {
             test::WriteBytes(output + ".other", test::ReadBytes(output));
             std::filesystem::rename(output + ".other", output);
         },
         source_kept::kOutputReplaced},
        {"output removed",
         [](const std::string&, const std::string& output) { std::filesystem::remove(output); },
         source_kept::kOutputReplaced},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(++n);
        const std::string source = Make("a" + tag + ".mp3"), later = Make("gate" + tag + ".mp3");
        g_gateOpen = false;
        Driver d(&settings_);
        d.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code, {source, later});
        // The first file is committed while the second waits at the gate.
        for (int i = 0; i < 5000 && d.rows.count(0) == 0; ++i) {
            d.scheduler.Tick();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(d.rows[0], "完成");
        c.meanwhile(source, d.outputs[0]);
        g_gateOpen = true;
        d.RunToEnd();
        EXPECT_EQ(d.rows[0], "完成");
        EXPECT_EQ(d.rows[1], "完成");
        EXPECT_EQ(PathExists(source), c.warning != nullptr);
        EXPECT_EQ(d.warnings.count(0) ? d.warnings[0] : "", c.warning ? c.warning : "");
        EXPECT_FALSE(PathExists(later));
    }
}

// Someone who can write to the output folder puts a link (or a file of their own) in place of a
// step's temporary file while it is written: nothing is written through the link, and neither
// the link nor their file becomes the output.
TEST_F(ConversionSchedulerTest, AnOutputWhoseTemporaryNameWasSwappedIsNeverCommitted) {
    const std::vector<uint8_t> victim = {'k', 'e', 'e', 'p'};
    test::WriteBytes(dir_ / "victim", victim);
    for (const std::string& swap : {dir_ / "victim", std::string("file")}) {
        SCOPED_TRACE(swap);
        g_swapOutputFor = swap;
        Driver d(&settings_);
        d.scheduler.PlanTasks(TargetByEngine("ENCOGGVORBIS")->code, {Make("a.mp3")});
        d.RunToEnd();
        EXPECT_EQ(d.reasons[0], "write failed: the temporary file was replaced by another");
        EXPECT_FALSE(PathExists(dir_ / "a.ogg"));
        EXPECT_EQ(test::ReadBytes(dir_ / "victim"), victim);
    }
}

}  // namespace
}  // namespace vlk

namespace vlk {
namespace {

TEST_F(ConversionSchedulerTest, AVerifiedRunNeverKeepsADamagedOutputOrDeletesItsSource) {
    struct Case {
        const char* what;
        VerifyWhen verify;
        bool flip;
        bool deleteSources;
        bool done;
    };
    const Case cases[] = {
        {"damaged, verifying", VerifyWhen::Always, true, false, false},
        {"damaged, verified because sources go", VerifyWhen::WhenDeleting, true, true, false},
        {"sound, verified because sources go", VerifyWhen::WhenDeleting, false, true, true},
        {"damaged, not verified", VerifyWhen::Never, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir dir;
        settings_.general.outputLocation = OutputLocation::OutputFolder;
        SetOutputFolder(settings_.general, dir / "");
        settings_.general.afterConversion =
            c.deleteSources ? AfterConversion::DeleteSource : AfterConversion::KeepSource;
        g_flipEngine = c.flip ? std::string(engine_ids::kEncWavPcm) : "";
        const std::string source = Make("v.wav", 7);
        Driver d(&settings_);
        LibraryOptions library;
        library.verify = c.verify;
        d.scheduler.SetLibraryOptions(library);
        d.scheduler.PlanTasks(TargetByEngine("ENCWAVPCM")->code, {source});
        d.RunToEnd();
        EXPECT_EQ(d.scheduler.VerifiesOutputs(), c.verify != VerifyWhen::Never);
        if (c.done) {
            EXPECT_EQ(d.rows[0], FileStateText(FileState::Done));
            EXPECT_EQ(PathExists(source), !c.deleteSources);
        } else {
            EXPECT_EQ(d.rows[0], FileStateText(FileState::Failed));
            EXPECT_NE(d.reasons[0].find("verification failed: the output differs from its "
                                        "audio at frame 999"),
                      std::string::npos)
                << d.reasons[0];
            EXPECT_TRUE(PathExists(source));
            EXPECT_FALSE(PathExists(dir / "v.wav"));
        }
        for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
            EXPECT_FALSE(e.path().filename().string().starts_with("Temp-VLK-File")) << e.path();
        }
    }
}

}  // namespace
}  // namespace vlk
