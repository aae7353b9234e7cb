// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary files held from creation to commit: a name swapped for a link or another file is
// never written through, reopened or committed.
#include "base/OutputFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "engines/Engines.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

namespace fs = std::filesystem;

const std::vector<uint8_t> kVictim = {'k', 'e', 'e', 'p'};
const std::vector<uint8_t> kAudio = {'a', 'u', 'd', 'i', 'o'};

// What someone sharing the output folder may put in place of a temporary file's name.
enum class Swap { None, LinkToVictim, OtherFile, Removed };

class HeldTemporary : public ::testing::TestWithParam<Swap> {
  protected:
    void SetUp() override {
        test::WriteBytes(dir_ / "victim", kVictim);
        temporary_ = CreateTemporaryFile(dir_.Path().string());
        ASSERT_FALSE(temporary_.path.empty());
        ASSERT_TRUE(temporary_.file);
        fs::rename(temporary_.path, dir_ / "moved-away");
        switch (GetParam()) {
            case Swap::None:
                fs::rename(dir_ / "moved-away", temporary_.path);
                break;
            case Swap::LinkToVictim:
                fs::create_symlink(dir_ / "victim", temporary_.path);
                break;
            case Swap::OtherFile:
                test::WriteBytes(temporary_.path, kVictim);
                break;
            case Swap::Removed:
                break;
        }
    }
    bool Swapped() const { return GetParam() != Swap::None; }

    test::ScratchDir dir_;
    TemporaryFile temporary_;
};

TEST_P(HeldTemporary, WritesReopensAndCommitsOnlyTheFileCreated) {
    // Code handed the held name (an engine, a plug-in, a tag writer) reaches the created file.
    {
        File out = File::Create(HeldPath(temporary_.file));
        ASSERT_TRUE(out);
        ASSERT_TRUE(out.Write(kAudio.data(), kAudio.size()));
    }
    EXPECT_EQ(test::ReadBytes(dir_ / "victim"), kVictim);

    // Reopening by name, as for a library that must open the file itself.
    errno = 0;
    File again = OpenCreatedFile(temporary_.path, temporary_.id, O_RDWR | O_TRUNC);
    EXPECT_EQ(bool(again), !Swapped());
    const int why[] = {0, ELOOP, ESTALE, ENOENT};
    if (Swapped()) EXPECT_EQ(errno, why[int(GetParam())]);
    if (again) ASSERT_TRUE(again.Write(kAudio.data(), kAudio.size()));
    EXPECT_EQ(test::ReadBytes(dir_ / "victim"), kVictim);
    if (GetParam() == Swap::OtherFile) EXPECT_EQ(test::ReadBytes(temporary_.path), kVictim);

    for (bool replace : {false, true}) {
        const std::string final = dir_ / (replace ? "replaced.ogg" : "new.ogg");
        if (replace) test::WriteBytes(final, {'o', 'l', 'd'});
        const int error = CommitCreatedFile(temporary_.path, temporary_.id, final, replace);
        if (Swapped()) {
            EXPECT_EQ(error, ESTALE);
            EXPECT_EQ(fs::exists(final), replace);
            if (replace) EXPECT_EQ(test::ReadBytes(final), (std::vector<uint8_t>{'o', 'l', 'd'}));
            continue;
        }
        ASSERT_EQ(error, 0);
        EXPECT_EQ(test::ReadBytes(final), kAudio);
        ASSERT_TRUE(fs::exists(final));
        fs::rename(final, temporary_.path);  // for the second round
    }
    EXPECT_EQ(test::ReadBytes(dir_ / "victim"), kVictim);
}

INSTANTIATE_TEST_SUITE_P(Swaps, HeldTemporary,
                         ::testing::Values(Swap::None, Swap::LinkToVictim, Swap::OtherFile,
                                           Swap::Removed));

TEST(FileStamp, SeesAnEditThatPutTheModificationTimeBack) {
    test::ScratchDir dir;
    const std::string path = dir / "a.wav";
    test::WriteBytes(path, kAudio);
    const auto before = StampOf(path);
    ASSERT_TRUE(before);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Same inode, same size, the old modification time put back: only the change time moves.
    ::usleep(20000);
    test::WriteBytes(path, {'A', 'U', 'D', 'I', 'O'});
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto after = StampOf(path);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->id, before->id);
    EXPECT_EQ(after->size, before->size);
    EXPECT_EQ(after->modifiedNs, before->modifiedNs);
    EXPECT_NE(*after, *before);
}

// Out of descriptors says nothing about the file: it is no "source unreadable".
TEST(OpenRead, RunningOutOfDescriptorsIsAResourceFailure) {
    test::ScratchDir dir;
    const std::string path = dir / "a.wav";
    test::WriteBytes(path, kAudio);
    // A low limit for the while, so that using up every descriptor takes few.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit low = limit;
    low.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<File> spent;
    for (;;) {
        File file = File::Duplicate(0);
        if (!file) break;
        spent.push_back(std::move(file));
    }
    ASSERT_EQ(errno, EMFILE);
    File::OpenError why{};
    EXPECT_FALSE(File::OpenRead(path, &why));
    const StepOutcome outcome = SourceOpenFailure(why);
    spent.clear();
    ::setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(why, File::OpenError::Resources);
    EXPECT_EQ(outcome.reason, FailReason::OutOfResources);
    EXPECT_TRUE(File::OpenRead(path, &why));
    EXPECT_EQ(why, File::OpenError::None);
}

}  // namespace
}  // namespace vlk
