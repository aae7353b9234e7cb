// SPDX-License-Identifier: GPL-3.0-or-later
// How a batch's time scales with the number of files at once, beyond the cores of this machine:
// the real scheduler runs a batch whose one step per file is a stand-in that sleeps (as an
// encoder would on a core of its own) and then writes its output, for N = 1 to 32.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engines/Engines.h"
#include "pipeline/ConversionScheduler.h"
#include "pipeline/Targets.h"
#include "settings/ConverterSettings.h"

namespace {

using Clock = std::chrono::steady_clock;
// The default is 100 ms. The second command-line argument replaces it before any batch runs.
int g_stepMilliseconds = 100;

// This serves as every task's engine step. It sleeps, then writes "done" to the task's
// destination, and always reports Done. The source file is never read.
void StandIn(vlk::ConversionTask* task) {
    vlk::RunEngineStep(task, [](vlk::ConversionTask& t, int32_t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(g_stepMilliseconds));
        std::ofstream(t.destination) << "done";
        return vlk::StepOutcome::Done();
    });
}

// The engine name is ignored, so every engine the planned tasks name resolves to StandIn.
vlk::EngineRoutine Lookup(std::string_view) {
    return &StandIn;
}

// The scheduler's third callback and the waiting loop in RunBatch share these three values. The
// flag keeps a wake that arrives before the wait starts from being lost.
std::mutex g_mutex;
std::condition_variable g_woken;
bool g_wake = false;

// The output folder is cleared and recreated, so each N starts with no existing outputs. The
// returned seconds count from Start to Finished, leaving planning out.
double RunBatch(const std::vector<std::string>& files, const std::string& out, int n) {
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    vlk::ConverterSettings settings = vlk::DefaultSettings();
    settings.general.outputLocation = vlk::OutputLocation::OutputFolder;
    vlk::SetOutputFolder(settings.general, out + "/");
    vlk::ConversionScheduler scheduler(&settings, &Lookup);
    scheduler.SetCallbacks({[](int32_t, vlk::FileState, const std::string&) {},
                            [](const std::string&) {},
                            [] {
                                std::lock_guard lock(g_mutex);
                                g_wake = true;
                                g_woken.notify_one();
                            },
                            [](int32_t, const std::string&) {}});
    scheduler.PlanTasks(vlk::TargetByEngine(vlk::engine_ids::kEncWavPcm)->code, files, n);
    const auto start = Clock::now();
    scheduler.Start();
    // Each pass ticks the scheduler, then waits until the callback sets the flag or 200 ms pass.
    // The timeout keeps ticking even if no callback comes. The flag is reset for the next pass.
    while (!scheduler.Finished()) {
        scheduler.Tick();
        std::unique_lock lock(g_mutex);
        g_woken.wait_for(lock, std::chrono::milliseconds(200), [] { return g_wake; });
        g_wake = false;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    if (argc > 2) g_stepMilliseconds = std::atoi(argv[2]);
    // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable array rather
    // than a literal pointer.
    char folderTemplate[] = "/tmp/vlk-scale-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) return 1;
    const std::string root = folder;
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(root + "/f" + std::to_string(i) + ".wav");
        std::ofstream(files.back()) << "RIFF";
    }
    std::printf("files at once\tbatch time\tspeed-up\tideal\n");
    double one = 0;
    for (const int n : {1, 2, 4, 8, 16, 32}) {
        const double t = RunBatch(files, root + "/out", n);
        // The list begins with 1, so one is set before any speed-up is divided by it.
        if (n == 1) one = t;
        // The ideal speed-up is count divided by the number of rounds, ceil(count / n). For 200
        // files at n = 32: rounds = 231 / 32 = 7, so ideal = 28.57.
        const double ideal = double(count) / double((count + n - 1) / n);
        std::printf("%d\t%.3f s\t%.2f\t%.2f\n", n, t, one / t, ideal);
    }
    // The inputs and every batch's outputs live under root, so this one call removes them all.
    std::filesystem::remove_all(root);
    return 0;
}
