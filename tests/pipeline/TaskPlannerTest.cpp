// SPDX-License-Identifier: GPL-3.0-or-later
// Planning: chains by source and target, output names under each policy, list positions.
#include "pipeline/TaskPlanner.h"

#include "ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/TestSupport.h"

namespace vlk {
namespace {

// A flat copy of the fields of one queued task, so a planned chain can be compared field by field
// with an expected one; lastStep defaults to false so expected intermediate steps need not spell
// it out.
struct Step {
    std::string engineId;
    int32_t base, span;
    std::string source, destination;
    EngineSettings settings;
    bool lastStep = false;
};

// Keeps the tasks of one list position in queue order; a position with no tasks (skipped or
// unconvertible) yields an empty vector, which the tests use as the sign that nothing was planned.
std::vector<Step> Steps(const TaskPlan& plan, int32_t fileIndex) {
    std::vector<Step> steps;
    for (const auto& t : plan.queue) {
        if (t.fileIndex == fileIndex) {
            steps.push_back(
                {t.engineId, t.base, t.span, t.source, t.destination, t.settings, t.lastStep});
        }
    }
    return steps;
}

class TaskPlannerTest : public ::testing::Test {
  protected:
    // Joins a name onto the scratch directory, giving the absolute paths the planner takes as
    // sources and the tests expect as destinations.
    std::string P(const std::string& name) const { return dir_ / name; }
    // An empty file is enough where planning goes by the extension alone.
    void Touch(const std::string& name) const { test::WriteBytes(P(name), {}); }

    test::ScratchDir dir_;
    // Each test starts from the default settings and may change them before it plans.
    ConverterSettings settings_ = DefaultSettings();
};

TEST_F(TaskPlannerTest, ChainsByExtension) {
    // Intermediate steps write this file and the final step reads it; every two-step chain in the
    // cases below expects this name.
    const std::string temp = P("Temp-VLK-File");
    const auto& s = settings_;
    // Settings expected on every intermediate step that feeds an encoder other than the APE one,
    // which carries s.apeMonkey.pcm instead; s.wavPcm appears only where the PCM step is the final
    // one.
    const WavPcmSettings stereo16{2, 2};
    struct Case {
        std::string file;
        std::string_view engine;
        std::vector<Step> steps;
    };
    // Within each chain the base and span values add up to 100: a PCM step before an encoder gets
    // 0+10 and the encoder 10+90, a decoder gets 0+40 and the encoder 40+60, and a single step
    // takes the whole 0+100.
    const Case cases[] = {
        {"a.wav",
         "ENCMP3LAME",
         {{"ENCWAVPCM", 0, 10, P("a.wav"), temp, stereo16},
          {"ENCMP3LAME", 10, 90, temp, P("a.mp3"), s.mp3Lame, true}}},
        {"a.wav",
         "ENCAPEMONKEY",
         {{"ENCWAVPCM", 0, 10, P("a.wav"), temp, s.apeMonkey.pcm},
          {"ENCAPEMONKEY", 10, 90, temp, P("a.ape"), s.apeMonkey, true}}},
        {"b.ogg", "ENCWAVPCM", {{"DECOGGVORBIS", 0, 100, P("b.ogg"), P("b.wav"), s.wavPcm, true}}},
        {"c.MP3",
         "ENCOGGVORBIS",
         {{"DECMP3", 0, 40, P("c.MP3"), temp, stereo16},
          {"ENCOGGVORBIS", 40, 60, temp, P("c.ogg"), s.oggVorbis, true}}},
        // Outputs are named when they are committed: the plan holds the name each one wants,
        // even where that is the source itself.
        {"d.ape",
         "ENCAPEMONKEY",
         {{"DECAPEMONKEY", 0, 40, P("d.ape"), temp, s.apeMonkey.pcm},
          {"ENCAPEMONKEY", 40, 60, temp, P("d.ape"), s.apeMonkey, true}}},
        {"e.mp3",
         "ENCMP3BLADE",
         {{"DECMP3", 0, 40, P("e.mp3"), temp, stereo16},
          {"ENCMP3BLADE", 40, 60, temp, P("e.mp3"), s.mp3Blade, true}}},
        {"f.wav", "ENCWAVPCM", {{"ENCWAVPCM", 0, 100, P("f.wav"), P("f.wav"), s.wavPcm, true}}},
        // Layer II and .oga sources decode like .mp3 and .ogg.
        {"g.mp2", "ENCWAVPCM", {{"DECMP3", 0, 100, P("g.mp2"), P("g.wav"), s.wavPcm, true}}},
        {"i.oga", "ENCWAVPCM", {{"DECOGGVORBIS", 0, 100, P("i.oga"), P("i.wav"), s.wavPcm, true}}},
        // The formats FFmpeg reads, and WAVs the PCM step does not take (IMA ADPCM, ten
        // channels), decode through it; an empty or foreign .wav still goes to the PCM step,
        // which names the fault.
        {"j.flac",
         "ENCMP3LAME",
         {{"DECFFMPEG", 0, 40, P("j.flac"), temp, stereo16},
          {"ENCMP3LAME", 40, 60, temp, P("j.mp3"), s.mp3Lame, true}}},
        {"k.wav", "ENCWAVPCM", {{"DECFFMPEG", 0, 100, P("k.wav"), P("k.wav"), s.wavPcm, true}}},
        {"l.wav",
         "ENCOGGVORBIS",
         {{"DECFFMPEG", 0, 40, P("l.wav"), temp, stereo16},
          {"ENCOGGVORBIS", 40, 60, temp, P("l.ogg"), s.oggVorbis, true}}},
        {"h.vqf", "ENCMP3GOGO", {}},
        {"readme", "ENCWAVPCM", {}},
        {"my.dir/readme", "ENCWAVPCM", {}},
    };
    // The dot in this folder's name must not be taken as an extension of the readme inside it;
    // that readme is never written, and it still plans no steps.
    std::filesystem::create_directory(dir_.Path() / "my.dir");
    // Only sources whose chain goes by extension are empty files; h.vqf and both readme paths are
    // never created.
    for (const char* f :
         {"a.wav", "b.ogg", "c.MP3", "d.ape", "e.mp3", "f.wav", "g.mp2", "i.oga", "j.flac"})
        Touch(f);
    // The format tag in the header is overwritten with the IMA ADPCM code, so the PCM step would
    // refuse this file and the plan routes it through FFmpeg instead.
    auto adpcm = test::MakeWav(2, 44100, 4, std::vector<uint8_t>(2048));
    StoreLe16(&adpcm[20], 0x11);
    test::WriteBytes(P("k.wav"), adpcm);
    // Ten channels at 16 bits is a layout the PCM step does not take, so this WAV also decodes
    // through FFmpeg, here into the temporary file ahead of Vorbis.
    test::WriteBytes(P("l.wav"), test::MakeWav(10, 44100, 16, std::vector<uint8_t>(2000)));
    for (const Case& c : cases) {
        // Every case plans a one-file list, so position 0 holds all its steps and totalFiles is 1
        // even when nothing is queued.
        const TaskPlan plan = PlanTasks(*TargetByEngine(c.engine), {P(c.file)}, settings_);
        EXPECT_EQ(plan.totalFiles, 1) << c.file;
        const auto steps = Steps(plan, 0);
        // ASSERT rather than EXPECT, so the field loop below never indexes past the shorter of the
        // two vectors.
        ASSERT_EQ(steps.size(), c.steps.size()) << c.file;
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& got = steps[i];
            const Step& want = c.steps[i];
            EXPECT_EQ(got.engineId, want.engineId) << c.file << " step " << i;
            EXPECT_EQ(got.base, want.base) << c.file << " step " << i;
            EXPECT_EQ(got.span, want.span) << c.file << " step " << i;
            EXPECT_EQ(got.source, want.source) << c.file << " step " << i;
            EXPECT_EQ(got.destination, want.destination) << c.file << " step " << i;
            EXPECT_EQ(got.settings, want.settings) << c.file << " step " << i;
            EXPECT_EQ(got.lastStep, want.lastStep) << c.file << " step " << i;
        }
    }
}

// A WAV already in the encoder's layout is read by the encoder itself; any other goes through the
// PCM step first.
TEST_F(TaskPlannerTest, WavInTheEncodersLayoutSkipsThePcmStep) {
    const std::string temp = P("Temp-VLK-File");
    // The three WAVs differ from LAME's default layout only in channel count or bit depth; only
    // s16.wav matches it, so only that file goes straight to the encoder.
    test::WriteBytes(P("s16.wav"), test::MakeWav(2, 44100, 16, std::vector<uint8_t>(400, 1)));
    test::WriteBytes(P("m16.wav"), test::MakeWav(1, 44100, 16, std::vector<uint8_t>(400, 1)));
    test::WriteBytes(P("s8.wav"), test::MakeWav(2, 44100, 8, std::vector<uint8_t>(400, 1)));
    const Target& lame = *TargetByEngine("ENCMP3LAME");  // stereo 16-bit by default
    struct Case {
        const char* file;
        size_t steps;
        const char* output;
    };
    for (const Case c : {Case{"s16.wav", 1, "s16.mp3"}, Case{"m16.wav", 2, "m16.mp3"},
                         Case{"s8.wav", 2, "s8.mp3"}}) {
        const auto steps = Steps(PlanTasks(lame, {P(c.file)}, settings_), 0);
        ASSERT_EQ(steps.size(), c.steps) << c.file;
        EXPECT_EQ(steps.front().source, P(c.file));
        // With two steps the first must be the PCM step, which reads the source into the encoder's
        // layout.
        EXPECT_EQ(steps.front().engineId, c.steps == 1 ? "ENCMP3LAME" : "ENCWAVPCM");
        // Either way the final destination is the source name with the .mp3 extension.
        EXPECT_EQ(steps.back().destination, P(c.output));
    }
}

TEST_F(TaskPlannerTest, WorkedExampleKeepsListPositions) {
    // Under the default settings the x.mp3 already beside x.wav does not change the name planned
    // for it.
    Touch("x.wav");
    Touch("y.ogg");
    Touch("x.mp3");
    const TaskPlan plan =
        PlanTasks(*TargetByEngine("ENCMP3LAME"), {P("x.wav"), P("y.ogg"), P("z.vqf")}, settings_);
    // totalFiles counts every listed file, z.vqf included, so positions 0 to 2 line up with the
    // input list.
    EXPECT_EQ(plan.totalFiles, 3);
    // Two tasks for each convertible file (PCM then LAME for x.wav, decode then LAME for y.ogg)
    // and none for z.vqf.
    ASSERT_EQ(plan.queue.size(), 4u);
    EXPECT_EQ(Steps(plan, 0).back().destination, P("x.mp3"));
    EXPECT_EQ(Steps(plan, 1).back().destination, P("y.mp3"));
    EXPECT_TRUE(Steps(plan, 2).empty());
    // Steps of one file stay together, in list order.
    std::vector<int32_t> order;
    for (const auto& t : plan.queue) order.push_back(t.fileIndex);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 0, 1, 1}));
}

TEST_F(TaskPlannerTest, ExistingFilePolicies) {
    test::ScratchDir out;
    // Outputs go to a separate folder in which s.wav already exists and t.wav does not.
    settings_.general.outputLocation = OutputLocation::OutputFolder;
    // Without a trailing separator the destinations must still come out as out / name.
    SetOutputFolder(settings_.general, out.Path().string());  // no trailing separator
    test::WriteBytes(out / "s.wav", {});
    Touch("s.wav");
    Touch("t.wav");
    struct Case {
        uint16_t policy;
        std::vector<std::string> destinations;  // per file; empty: skipped
    };
    // Under policies 1 and 2 the existing out/s.wav is still planned as the destination; under 3
    // file 0 gets no steps, and t.wav is planned under all three.
    for (const Case& c : {Case{1, {out / "s.wav", out / "t.wav"}},
                          Case{2, {out / "s.wav", out / "t.wav"}}, Case{3, {"", out / "t.wav"}}}) {
        settings_.general.existingFilePolicy = ExistingFilePolicy(c.policy);
        const TaskPlan plan =
            PlanTasks(*TargetByEngine("ENCWAVPCM"), {P("s.wav"), P("t.wav")}, settings_);
        for (int32_t i = 0; i < 2; ++i) {
            const auto steps = Steps(plan, i);
            // An empty string stands for a file that got no steps.
            EXPECT_EQ(steps.empty() ? "" : steps.back().destination, c.destinations[size_t(i)])
                << "policy " << c.policy << " file " << i;
        }
    }
}

TEST_F(TaskPlannerTest, SkipPlansOneFilePerOutputName) {
    test::ScratchDir out;
    settings_.general.outputLocation = OutputLocation::OutputFolder;
    // A trailing separator yields the same destinations as a folder given without one.
    SetOutputFolder(settings_.general, out.Path().string() + "/");
    std::filesystem::create_directory(dir_.Path() / "b");
    Touch("x.wav");
    // x.wav and b/x.ogg differ in folder and extension, yet both map to x.mp3 in the one output
    // folder.
    Touch("b/x.ogg");
    const std::vector<std::string> files{P("x.wav"), P("b/x.ogg")};

    // Under rename both are planned with the name they want; the second is numbered when it
    // is committed.
    settings_.general.existingFilePolicy = ExistingFilePolicy::Rename;
    TaskPlan plan = PlanTasks(*TargetByEngine("ENCMP3LAME"), files, settings_);
    EXPECT_EQ(Steps(plan, 0).back().destination, out / "x.mp3");
    EXPECT_EQ(Steps(plan, 1).back().destination, out / "x.mp3");

    // x.mp3 does not exist on disk, so the second file is dropped only because the first already
    // claimed that name within the same plan.
    settings_.general.existingFilePolicy = ExistingFilePolicy::Skip;
    plan = PlanTasks(*TargetByEngine("ENCMP3LAME"), files, settings_);
    // The first file keeps its full chain: the PCM step, then LAME.
    EXPECT_EQ(Steps(plan, 0).size(), 2u);
    EXPECT_TRUE(Steps(plan, 1).empty());
}

TEST_F(TaskPlannerTest, EmptyAndUnconvertibleListsQueueNothing) {
    // An empty list plans nothing and counts no files.
    EXPECT_EQ(PlanTasks(*TargetByEngine("ENCWAVPCM"), {}, settings_).totalFiles, 0);
    const TaskPlan plan =
        PlanTasks(*TargetByEngine("ENCWAVPCM"), {P("a.vqf"), P("b.txt"), P("c")}, settings_);
    EXPECT_TRUE(plan.queue.empty());
    // Missing and unknown sources queue no tasks but still count in totalFiles.
    EXPECT_EQ(plan.totalFiles, 3);
}

TEST_F(TaskPlannerTest, CopiesWhatIsAlreadyInTheTargetsFormatOrLossy) {
    // The first bytes of an Ogg file and the codec its first page names.
    const auto ogg = [](std::string_view codec) {
        // The capture pattern opens the page and the codec's signature starts at byte 28, where
        // the first packet follows a page header with a single segment entry; the padding to 64
        // bytes gives the reader a fixed-size head.
        std::vector<uint8_t> head(28, 0);
        std::memcpy(head.data(), "OggS", 4);
        head.insert(head.end(), codec.begin(), codec.end());
        head.resize(64, 0);
        return head;
    };
    test::WriteBytes(P("v.ogg"), ogg("\x01vorbis"));
    test::WriteBytes(P("o.ogg"), ogg("OpusHead"));
    test::WriteBytes(P("s16.wav"), test::MakeWav(2, 44100, 16, std::vector<uint8_t>(64, 1)));
    test::WriteBytes(P("s8.wav"), test::MakeWav(2, 44100, 8, std::vector<uint8_t>(64, 1)));
    // These sources are judged by extension alone, so empty files are enough.
    for (const char* name : {"a.mp3", "b.mp2", "c.ape", "d.opus", "e.aac", "f.m4a", "g.flac"}) {
        Touch(name);
    }
    struct Case {
        std::string_view engine;  // of the target
        bool sameFormat, lossy;
        std::string file;
        // copiedAs is the expected destination of the single copy step, always the source's own
        // path.
        std::string copiedAs;  // empty: converted
    };
    const Case cases[] = {
        {"ENCMP3LAME", true, false, "a.mp3", "a.mp3"},
        {"ENCMP3GOGO", true, false, "a.mp3", "a.mp3"},
        {"ENCMP3BLADE", true, false, "a.mp3", "a.mp3"},
        {"ENCMP3LAME", true, false, "b.mp2", ""},  // Layer II is not MP3
        {"ENCMP3LAME", false, false, "a.mp3", ""},
        {"ENCOGGVORBIS", true, false, "v.ogg", "v.ogg"},
        {"ENCOGGVORBIS", true, false, "o.ogg", ""},  // Opus in an Ogg file
        {"ENCAPEMONKEY", true, false, "c.ape", "c.ape"},
        {"ENCWAVPCM", true, false, "s16.wav", "s16.wav"},
        {"ENCWAVPCM", true, false, "s8.wav", ""},  // the target makes 16-bit files
        {"ENCOGGVORBIS", false, true, "a.mp3", "a.mp3"},
        {"ENCMP3LAME", false, true, "v.ogg", "v.ogg"},
        {"ENCMP3LAME", false, true, "o.ogg", "o.ogg"},
        {"ENCMP3LAME", false, true, "d.opus", "d.opus"},
        {"ENCMP3LAME", false, true, "e.aac", "e.aac"},
        {"ENCMP3LAME", false, true, "f.m4a", ""},    // may hold ALAC
        {"ENCMP3LAME", false, true, "g.flac", ""},   // lossless: worth encoding
        {"ENCAPEMONKEY", false, true, "a.mp3", ""},  // a lossless target takes it as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + " " + c.file);
        LibraryOptions library;
        library.copySameFormat = c.sameFormat;
        library.copyLossy = c.lossy;
        const TaskPlan plan =
            PlanTasks(*TargetByEngine(c.engine), {P(c.file)}, settings_, {}, library);
        const auto steps = Steps(plan, 0);
        ASSERT_FALSE(steps.empty());
        // Converted: the final step is a real engine and the file is not flagged as copied.
        if (c.copiedAs.empty()) {
            EXPECT_NE(steps.back().engineId, "COPYFILE");
            EXPECT_FALSE(plan.copied[0]);
        } else {
            // Copied: the whole chain is one COPYFILE step, and plan.copied flags the file by its
            // list position.
            ASSERT_EQ(steps.size(), 1u);
            EXPECT_EQ(steps[0].engineId, "COPYFILE");
            EXPECT_EQ(steps[0].destination, P(c.copiedAs));
            EXPECT_TRUE(plan.copied[0]);
        }
    }
}

}  // namespace
}  // namespace vlk
