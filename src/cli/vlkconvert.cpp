// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert: converts files from a terminal with the program's settings file, planner and
// scheduler, the options changing the settings for one run; or describes them (--info) exactly
// as the file list would. Rows are tab-separated lines or JSON objects.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/File.h"
#include "cli/CliOptions.h"
#include "cli/JsonText.h"
#include "inspection/InfoReaders.h"
#include "pipeline/ConversionScheduler.h"
#include "pipeline/FileRow.h"
#include "pipeline/FolderSources.h"
#include "pipeline/SourceKinds.h"
#include "pipeline/Targets.h"
#include "settings/ConverterSettings.h"
#include "settings/LibraryOptions.h"
#include "settings/OptionTable.h"
#include "settings/SettingsLocation.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A usage error: one line on standard error and exit status 2.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "vlkconvert: %s\n", message.c_str());
    return 2;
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

int32_t Interrupted(void*) {
    return g_interrupted ? 1 : 0;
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
        if (vlk::AppendShortEscape(out, c)) continue;
        if ((unsigned char)c < 0x20 || c == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned((unsigned char)c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Row states are the program's Chinese texts unless --lang en asks for English; scripts that
// read the rows keep working either way, as the default never changes with the environment.
bool g_english = false;
bool g_json = false;

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The size in bytes of a regular file, for --json; none for anything else.
std::optional<uint64_t> ByteSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return uint64_t(info.st_size);
}

// One file's row: tab-separated columns, or with --json one object whose state is always the
// English word and whose size is in bytes as the file was listed (null for a file that could
// not be looked up).
void PrintRow(const vlk::FileRow& row, vlk::FileState state, std::optional<uint64_t> bytes,
              const std::string& reason = {}, const std::string& output = {},
              bool verified = false) {
    if (g_json) {
        const auto orNull = [](const std::string& text) {
            return text.empty() ? std::string("null") : vlk::JsonString(text);
        };
        std::printf(
            "{\"path\":%s,\"size\":%s,\"format\":%s,\"state\":%s,\"reason\":%s,"
            "\"output\":%s,\"verified\":%s}\n",
            vlk::JsonString(row.path).c_str(), bytes ? std::to_string(*bytes).c_str() : "null",
            vlk::JsonString(TrimBlanks(row.description)).c_str(),
            vlk::JsonString(vlk::FileStateTextEnglish(state)).c_str(), orNull(reason).c_str(),
            orNull(output).c_str(), verified ? "true" : "false");
        return;
    }
    const std::string_view text =
        g_english ? vlk::FileStateTextEnglish(state) : vlk::FileStateText(state);
    std::printf("%s\t%s\t%s\t%.*s\n", LineField(row.path).c_str(), row.size.c_str(),
                LineField(row.description).c_str(), int(text.size()), text.data());
}

// On a terminal: the status, then one bar per file in flight, redrawn in place. Nothing when
// standard error is not a terminal, so logs and pipes get only the rows.
class ProgressLines {
  public:
    explicit ProgressLines(bool quiet) : enabled_(!quiet && ::isatty(STDERR_FILENO)) {}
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
    // Describing a file may take long: a stop request also ends the description under way.
    CatchStopSignals();
    const vlk::ScopedDescribeStop describeStop(&Interrupted, nullptr);
    for (const auto& path : files) {
        if (g_interrupted) return 1;
        const vlk::FileRow row = vlk::MakeFileRow(path);
        if (g_interrupted) return 1;
        PrintRow(row, row.state, ByteSize(path), row.reason);
        if (!g_json && !row.reason.empty()) {
            std::fprintf(stderr, "%s: %s\n", LineField(row.path).c_str(),
                         LineField(row.reason).c_str());
        }
    }
    return 0;
}

int RunConvert(vlk::ConverterSettings& settings, const vlk::ConfFile& conf, std::optional<int> jobs,
               bool quiet, const std::vector<std::string>& files,
               const std::vector<std::string>& relativeFolders) {
    std::vector<vlk::FileRow> rows;
    std::vector<vlk::FileState> states;
    std::vector<std::string> reasons(files.size());
    std::vector<std::string> outputs(files.size());
    std::vector<std::string> warnings(files.size());
    std::vector<std::optional<uint64_t>> sizes;
    CatchStopSignals();
    {
        const vlk::ScopedDescribeStop describeStop(&Interrupted, nullptr);
        for (const auto& path : files) {
            if (g_interrupted) return 1;
            sizes.push_back(ByteSize(path));
            rows.push_back(vlk::MakeFileRow(path));
            states.push_back(rows.back().state);
        }
    }
    if (g_interrupted) return 1;

    if (::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;

    vlk::ConversionScheduler scheduler(&settings);
    scheduler.SetConf(&conf);
    std::string status(vlk::state_texts::kIdle);
    scheduler.SetCallbacks({
        [&](int32_t row, vlk::FileState state, const std::string& reason) {
            if (row < 0 || size_t(row) >= states.size()) return;
            states[size_t(row)] = state;
            const bool output = state == vlk::FileState::Done || state == vlk::FileState::Copied ||
                                state == vlk::FileState::UpToDate;
            (output ? outputs : reasons)[size_t(row)] = reason;
        },
        [&](const std::string& text) { status = text; },
        [] { Wake(); },
        [&](int32_t row, const std::string& text) {
            if (row < 0 || size_t(row) >= warnings.size()) return;
            std::string& warning = warnings[size_t(row)];
            warning += (warning.empty() ? "" : "; ") + text;
        },
    });
    scheduler.SetLibraryOptions(vlk::ReadLibraryOptions(conf));
    scheduler.PlanTasks(settings.targetFormat, files, relativeFolders, jobs);

    bool interrupted = false;
    const bool anyUpToDate =
        std::find(states.begin(), states.end(), vlk::FileState::UpToDate) != states.end();
    if (scheduler.QueueEmpty() && anyUpToDate) {
        // An update run over an unchanged library: nothing to do is the expected outcome.
    } else if (scheduler.QueueEmpty()) {
        std::fprintf(stderr, "%s\n", std::string(vlk::state_texts::kNothingQueued).c_str());
    } else {
        ProgressLines progress(quiet);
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
        PrintRow(rows[i], states[i], sizes[i],
                 states[i] == vlk::FileState::Failed         ? reasons[i]
                 : states[i] == vlk::FileState::NotScheduled ? rows[i].reason
                                                             : "",
                 outputs[i],
                 (states[i] == vlk::FileState::Done || states[i] == vlk::FileState::Copied) &&
                     scheduler.VerifiesOutputs());
        if (!warnings[i].empty()) {
            std::fprintf(stderr, "%s: warning: %s\n", LineField(rows[i].path).c_str(),
                         LineField(warnings[i]).c_str());
        }
        if (states[i] == vlk::FileState::Failed) {
            anyFailed = true;
            std::fprintf(stderr, "%s: %s\n", LineField(rows[i].path).c_str(),
                         LineField(reasons[i]).c_str());
        } else if (states[i] == vlk::FileState::NotScheduled && !rows[i].reason.empty()) {
            // A file that was never converted says why, as the list does.
            std::fprintf(stderr, "%s: %s\n", LineField(rows[i].path).c_str(),
                         LineField(rows[i].reason).c_str());
        }
    }
    return anyFailed || interrupted ? 1 : 0;
}

// Folder arguments become the supported files inside them (FindFolderSources), each with the
// sub-folder it was found in (relativeFolders, by position; empty for a file given as such);
// without -r a folder is a usage error. What could not be looked at is named on standard error.
bool ExpandFolders(std::vector<std::string>& files, std::vector<std::string>& relativeFolders,
                   bool recursive, std::string* error) {
    std::vector<std::string> expanded;
    relativeFolders.clear();
    for (const auto& path : files) {
        if (!vlk::IsDirectory(path)) {
            expanded.push_back(path);
            relativeFolders.emplace_back();
            continue;
        }
        if (!recursive) {
            *error = path + ": is a folder (-r converts the files inside it)";
            return false;
        }
        const vlk::FolderSources found = vlk::FindFolderSources(path);
        for (const auto& skipped : found.unreadable) {
            std::fprintf(stderr, "vlkconvert: cannot read %s, skipped\n",
                         LineField(skipped).c_str());
        }
        expanded.insert(expanded.end(), found.files.begin(), found.files.end());
        relativeFolders.insert(relativeFolders.end(), found.relativeFolders.begin(),
                               found.relativeFolders.end());
    }
    files = std::move(expanded);
    return true;
}

// The names a --files-from list holds, in order: one a line, or each ended by a NUL byte with
// -0. Names are taken byte for byte (blanks, quotes and backslashes included); empty ones are
// left out, and so is the carriage return of a line written on Windows.
bool ReadFileList(const std::string& from, bool nulSeparated, std::vector<std::string>& files,
                  std::string* error) {
    vlk::File owned;
    int descriptor = STDIN_FILENO;
    if (from != "-") {
        owned = vlk::File::Adopt(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (!owned) {
            *error = "--files-from: cannot read " + from + ": " + std::strerror(errno);
            return false;
        }
        descriptor = owned.Descriptor();
    }
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = "--files-from: cannot read " + from + ": " + std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        text.append(buffer, size_t(got));
    }
    const char separator = nulSeparated ? '\0' : '\n';
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(start, end - start);
        if (!nulSeparated && name.ends_with('\r')) name.pop_back();
        if (!name.empty()) files.push_back(std::move(name));
        start = end + 1;
    }
    return true;
}

// Writes the record as Settings.dat would hold it, and vlk.conf beside it when the command line
// changed one of its options.
int WriteSettings(const vlk::SettingsStore& store, const vlk::ConverterSettings& settings,
                  const vlk::ConfFile& conf, std::string path) {
    if (path.empty()) path = vlk::UserSettingsPath();
    std::string error;
    if (!vlk::WriteSettingsFiles(settings, conf, path, conf.Text() != store.Conf().Text(),
                                 &error)) {
        std::fprintf(stderr, "vlkconvert: cannot write %s: %s\n", LineField(path).c_str(),
                     LineField(error).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit then fails like one on a full disk, and the step ends
    // with its reason instead of the process being killed with its temporary files left behind.
    ::signal(SIGXFSZ, SIG_IGN);
    vlk::cli::Options options;
    std::string error;
    if (!vlk::cli::ParseOptions(argc, argv, options, &error)) return UsageError(error);
    if (options.help) {
        std::fputs(vlk::cli::HelpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vlkconvert %s\n", VLK_VERSION);
        return 0;
    }
    g_json = options.json;
    if (options.listTargets) {
        std::fputs(vlk::cli::TargetListText().c_str(), stdout);
        return 0;
    }

    if (options.info && options.convertingOptions) {
        return UsageError("--info takes only --lang, --json and -r");
    }
    const bool listing = options.listOptions;
    if (options.writeSettingsPath && !options.files.empty()) {
        return UsageError("--write-settings converts nothing: give it no files");
    }
    if (options.nulSeparated && !options.filesFrom) return UsageError("-0 goes with --files-from");
    if (options.filesFrom && (listing || options.writeSettingsPath)) {
        return UsageError("--files-from names files to convert or describe");
    }
    if (!listing && !options.writeSettingsPath && options.files.empty() && !options.filesFrom) {
        return UsageError("no files given (see --help)");
    }
    if (options.filesFrom &&
        !ReadFileList(*options.filesFrom, options.nulSeparated, options.files, &error)) {
        return UsageError(error);
    }
    // An empty share of a list handed out over many machines is nothing to do, not an error.
    if (options.filesFrom && options.files.empty()) return 0;
    std::vector<std::string> relativeFolders;
    if (!ExpandFolders(options.files, relativeFolders, options.recursive, &error)) {
        return UsageError(error);
    }

    // Described files keep the names they were given; converted ones show absolute paths,
    // whatever folder the command was started from.
    const std::vector<std::string> givenFiles = options.files;
    std::error_code ec;
    for (auto& file : options.files) file = std::filesystem::absolute(file, ec).string();
    if (options.relativeTo) {
        // A share of a library handed out as a list keeps the library's tree.
        const auto root = std::filesystem::absolute(*options.relativeTo, ec).lexically_normal();
        for (size_t i = 0; i < options.files.size(); ++i) {
            if (!relativeFolders[i].empty()) continue;
            const auto folder = std::filesystem::path(options.files[i]).parent_path();
            const std::string relative = folder.lexically_normal().lexically_relative(root);
            if (!relative.empty() && relative != "." && !relative.starts_with("..")) {
                relativeFolders[i] = relative;
            }
        }
    }
    std::string settingsPath = options.settingsPath;
    if (!settingsPath.empty()) settingsPath = std::filesystem::absolute(settingsPath, ec).string();
    settingsPath = vlk::CommandLineSettingsPath(settingsPath, vlk::CurrentDirectory());

    vlk::SettingsStore store(settingsPath);
    store.LoadSettings(true);
    if (!options.info) {
        for (const auto& warning : store.Warnings()) {
            std::fprintf(stderr, "vlkconvert: warning: %s\n", LineField(warning).c_str());
        }
    }
    vlk::ConverterSettings settings = store.Record();
    vlk::ConfFile conf = store.Conf();
    if (!vlk::cli::ApplyOptions(options, settings, conf, &error)) return UsageError(error);
    g_english = vlk::ConfValue(*vlk::FindOption("cli.lang"), conf) == "en";
    if (options.info) return RunInfo(givenFiles);
    if (listing) {
        std::fputs(vlk::cli::OptionListText(settings, conf).c_str(), stdout);
        return 0;
    }
    if (options.writeSettingsPath) {
        return WriteSettings(store, settings, conf, *options.writeSettingsPath);
    }
    return RunConvert(settings, conf, options.jobs, options.quiet, options.files, relativeFolders);
}
