// vlkconvert: converts files from a terminal with the program's settings file, planner and
// scheduler, or describes them (--info) exactly as the file list would.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/ConversionScheduler.h"
#include "pipeline/FileRow.h"
#include "pipeline/Targets.h"
#include "settings/ConverterSettings.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Usage() {
    return "usage: vlkconvert [--settings FILE] [--target " + vlk::CliNameList() +
           "] [--jobs N] [--no-tags] [--lang zh|en] FILE...\n"
           "       vlkconvert --info [--lang zh|en] FILE...\n";
}

// Written by the worker's wake-up and by the handler of the stop signals; both only ever write
// one byte without blocking, and the main loop polls the read end.
int g_wakePipe[2] = {-1, -1};
volatile sig_atomic_t g_interrupted = 0;

void Wake() {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(g_wakePipe[1], &byte, 1);
    errno = saved;
}

void OnInterrupt(int) {
    g_interrupted = 1;
    Wake();
}

// Ctrl-C, a terminal that goes away and a polite kill all end the run the same way.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// A field as it goes into a tab-separated line. One that holds a control character (or starts
// with a double quote, so it cannot be taken for a quoted one) is written in double quotes
// with C escapes: \\, \", \n, \t, \r and \xHH for the other control bytes. Anything else,
// UTF-8 included, is written as it is.
std::string LineField(std::string_view text) {
    const bool plain = std::none_of(text.begin(), text.end(),
                                    [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; }) &&
                       !text.starts_with('"');
    if (plain) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if ((unsigned char)c < 0x20 || c == 0x7F) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", unsigned((unsigned char)c));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out + '"';
}

// Row states are the program's Chinese texts unless --lang en asks for English; scripts that
// read the rows keep working either way, as the default never changes with the environment.
bool g_english = false;

void PrintRow(const vlk::FileRow& row, vlk::FileState state) {
    const std::string_view text =
        g_english ? vlk::FileStateTextEnglish(state) : vlk::FileStateText(state);
    std::printf("%s\t%s\t%s\t%.*s\n", LineField(row.path).c_str(), row.size.c_str(),
                LineField(row.description).c_str(), int(text.size()), text.data());
}

// On a terminal: the status, then one bar per file in flight, redrawn in place. Nothing when
// standard error is not a terminal, so logs and pipes get only the rows.
class ProgressLines {
  public:
    ProgressLines() : enabled_(::isatty(STDERR_FILENO)) {}
    void Show(const std::string& status, const std::vector<vlk::FileInFlight>& files,
              const std::vector<std::string>& paths) {
        if (!enabled_) return;
        std::string text = Rewind() + status;
        for (const auto& file : files) {
            constexpr int kWidth = 30;
            const int percent = std::clamp(int(file.progress), 0, 100);
            const int filled = percent * kWidth / 100;
            char number[8];
            std::snprintf(number, sizeof number, "%3d%%", percent);
            const std::string& path = paths[size_t(file.fileIndex)];
            text += "\n[" + std::string(size_t(filled), '#') +
                    std::string(size_t(kWidth - filled), ' ') + "] " + number + " " +
                    LineField(path.substr(path.find_last_of('/') + 1));
        }
        shown_ = 1 + int(files.size());
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
    void Clear() {
        if (!enabled_ || shown_ == 0) return;
        std::fputs(Rewind().c_str(), stderr);
        shown_ = 0;
    }

  private:
    // Back to the start of the first line drawn last time, everything below it cleared.
    std::string Rewind() const {
        std::string text = "\r";
        if (shown_ > 1) text += "\033[" + std::to_string(shown_ - 1) + "A";
        return text + "\033[J";
    }

    bool enabled_;
    int shown_ = 0;  // lines drawn last time
};

int RunInfo(const std::vector<std::string>& files) {
    for (const auto& path : files) {
        const vlk::FileRow row = vlk::MakeFileRow(path);
        PrintRow(row, row.state);
    }
    return 0;
}

int RunConvert(const std::string& settingsPath, std::optional<int32_t> targetCode,
               std::optional<int> jobs, bool noTags, const std::vector<std::string>& files) {
    vlk::SettingsStore store(settingsPath);
    store.LoadSettings(true);
    vlk::ConverterSettings& settings = store.Record();
    if (targetCode) settings.targetFormat = *targetCode;
    if (noTags) settings.tagOptions |= vlk::kTagOptionNoTags;

    std::vector<vlk::FileRow> rows;
    std::vector<vlk::FileState> states;
    std::vector<std::string> reasons(files.size());
    std::vector<std::string> warnings(files.size());
    for (const auto& path : files) {
        rows.push_back(vlk::MakeFileRow(path));
        states.push_back(rows.back().state);
    }

    if (::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    CatchStopSignals();

    vlk::ConversionScheduler scheduler(&settings);
    std::string status(vlk::state_texts::kIdle);
    scheduler.SetCallbacks({
        [&](int32_t row, vlk::FileState state, const std::string& reason) {
            if (row < 0 || size_t(row) >= states.size()) return;
            states[size_t(row)] = state;
            reasons[size_t(row)] = reason;
        },
        [&](const std::string& text) { status = text; },
        [] { Wake(); },
        [&](int32_t row, const std::string& text) {
            if (row >= 0 && size_t(row) < warnings.size()) warnings[size_t(row)] = text;
        },
    });
    scheduler.PlanTasks(settings.targetFormat, files, jobs);

    bool interrupted = false;
    if (scheduler.QueueEmpty()) {
        std::fprintf(stderr, "%s\n", std::string(vlk::state_texts::kNothingQueued).c_str());
    } else {
        ProgressLines progress;
        scheduler.Start();
        auto nextTick = Clock::now();
        bool woken = true;
        while (!scheduler.Finished()) {
            if (g_interrupted) {
                interrupted = true;
                scheduler.RequestClose();
                break;
            }
            if (woken || Clock::now() >= nextTick) {
                scheduler.Tick();
                nextTick = Clock::now() + 200ms;
            }
            progress.Show(status, scheduler.InFlight(), files);
            if (scheduler.Finished()) break;
            pollfd pfd{g_wakePipe[0], POLLIN, 0};
            woken = ::poll(&pfd, 1, 50) > 0;
            char drain[64];
            while (::read(g_wakePipe[0], drain, sizeof drain) > 0) {
            }
        }
        progress.Clear();
    }

    bool anyFailed = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        PrintRow(rows[i], states[i]);
        if (!warnings[i].empty()) {
            std::fprintf(stderr, "%s: warning: %s\n", LineField(rows[i].path).c_str(),
                         LineField(warnings[i]).c_str());
        }
        if (states[i] == vlk::FileState::Failed) {
            anyFailed = true;
            std::fprintf(stderr, "%s: %s\n", LineField(rows[i].path).c_str(),
                         LineField(reasons[i]).c_str());
        }
    }
    return anyFailed || interrupted ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit then fails like one on a full disk, and the step ends
    // with its reason instead of the process being killed with its temporary files left behind.
    ::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> files;
    std::string settingsPath;
    std::optional<int32_t> targetCode;
    std::optional<int> jobs;
    bool info = false;
    bool noTags = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage().c_str(), stdout);
            return 0;
        } else if (arg == "--lang" && i + 1 < argc) {
            const std::string_view lang = argv[++i];
            if (lang != "zh" && lang != "en") {
                std::fputs(Usage().c_str(), stderr);
                return 2;
            }
            g_english = lang == "en";
        } else if (arg == "--info") {
            info = true;
        } else if (arg == "--no-tags") {
            noTags = true;
        } else if (arg == "--settings" && i + 1 < argc) {
            settingsPath = argv[++i];
        } else if (arg == "--target" && i + 1 < argc) {
            const vlk::Target* target = vlk::TargetByCliName(argv[++i]);
            if (!target) {
                std::fputs(Usage().c_str(), stderr);
                return 2;
            }
            targetCode = target->code;
        } else if ((arg == "--jobs" || arg == "-j") && i + 1 < argc) {
            // 0 is one per core, as in the settings file.
            const std::string_view value = argv[++i];
            int n = -1;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error != std::errc() || end != value.data() + value.size() || n < 0 ||
                n > vlk::kMaxFilesAtOnce) {
                std::fputs(Usage().c_str(), stderr);
                return 2;
            }
            jobs = n;
        } else if (arg == "--") {
            for (++i; i < argc; ++i) files.emplace_back(argv[i]);
        } else if (arg.starts_with("--")) {
            std::fputs(Usage().c_str(), stderr);
            return 2;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty() || (info && (targetCode || jobs || noTags || !settingsPath.empty()))) {
        std::fputs(Usage().c_str(), stderr);
        return 2;
    }
    if (info) return RunInfo(files);

    // Rows show absolute paths, whatever folder the command was started from.
    std::error_code ec;
    for (auto& file : files) file = std::filesystem::absolute(file, ec).string();
    if (!settingsPath.empty()) settingsPath = std::filesystem::absolute(settingsPath, ec).string();
    return RunConvert(settingsPath, targetCode, jobs, noTags, files);
}
