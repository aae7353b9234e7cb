// SPDX-License-Identifier: GPL-3.0-or-later
// Parsing vlkconvert's options (getopt_long over the option table's shorthands) and applying
// them to the settings record.
#include "cli/CliOptions.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <vector>

#include "pipeline/Targets.h"
#include "settings/OptionTable.h"

namespace vlk::cli {
namespace {

// These are indexed by int(Knob), and o.knobs and HelpText's metavars use the same positions.
constexpr std::string_view kKnobNames[kKnobCount] = {"--bitrate",  "--quality", "--level",
                                                     "--channels", "--rate",    "--bits"};

// The blank-separated words of a row's flags.
std::vector<std::string_view> Words(std::string_view text) {
    // Empty words are skipped. A blank at position 0, which comes from a leading or doubled blank,
    // pushes nothing. For example, "-o  --output-dir" gives {"-o", "--output-dir"}.
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const size_t blank = text.find(' ');
        if (blank != 0) words.push_back(text.substr(0, blank));
        if (blank == std::string_view::npos) break;
        text.remove_prefix(blank + 1);
    }
    return words;
}

// A section counts as a target's when TargetByCliName resolves it. The rows of such a section are
// knobs, not general shorthands.
bool IsTargetSection(std::string_view section) {
    return TargetByCliName(section) != nullptr;
}

// The row of a target that a knob sets, or null when the target has no such knob.
const OptionRow* KnobRow(const Target& target, Knob knob) {
    // This scans every row and returns the first row in the target's section whose flags list the
    // knob's name.
    for (const auto& row : OptionRows()) {
        if (OptionSection(row) != target.cliName) continue;
        const auto words = Words(row.flags);
        if (std::find(words.begin(), words.end(), kKnobNames[int(knob)]) != words.end()) {
            return &row;
        }
    }
    return nullptr;
}

// The knob names the target has, in kKnobNames order and comma-joined, for example "--bitrate,
// --channels".
std::string KnobsOf(const Target& target) {
    std::string text;
    for (int k = 0; k < kKnobCount; ++k) {
        if (!KnobRow(target, Knob(k))) continue;
        if (!text.empty()) text += ", ";
        text += kKnobNames[k];
    }
    return text;
}

// A general row's shorthand: the row, and for "--NAME" of one of its names, that name.
struct Shorthand {
    const OptionRow* row = nullptr;
    std::string_view fixedValue;  // empty: the flag takes a value
};

// Only rows outside target sections are searched. A Flag row gets the fixed value "1". A word
// equal to "--" plus one of the row's names, such as --rename, gets that name. Any other matching
// word takes its value from the command line.
std::optional<Shorthand> FindShorthand(std::string_view flag) {
    for (const auto& row : OptionRows()) {
        if (IsTargetSection(OptionSection(row))) continue;
        for (const auto word : Words(row.flags)) {
            if (word != flag) continue;
            if (row.type == OptionType::Flag) return Shorthand{&row, "1"};
            for (const auto name : row.names) {
                if (word.substr(2) == name) return Shorthand{&row, name};
            }
            return Shorthand{&row, {}};
        }
    }
    return std::nullopt;
}

// Every flag spelling of the table, once: general shorthands and knobs.
std::vector<std::string> TableFlags() {
    // The position of a flag in this vector becomes its getopt code (kTableFlag + i), so
    // ParseOptions builds it once and resolves codes through that same vector. A knob such as
    // --bitrate appears in many target rows but only once here.
    std::vector<std::string> flags;
    for (const auto& row : OptionRows()) {
        for (const auto word : Words(row.flags)) {
            if (std::find(flags.begin(), flags.end(), word) == flags.end()) {
                flags.emplace_back(word);
            }
        }
    }
    return flags;
}

// The options vlkconvert has beside the table's.
enum Fixed : int {
    // Short options use their own character as their code so getopt returns it directly. Long-only
    // options start at 1000 to keep clear of every character value.
    kHelp = 'h',
    kQuiet = 'q',
    kRecursive = 'r',
    kNulSeparated = '0',
    kFirstLong = 1000,
    kVersion = kFirstLong,
    kInfo,
    kJson,
    kSettings,
    kWriteSettings,
    kSet,
    kListOptions,
    kListTargets,
    kFilesFrom,
    kRelativeTo,
    // Being last, the table flags take the codes from kTableFlag upward with no clash.
    kTableFlag,  // kTableFlag + i: the i-th of TableFlags()
};

// This returns the absolute, normalized folder with a trailing '/', or an empty string with *error
// set. Callers test *error, not the return value.
std::string OutputFolderValue(std::string_view given, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // absolute and is_directory both report through ec, so a path that cannot be resolved or is
    // not a folder gives the same message.
    std::string folder = fs::absolute(std::string(given), ec).lexically_normal().string();
    if (ec || !fs::is_directory(folder, ec)) {
        *error = "--output-dir: not a folder: " + std::string(given);
        return {};
    }
    if (!folder.ends_with('/')) folder += '/';
    // The path must leave room for a terminator in the fixed-size field. If the field were 256
    // bytes, at most 255 would fit.
    if (folder.size() >= sizeof(GeneralOptions::outputFolder)) {
        *error = "--output-dir: path longer than " +
                 std::to_string(sizeof(GeneralOptions::outputFolder) - 1) + " bytes";
        return {};
    }
    return folder;
}

// Sets one row from a shorthand or --set; what is wrong, or empty.
std::string Assign(const std::string& key, const std::string& value, ConverterSettings& s,
                   ConfFile& conf, std::string_view who) {
    // who prefixes each message. Shorthands pass an empty who, which leaves a leading ": " that
    // ApplyOptions strips.
    const OptionRow* row = FindOption(key);
    if (!row) return std::string(who) + ": no option " + key + " (see --list-options)";
    std::string text = value;
    // The output folder is stored as the resolved absolute path with its trailing slash, not as
    // typed.
    if (row->key == "general.output_folder") {
        std::string error;
        text = OutputFolderValue(value, &error);
        if (!error.empty()) return error;
    }
    const std::string problem = SetOptionValue(*row, text, s, conf);
    if (!problem.empty()) return std::string(who) + ": " + key + " " + problem;
    // The row's implied values are applied only after its own value was accepted.
    ApplyImpliedValue(*row, s, conf);
    return {};
}

// Sets one knob of the target through its row; an empty string when the value was taken, else
// what is wrong.
std::string ApplyKnob(ConverterSettings& s, ConfFile& conf, const Target& target,
                      const OptionRow& row, Knob knob, int v) {
    const std::string name(kKnobNames[int(knob)]);
    // kSourceKnobValue stands for the word "source", both in the value set and in messages.
    const std::string value = v == kSourceKnobValue ? "source" : std::to_string(v);
    const std::string who(target.cliName);
    const auto takes = [&](const std::string& allowed) {
        return name + ": " + who + " takes " + allowed + ", not " + value;
    };
    std::string text = value;
    // "source" is taken in one of two ways: by a row whose names include it, or by setting "1" on
    // a companion row in the same section. For example, Bits in section S uses the key
    // "S.source_bits".
    if (v == kSourceKnobValue) {
        // A row that lists "source" takes it; a row of Settings.dat has a flag in vlk.conf
        // beside it that overrides it.
        if (std::find(row.names.begin(), row.names.end(), "source") != row.names.end()) {
            return SetOptionValue(row, "source", s, conf).empty() ? std::string() : takes("source");
        }
        const std::string flagKey = std::string(OptionSection(row)) +
                                    (knob == Knob::Bits ? ".source_bits" : ".source_channels");
        const OptionRow* flagRow = FindOption(flagKey);
        if (!flagRow)
            return name + ": " + who + " cannot keep the source's; it takes " +
                   AllowedValuesText(row);
        SetOptionValue(*flagRow, "1", s, conf);
        return {};
    }
    switch (row.flagUse) {
        case FlagUse::Mp3Channels: {
            // A knob of 1 sets "mono". A knob of 2 turns "mono" into "stereo" and keeps any other
            // current mode.
            if (v != 1 && v != 2) return name + ": 1 or 2, not " + value;
            // Two channels keep a two-channel mode the settings already chose.
            const std::string current = OptionValue(row, s, conf);
            text = v == 1 ? "mono" : current == "mono" ? "stereo" : current;
            break;
        }
        case FlagUse::ApeLevel: {
            // Levels may be given as 1 to 5 or as the stored multiples of 1000. For example, 3 and
            // 3000 both store "3000", while 2500 stays 2500 and is refused.
            const int level = v >= 1000 && v % 1000 == 0 ? v / 1000 : v;
            if (level < 1 || level > 5) return takes("1 to 5");
            text = std::to_string(level * 1000);
            break;
        }
        case FlagUse::OggQuality: {
            // v picks floatValues[10 - v]: v = 10 gives index 0 and v = 1 gives index 9, so the
            // row needs at least ten values. to_chars writes the shortest text that reads back to
            // the same float.
            if (v < 1 || v > 10) return takes("1 to 10");
            // Position 0 is 1.0, position 9 is 0.1.
            text.clear();
            const float quality = row.floatValues[size_t(10 - v)];
            char buffer[16];
            text.assign(buffer, std::to_chars(buffer, buffer + sizeof buffer, quality).ptr);
            break;
        }
        case FlagUse::Plain:
            break;
    }
    // The reason SetOptionValue gives is dropped in favour of a message phrased for the knob.
    if (!SetOptionValue(row, text, s, conf).empty()) {
        // A plain list (channels, bits) reads the same for every target; a list of one
        // target's values or a range names the target.
        if (row.type == OptionType::Choice && row.indexField.kind == FieldKind::None) {
            return name + ": " + AllowedValuesText(row) + ", not " + value;
        }
        return takes(AllowedValuesText(row));
    }
    ApplyImpliedValue(row, s, conf);
    return {};
}

// This stops at the first failing pair; the pairs before it stay applied.
std::string ApplyAll(const std::vector<std::pair<std::string, std::string>>& list,
                     std::string_view who, ConverterSettings& s, ConfFile& conf) {
    for (const auto& [key, value] : list) {
        const std::string problem = Assign(key, value, s, conf, who);
        if (!problem.empty()) return problem;
    }
    return {};
}

}  // namespace

// Builds getopt's tables from the fixed options plus every table flag, then runs getopt_long over
// argv. Knobs are only stored, while other values are tried on scratch settings, so nothing
// touches real settings until ApplyOptions.
bool ParseOptions(int argc, char** argv, Options& o, std::string* error) {
    const std::vector<std::string> tableFlags = TableFlags();
    std::vector<option> longOptions = {
        {"help", no_argument, nullptr, kHelp},
        {"quiet", no_argument, nullptr, kQuiet},
        {"recursive", no_argument, nullptr, kRecursive},
        {"version", no_argument, nullptr, kVersion},
        {"info", no_argument, nullptr, kInfo},
        {"json", no_argument, nullptr, kJson},
        {"settings", required_argument, nullptr, kSettings},
        {"write-settings", optional_argument, nullptr, kWriteSettings},
        {"set", required_argument, nullptr, kSet},
        {"list-options", no_argument, nullptr, kListOptions},
        {"list-targets", no_argument, nullptr, kListTargets},
        {"files-from", required_argument, nullptr, kFilesFrom},
        {"null", no_argument, nullptr, kNulSeparated},
        {"relative-to", required_argument, nullptr, kRelativeTo},
    };
    // The leading ':' makes getopt return ':' for a missing value, which the loop tells apart from
    // '?'.
    std::string shortOptions = ":hqr0";
    for (size_t i = 0; i < tableFlags.size(); ++i) {
        const std::string& flag = tableFlags[i];
        const auto shorthand = FindShorthand(flag);
        const bool takesValue = !shorthand || shorthand->fixedValue.empty();
        if (flag.starts_with("--")) {
            // The name points into tableFlags, which stays unchanged until this function returns,
            // so getopt's pointers stay valid for the whole loop.
            longOptions.push_back({flag.c_str() + 2, takesValue ? required_argument : no_argument,
                                   nullptr, int(kTableFlag + i)});
        } else {
            // A short table flag such as "-o" contributes its letter; getopt then returns the
            // letter, and the loop maps it back by name.
            shortOptions += flag[1];
            if (takesValue) shortOptions += ':';
        }
    }
    // getopt_long needs an all-zero entry to end the table.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // The name as the user wrote it, for messages.
    const auto spelled = [&](int index) -> std::string {
        std::string_view arg = argv[index];
        // For a long option the "=value" part is cut off, so "--rate=x" is named "--rate".
        if (arg.starts_with("--")) return std::string(arg.substr(0, arg.find('=')));
        return std::string(arg.substr(0, 2));
    };
    optind = 0;  // a full reset, so tests may parse more than once
    // getopt prints nothing itself; every message goes through *error.
    opterr = 0;
    int longIndex = -1;
    for (;;) {
        longIndex = -1;
        const int c =
            ::getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), &longIndex);
        if (c == -1) break;
        if (c == '?' || c == ':') {
            // A long option is named as written; a short one may sit inside a bundle (-qrx).
            const std::string_view arg = argv[optind - 1];
            const bool isLong = arg.starts_with("--");
            const std::string name = isLong ? spelled(optind - 1) : std::string("-") + char(optopt);
            if (c == ':') {
                *error = name + " needs a value";
            } else if (isLong && optopt != 0 && arg.find('=') != std::string_view::npos) {
                *error = name + " takes no value";
            } else {
                *error = "unknown option " + name + " (see --help)";
            }
            return false;
        }
        // The name in the form the table lists it, "--name" or "-x". It is used for messages and
        // for matching short table flags.
        const std::string name = longIndex >= 0
                                     ? std::string("--") + longOptions[size_t(longIndex)].name
                                     : std::string("-") + char(c);
        const std::string_view value = optarg ? std::string_view(optarg) : std::string_view();
        switch (c) {
            case kHelp:
                o.help = true;
                continue;
            case kQuiet:
                o.quiet = true;
                o.convertingOptions = true;
                continue;
            case kRecursive:
                o.recursive = true;
                continue;
            case kVersion:
                o.version = true;
                continue;
            case kInfo:
                o.info = true;
                continue;
            case kJson:
                o.json = true;
                continue;
            case kListOptions:
                o.listOptions = true;
                continue;
            case kListTargets:
                o.listTargets = true;
                continue;
            case kFilesFrom:
                if (value.empty()) {
                    *error = name + " needs a file (- for standard input)";
                    return false;
                }
                o.filesFrom = std::string(value);
                continue;
            case kRelativeTo:
                if (value.empty()) {
                    *error = name + " needs a folder";
                    return false;
                }
                o.relativeTo = std::string(value);
                continue;
            case kNulSeparated:
                o.nulSeparated = true;
                continue;
            case kSettings:
                o.settingsPath = value;
                o.convertingOptions = true;
                continue;
            case kWriteSettings:
                // The file may follow as the next word; without one, the user's settings file.
                if (!optarg && optind < argc && argv[optind][0] != '-') optarg = argv[optind++];
                o.writeSettingsPath = optarg ? optarg : "";
                o.convertingOptions = true;
                continue;
            case kSet: {
                const size_t eq = value.find('=');
                // An empty key is refused. An empty value, as in "key=", is passed on.
                if (eq == std::string_view::npos || eq == 0) {
                    *error = "--set: KEY=VALUE, not " + std::string(value);
                    return false;
                }
                const std::string key(value.substr(0, eq));
                // Only the key is checked now; the value is checked when ApplyOptions sets it.
                if (!FindOption(key)) {
                    *error = "--set: no option " + key + " (see --list-options)";
                    return false;
                }
                o.assignments.emplace_back(key, value.substr(eq + 1));
                o.convertingOptions = true;
                continue;
            }
            default:
                break;
        }
        // A flag of the option table.
        int flagIndex = -1;
        // Long table flags come back as their code. Short ones come back as their letter and are
        // found by comparing the name with each table word.
        if (c >= kTableFlag) {
            flagIndex = c - kTableFlag;
        } else {
            for (size_t i = 0; i < tableFlags.size(); ++i) {
                if (tableFlags[i] == name) flagIndex = int(i);
            }
        }
        if (flagIndex < 0) {
            *error = "unknown option " + name + " (see --help)";
            return false;
        }
        const std::string& flag = tableFlags[size_t(flagIndex)];
        const auto knob = std::find(std::begin(kKnobNames), std::end(kKnobNames), flag);
        if (knob != std::end(kKnobNames)) {
            // Only --bits and --channels accept "source"; every other knob must be a whole number.
            // Knobs are only stored here because the target they apply to may still change through
            // later options or the settings file.
            const bool layoutKnob = flag == "--bits" || flag == "--channels";
            const auto n = layoutKnob && value == "source" ? std::optional(kSourceKnobValue)
                                                           : ParseWholeNumber(value);
            if (!n) {
                *error = flag + ": not a number: " + std::string(value);
                return false;
            }
            // When a knob is repeated, the last one wins.
            o.knobs[knob - std::begin(kKnobNames)] = *n;
            o.convertingOptions = true;
            continue;
        }
        const auto shorthand = FindShorthand(flag);
        const OptionRow& row = *shorthand->row;
        if (row.store == OptionStore::SettingsFile) o.convertingOptions = true;
        if (!shorthand->fixedValue.empty()) {
            o.shorthands.emplace_back(row.key, shorthand->fixedValue);
            continue;
        }
        // Values are checked here, so a usage error comes before any file is touched.
        if (row.key == "target" && !TargetByCliName(value)) {
            *error = name + ": " + CliNameList() + ", not " + std::string(value);
            return false;
        }
        if (row.key == "general.output_folder" && value.empty()) {
            *error = name + " needs a folder";
            return false;
        }
        // The value is tried on default settings and a throwaway ConfFile, so a bad value fails
        // now without touching the real record. The output folder is skipped because Assign
        // resolves it against the file system.
        ConverterSettings scratch = DefaultSettings();
        ConfFile scratchConf;
        if (row.key != "general.output_folder" &&
            !SetOptionValue(row, value, scratch, scratchConf).empty()) {
            *error = name + ": " + AllowedValuesText(row) + ", not " + std::string(value);
            // A text with a rule of its own says what is wrong with it.
            if (row.check) *error += " (" + row.check(value) + ")";
            return false;
        }
        if (row.key == "general.files_at_once") o.jobs = *ParseWholeNumber(value);
        o.shorthands.emplace_back(row.key, value);
    }
    // Every word left after optind is a file or folder to convert.
    for (int i = optind; i < argc; ++i) o.files.emplace_back(argv[i]);
    return true;
}

// Order matters: shorthands, then --set, then the knobs against the target those leave in the
// record, then --set once more so it overrides the knobs. Sanitizing and the check value come
// last.
bool ApplyOptions(const Options& o, ConverterSettings& s, ConfFile& conf, std::string* error) {
    std::string problem = ApplyAll(o.shorthands, "", s, conf);
    if (problem.empty()) problem = ApplyAll(o.assignments, "--set", s, conf);
    if (!problem.empty()) {
        *error = problem.starts_with(": ") ? problem.substr(2) : problem;
        return false;
    }

    // The target is read after the shorthands and --set have run, so --target or a --set of the
    // target decides which rows the knobs reach.
    const Target* target = TargetByCode(s.targetFormat);
    if (!target) {
        *error = "the settings name no target";
        return false;
    }
    const auto given = [&](Knob k) { return o.knobs[int(k)].has_value(); };
    // A bitrate and a quality that put the encoder in two different modes cannot both hold.
    if (given(Knob::Bitrate) && given(Knob::Quality)) {
        const OptionRow* bitrate = KnobRow(*target, Knob::Bitrate);
        const OptionRow* quality = KnobRow(*target, Knob::Quality);
        // The pair clashes only when the target has both rows and each one sets further values
        // through alsoSet.
        if (bitrate && quality && !bitrate->alsoSet.empty() && !quality->alsoSet.empty()) {
            *error = "--bitrate and --quality: " + std::string(target->cliName) +
                     " encodes either at a bitrate or at a quality, not both";
            return false;
        }
    }
    for (int k = 0; k < kKnobCount; ++k) {
        if (!o.knobs[k]) continue;
        // A knob is refused when the current target has no row for it; the message lists the knobs
        // it does take.
        const OptionRow* row = KnobRow(*target, Knob(k));
        if (!row) {
            *error = std::string(kKnobNames[k]) + ": the " + std::string(target->cliName) +
                     " target has no such setting (it takes " + KnobsOf(*target) + ")";
            return false;
        }
        problem = ApplyKnob(s, conf, *target, *row, Knob(k), *o.knobs[k]);
        if (!problem.empty()) {
            *error = problem;
            return false;
        }
    }
    // --set wins over the knobs: applied once more, it cannot fail now.
    ApplyAll(o.assignments, "--set", s, conf);
    // Every value above was taken from the table's own lists; this only guards the invariant
    // that readers of the record never index outside a list.
    SanitizeSettings(s);
    // The check value is computed after sanitizing, so it covers the values finally kept.
    s.checkValue = ComputeSettingsCheckValue(s);
    return true;
}

std::string HelpText() {
    std::string text =
        "usage: vlkconvert [OPTION]... FILE|FOLDER...\n"
        "       vlkconvert --info [--lang zh|en] [--json] [-r] FILE|FOLDER...\n"
        "       vlkconvert [OPTION]... --write-settings [FILE]\n"
        "       vlkconvert --list-options | --list-targets\n"
        "Converts audio files with the settings of Settings.dat: the file given with\n"
        "--settings, else the one in the current folder, else ~/.config/vlk/Settings.dat\n"
        "(and vlk.conf beside it). The options change them for this run only.\n"
        "\n"
        "  --settings FILE        read the settings from FILE\n"
        "  --target T             " +
        CliNameList() +
        "\n"
        "  -o, --output-dir DIR   write the outputs into DIR\n"
        "      --beside-source    write each output beside its source\n"
        "  --overwrite | --rename | --skip\n"
        "                         what happens to an existing output file\n"
        "  --delete-sources       delete each source once it converted (--keep-sources: keep)\n";
    // The knobs, with the targets that take each.
    const char* metavars[kKnobCount] = {"KBPS", "Q", "N", "1|2|source", "HZ", "8|16|24|source"};
    for (int k = 0; k < kKnobCount; ++k) {
        std::string line = "  " + std::string(kKnobNames[k]) + " " + metavars[k];
        // Each knob line is padded to column 25 and keeps at least one blank, so a longer line is
        // never cut. For example, "  --bitrate KBPS" (16 characters) is padded to 25.
        line.resize(std::max<size_t>(line.size() + 1, 25), ' ');
        std::string targets;
        for (const auto& target : kTargets) {
            if (!KnobRow(target, Knob(k))) continue;
            if (!targets.empty()) targets += ", ";
            targets += target.cliName;
        }
        text += line + targets + "\n";
    }
    text +=
        "  --set KEY=VALUE        set any option for this run, see --list-options\n"
        "  -j, --jobs N           files converted at once (0: one per core, up to 64)\n"
        "  --no-tags              copy no tags or covers into the outputs\n"
        "  -r, --recursive        convert the supported files inside FOLDER arguments; their\n"
        "                         outputs keep the sub-folders they were found in\n"
        "  --flat | --keep-folders\n"
        "                         all outputs in one folder, or sub-folders kept (default)\n"
        "  --name-pattern P       name outputs from their tags (see the manual), e.g.\n"
        "                         '%albumartist%/%album%/%track% %title%'\n"
        "  --update               convert only files whose output is missing or older\n"
        "  --copy-same-format     copy a source already in the target's format as it is\n"
        "  --copy-lossy           copy any lossy source as it is (keeping its format) rather\n"
        "                         than convert it to another lossy format\n"
        "  --verify | --no-verify decode each output and compare it before it is kept\n"
        "                         (default: only when sources are deleted)\n"
        "  --replaygain off|track|album\n"
        "                         write ReplayGain 2.0 tags measured while converting; an\n"
        "                         album is the files of one source folder\n"
        "  --normalize LUFS|off   bring lossy outputs to this loudness, 1 dB under full scale\n"
        "  --files-from FILE      also convert the files FILE names, one a line ('-': standard\n"
        "                         input)\n"
        "  -0, --null             the names in --files-from end with NUL bytes, not newlines\n"
        "  --relative-to DIR      files given one by one under DIR keep their sub-folder of\n"
        "                         it, as if DIR had been walked\n"
        "  -q, --quiet            no progress bars on standard error\n"
        "  --json                 one JSON object per file instead of the tab-separated rows\n"
        "  --lang zh|en           the states in Chinese (default) or English\n"
        "  --info                 describe the files, convert nothing\n"
        "  --write-settings [FILE]\n"
        "                         write the settings this command line describes (into\n"
        "                         ~/.config/vlk without FILE), convert nothing\n"
        "  --list-options         every option: key, type, default, allowed, current value\n"
        "  --list-targets         every target: name, code, extension, kind, label, knobs\n"
        "  --version              print the version\n"
        "  -h, --help             print this help\n"
        "\n"
        "Exit status: 0 when no file failed, 1 when one did or the run was stopped, 2 for a\n"
        "usage error.\n";
    return text;
}

std::string OptionListText(const ConverterSettings& settings, const ConfFile& conf) {
    std::string text;
    // One tab-separated line per row: key, type, default, allowed values, current value, the file
    // it lives in, flags and help.
    for (const auto& row : OptionRows()) {
        text += std::string(row.key) + '\t' + std::string(OptionTypeName(row.type)) + '\t' +
                DefaultText(row) + '\t' + AllowedValuesText(row) + '\t' +
                OptionValue(row, settings, conf) + '\t' +
                (row.store == OptionStore::SettingsFile ? "Settings.dat" : "vlk.conf") + '\t' +
                std::string(row.flags) + '\t' + std::string(row.help) + '\n';
    }
    return text;
}

std::string TargetListText() {
    std::string text;
    for (const auto& target : kTargets) {
        std::string knobs = KnobsOf(target);
        // KnobsOf separates names with ", ". Replacing commas leaves double blanks, which unique
        // collapses, so "--bitrate, --quality" becomes "--bitrate --quality".
        std::replace(knobs.begin(), knobs.end(), ',', ' ');
        knobs.erase(std::unique(knobs.begin(), knobs.end(),
                                [](char a, char b) { return a == ' ' && b == ' '; }),
                    knobs.end());
        text += std::string(target.cliName) + '\t' + std::to_string(target.code) + '\t' +
                std::string(target.extension) + '\t' + (target.lossless ? "lossless" : "lossy") +
                '\t' + std::string(target.label) + '\t' + knobs + '\n';
    }
    return text;
}

}  // namespace vlk::cli
