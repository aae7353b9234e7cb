// SPDX-License-Identifier: GPL-3.0-or-later
// Sources that are not regular files: every engine refuses a FIFO (which would block in open)
// and a device (which never ends) at once, with the reason a user can act on.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engines/CodecTestSupport.h"
#include "engines/Engines.h"
#include "settings/ConverterSettings.h"

namespace vlk {
namespace {

using namespace std::chrono_literals;
using test::ScratchDir;

TEST(OddSource, EveryEngineRefusesFifosAndDevicesWithinASecond) {
    ScratchDir dir;
    const std::string fifo = dir / "fifo.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ConverterSettings d = DefaultSettings();
    struct Case {
        std::string_view engine;
        EngineSettings settings;
    };
    const Case cases[] = {
        {engine_ids::kEncWavPcm, d.wavPcm},
        {engine_ids::kEncMp3Blade, d.mp3Blade},
        {engine_ids::kEncMp3Lame, d.mp3Lame},
        {engine_ids::kEncMp3GoGo, d.mp3GoGo},
        {engine_ids::kEncOggVorbis, d.oggVorbis},
        {engine_ids::kEncApeMonkey, d.apeMonkey},
        {engine_ids::kDecMp3, {}},
        {engine_ids::kDecOggVorbis, {}},
        {engine_ids::kDecApeMonkey, {}},
        {engine_ids::kDecFfmpeg, {}},
    };
    for (const std::string& source : {fifo, std::string("/dev/zero")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.engine) + " on " + source);
            ConversionTask task;
            test::Prepare(task, source, dir / "out", c.settings);
            std::atomic<bool> ended{false};
            std::thread worker([&] {
                FindEngineRoutine(c.engine)(&task);
                ended = true;
            });
            const auto deadline = std::chrono::steady_clock::now() + 1s;
            while (!ended && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            const bool inTime = ended;
            if (!inTime) {
                // Let a blocked open go (it gets a writer) and a busy loop stop, then report.
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                task.cancel.store(1);
                worker.join();
                if (writer >= 0) ::close(writer);
            } else {
                worker.join();
            }
            EXPECT_TRUE(inTime);
            EXPECT_EQ(task.Status(), StepStatus::Failed);
            EXPECT_EQ(task.outcome.reason, FailReason::SourceUnreadable);
            // The MP3 decoder gives the reason only; the scheduler adds the words for it.
            if (c.engine != engine_ids::kDecMp3)
                EXPECT_EQ(task.outcome.detail, "not a regular file");
            EXPECT_FALSE(std::filesystem::exists(dir / "out"));
            std::filesystem::remove(dir / "out");
        }
    }
}

}  // namespace
}  // namespace vlk
