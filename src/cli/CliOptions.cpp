// Parsing vlkconvert's options and applying them to the settings record.
#include "cli/CliOptions.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include "pipeline/Targets.h"

namespace vlk::cli {
namespace {

constexpr std::string_view kKnobNames[kKnobCount] = {"--bitrate",  "--quality", "--level",
                                                     "--channels", "--rate",    "--bits"};

// Which knobs each target has, in target code order.
constexpr bool kTargetKnobs[kTargetCount][kKnobCount] = {
    // bitrate quality level channels rate bits
    {false, false, false, true, false, true},  // wav
    {true, true, false, true, true, false},    // gogo
    {true, true, false, true, true, false},    // lame
    {true, false, false, true, true, false},   // blade
    {true, true, false, true, true, false},    // ogg
    {false, false, true, true, false, true},   // ape
};

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

template <class List>
std::string ListText(const List& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text += i + 1 == list.size() ? " or " : ", ";
        text += std::to_string(list[i]);
    }
    return text;
}

// Sets an index field and the value field beside it from a list value, as the settings windows
// do; false when the value is not in the list.
template <class List, class V>
bool PickFromList(const List& list, int value, int32_t& index, V& field) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == value) {
            index = int32_t(i);
            field = list[i];
            return true;
        }
    }
    return false;
}

// Sets one knob of the target; an empty string when the value was taken, else what is wrong.
// A mode may be set before its value is refused: a refused record is never used.
std::string ApplyKnob(ConverterSettings& s, const Target& target, Knob knob, int v) {
    using namespace lists;
    const std::string name(kKnobNames[int(knob)]);
    const std::string who = std::string(target.cliName);
    // Takes the value from the list into the index and value fields, or says what the list has.
    const auto pick = [&](const auto& list, int32_t& index, auto& field) -> std::string {
        if (PickFromList(list, v, index, field)) return {};
        return name + ": " + who + " takes " + ListText(list) + ", not " + std::to_string(v);
    };
    const auto outOfRange = [&](int low, int high) {
        return name + ": " + who + " takes " + std::to_string(low) + " to " + std::to_string(high) +
               ", not " + std::to_string(v);
    };
    // MP3 channel modes: 1 mono, 2 stereo, 3 joint or dual; asking for two channels keeps a
    // two-channel mode the settings already chose.
    const auto mp3Channels = [&](int32_t& mode) {
        if (v == 1) {
            mode = 1;
        } else if (mode == 1) {
            mode = 2;
        }
    };
    if (knob == Knob::Channels && v != 1 && v != 2) {
        return name + ": 1 or 2, not " + std::to_string(v);
    }
    if (knob == Knob::Bits && v != 8 && v != 16)
        return name + ": 8 or 16, not " + std::to_string(v);

    switch (target.code) {
        case 1:  // wav
            if (knob == Knob::Channels) s.wavPcm.channelCount = uint16_t(v);
            if (knob == Knob::Bits) s.wavPcm.bytesPerSample = uint16_t(v / 8);
            return {};
        case 2: {  // gogo
            auto& g = s.mp3GoGo;
            switch (knob) {
                case Knob::Bitrate:
                    g.bitrateMode = 1;
                    return pick(kMp3Bitrates, g.bitrateIndex, g.bitrate);
                case Knob::Quality:
                    if (v < 0 || v > 9) return outOfRange(0, 9);
                    g.quality = v;
                    return {};
                case Knob::Channels:
                    mp3Channels(g.channelMode);
                    return {};
                case Knob::Rate:
                    g.sampleRateMode = 2;
                    return pick(kBladeGoGoSampleRates, g.resampleRateIndex, g.resampleRate);
                default:
                    return {};
            }
        }
        case 3: {  // lame
            auto& l = s.mp3Lame;
            switch (knob) {
                case Knob::Bitrate:
                    l.bitrateMode = 1;
                    return pick(kMp3Bitrates, l.cbrBitrateIndex, l.cbrBitrate);
                case Knob::Quality:
                    if (v < 0 || v > 9) return outOfRange(0, 9);
                    l.vbrQuality = v;
                    l.bitrateMode = 3;
                    return {};
                case Knob::Channels:
                    mp3Channels(l.channelMode);
                    return {};
                case Knob::Rate:
                    l.sampleRateMode = 2;
                    return pick(kLameResampleRates, l.resampleRateIndex, l.resampleRate);
                default:
                    return {};
            }
        }
        case 4: {  // blade
            auto& b = s.mp3Blade;
            switch (knob) {
                case Knob::Bitrate:
                    return pick(kBladeBitrates, b.bitrateIndex, b.bitrate);
                case Knob::Channels:
                    mp3Channels(b.channelMode);
                    return {};
                case Knob::Rate:
                    return pick(kBladeGoGoSampleRates, b.sampleRateIndex, b.sampleRate);
                default:
                    return {};
            }
        }
        case 5: {  // ogg
            auto& o = s.oggVorbis;
            switch (knob) {
                case Knob::Bitrate:
                    o.bitrateMode = 2;
                    return pick(kOggBitrates, o.abrBitrateIndex, o.abrBitrate);
                case Knob::Quality:
                    // 1 to 10 as oggenc counts; the record keeps tenths from the top of its list
                    // and its slider stops at 0.1.
                    if (v < 1 || v > 10) return outOfRange(1, 10);
                    o.qualityPosition = 10 - v;
                    o.quality = kOggQualities[size_t(o.qualityPosition)];
                    o.bitrateMode = 1;
                    return {};
                case Knob::Channels:
                    o.channelCount = v;
                    return {};
                case Knob::Rate:
                    o.sampleRateMode = 2;
                    return pick(kOggResampleRates, o.resampleRateIndex, o.resampleRate);
                default:
                    return {};
            }
        }
        case 6: {  // ape
            auto& a = s.apeMonkey;
            switch (knob) {
                case Knob::Level: {
                    // 1 to 5, or Monkey's Audio's own 1000 to 5000.
                    const int level = v >= 1000 && v % 1000 == 0 ? v / 1000 : v;
                    if (level < 1 || level > 5) return outOfRange(1, 5);
                    a.compressionIndex = level - 1;
                    a.compressionLevel = kApeLevels[size_t(level - 1)];
                    return {};
                }
                case Knob::Channels:
                    a.pcm.channelCount = uint16_t(v);
                    return {};
                case Knob::Bits:
                    a.pcm.bytesPerSample = uint16_t(v / 8);
                    return {};
                default:
                    return {};
            }
        }
    }
    return {};
}

std::string KnobsOf(const Target& target) {
    std::string text;
    for (int k = 0; k < kKnobCount; ++k) {
        if (!kTargetKnobs[TargetIndex(target.code)][k]) continue;
        if (!text.empty()) text += ", ";
        text += kKnobNames[k];
    }
    return text;
}

// Splits bundled short flags (-qr, -qj4) into single options, as getopt would; everything from
// "--" on is left as it is.
std::vector<std::string> SplitShortFlags(int argc, char** argv) {
    std::vector<std::string> args;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") break;
        while (arg.size() > 2 && arg[0] == '-' && std::strchr("qrh", arg[1])) {
            args.push_back(arg.substr(0, 2));
            arg = "-" + arg.substr(2);
        }
        args.push_back(std::move(arg));
    }
    for (; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

}  // namespace

bool ParseOptions(int argc, char** argv, Options& o, std::string* error) {
    const std::vector<std::string> args = SplitShortFlags(argc, argv);
    const int count = int(args.size());
    for (int i = 0; i < count; ++i) {
        std::string_view arg = args[size_t(i)];
        if (arg == "--") {
            for (++i; i < count; ++i) o.files.push_back(args[size_t(i)]);
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            o.files.emplace_back(arg);
            continue;
        }
        // --name=value, --name value, -j4 or -j 4.
        std::string_view name = arg;
        std::optional<std::string_view> attached;
        if (arg.starts_with("--")) {
            if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                attached = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2) {
            name = arg.substr(0, 2);
            attached = arg.substr(2);
        }
        bool valueUsed = false;
        const auto value = [&]() -> std::optional<std::string_view> {
            valueUsed = true;
            if (attached) return attached;
            if (i + 1 < count) return std::string_view(args[size_t(++i)]);
            *error = std::string(name) + " needs a value";
            return std::nullopt;
        };

        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "--info") {
            o.info = true;
        } else if (name == "--no-tags") {
            o.noTags = true;
        } else if (name == "--quiet" || name == "-q") {
            o.quiet = true;
        } else if (name == "--json") {
            o.json = true;
        } else if (name == "--recursive" || name == "-r") {
            o.recursive = true;
        } else if (name == "--beside-source") {
            o.location = OutputLocation::BesideSource;
        } else if (name == "--overwrite") {
            o.existing = ExistingFilePolicy::Overwrite;
        } else if (name == "--rename") {
            o.existing = ExistingFilePolicy::Rename;
        } else if (name == "--skip") {
            o.existing = ExistingFilePolicy::Skip;
        } else if (name == "--delete-sources") {
            o.after = AfterConversion::DeleteSource;
        } else if (name == "--keep-sources") {
            o.after = AfterConversion::KeepSource;
        } else if (name == "--lang") {
            const auto text = value();
            if (!text) return false;
            if (*text != "zh" && *text != "en") {
                *error = "--lang: zh or en, not " + std::string(*text);
                return false;
            }
            o.english = *text == "en";
        } else if (name == "--settings") {
            const auto text = value();
            if (!text) return false;
            o.settingsPath = *text;
        } else if (name == "--write-settings") {
            const auto text = value();
            if (!text) return false;
            o.writeSettingsPath = *text;
        } else if (name == "--output-dir" || name == "-o") {
            const auto text = value();
            if (!text) return false;
            if (text->empty()) {
                *error = std::string(name) + " needs a folder";
                return false;
            }
            o.outputDir = *text;
            o.location = OutputLocation::OutputFolder;
        } else if (name == "--target") {
            const auto text = value();
            if (!text) return false;
            const Target* target = TargetByCliName(*text);
            if (!target) {
                *error = "--target: " + CliNameList() + ", not " + std::string(*text);
                return false;
            }
            o.targetCode = target->code;
        } else if (name == "--jobs" || name == "-j") {
            // 0 is one per core, as in the settings file.
            const auto text = value();
            if (!text) return false;
            const auto n = ParseInt(*text);
            if (!n || *n < 0 || *n > kMaxFilesAtOnce) {
                *error = std::string(name) + ": 0 (one per core) to " +
                         std::to_string(kMaxFilesAtOnce) + ", not " + std::string(*text);
                return false;
            }
            o.jobs = *n;
        } else if (const auto* knob = std::find(std::begin(kKnobNames), std::end(kKnobNames), name);
                   knob != std::end(kKnobNames)) {
            const auto text = value();
            if (!text) return false;
            const auto n = ParseInt(*text);
            if (!n) {
                *error = std::string(name) + ": not a number: " + std::string(*text);
                return false;
            }
            o.knobs[knob - std::begin(kKnobNames)] = *n;
        } else {
            *error = "unknown option " + std::string(arg) + " (see --help)";
            return false;
        }
        if (attached && !valueUsed) {
            *error = std::string(name) + " takes no value";
            return false;
        }
    }
    return true;
}

bool ApplyOptions(const Options& o, ConverterSettings& s, std::string* error) {
    if (o.targetCode) s.targetFormat = *o.targetCode;
    if (o.jobs) s.filesAtOnce = uint8_t(*o.jobs);
    if (o.noTags) s.tagOptions |= kTagOptionNoTags;
    if (o.existing) s.general.existingFilePolicy = *o.existing;
    if (o.after) s.general.afterConversion = *o.after;
    if (o.location) s.general.outputLocation = *o.location;
    if (!o.outputDir.empty()) {
        namespace fs = std::filesystem;
        std::error_code ec;
        std::string folder = fs::absolute(o.outputDir, ec).lexically_normal().string();
        if (ec || !fs::is_directory(folder, ec)) {
            *error = "--output-dir: not a folder: " + o.outputDir;
            return false;
        }
        if (!folder.ends_with('/')) folder += '/';
        if (folder.size() >= sizeof s.general.outputFolder) {
            *error = "--output-dir: path longer than " +
                     std::to_string(sizeof s.general.outputFolder - 1) + " bytes";
            return false;
        }
        if (s.general.outputLocation == OutputLocation::OutputFolder) {
            SetOutputFolder(s.general, folder);
        }
    }

    const Target* target = TargetByCode(s.targetFormat);
    if (!target) {
        *error = "the settings name no target";
        return false;
    }
    const auto given = [&](Knob k) { return o.knobs[int(k)].has_value(); };
    if ((target->code == 3 || target->code == 5) && given(Knob::Bitrate) && given(Knob::Quality)) {
        *error = "--bitrate and --quality: " + std::string(target->cliName) +
                 " encodes either at a bitrate or at a quality, not both";
        return false;
    }
    for (int k = 0; k < kKnobCount; ++k) {
        if (!o.knobs[k]) continue;
        if (!kTargetKnobs[TargetIndex(target->code)][k]) {
            *error = std::string(kKnobNames[k]) + ": the " + std::string(target->cliName) +
                     " target has no such setting (it takes " + KnobsOf(*target) + ")";
            return false;
        }
        const std::string problem = ApplyKnob(s, *target, Knob(k), *o.knobs[k]);
        if (!problem.empty()) {
            *error = problem;
            return false;
        }
    }
    // Every value above was taken from the record's own lists; this only guards the invariant
    // that readers of the record never index outside a list.
    SanitizeSettings(s);
    s.checkValue = ComputeSettingsCheckValue(s);
    return true;
}

std::string HelpText() {
    return "usage: vlkconvert [OPTION]... FILE|FOLDER...\n"
           "       vlkconvert --info [--lang zh|en] [--json] [-r] FILE|FOLDER...\n"
           "       vlkconvert [OPTION]... --write-settings FILE\n"
           "Converts audio files with the settings of Settings.dat in the current folder;\n"
           "the options change them for this run only.\n"
           "\n"
           "  --settings FILE        read the settings from FILE\n"
           "  --target T             " +
           CliNameList() +
           "\n"
           "  -o, --output-dir DIR   write the outputs into DIR\n"
           "      --beside-source    write each output beside its source\n"
           "  --overwrite | --rename | --skip\n"
           "                         what happens to an existing output file\n"
           "  --delete-sources       delete each source once it converted (--keep-sources: keep)\n"
           "  --bitrate KBPS         gogo, lame (constant), blade, ogg (average)\n"
           "  --quality Q            lame: VBR quality 0 (best) to 9; gogo: encoder quality\n"
           "                         0 (best) to 9; ogg: 1 to 10\n"
           "  --level N              ape: compression level 1 (fast) to 5 (insane)\n"
           "  --channels 1|2         every target\n"
           "  --rate HZ              gogo, lame, blade, ogg: output sample rate\n"
           "  --bits 8|16            wav, ape\n"
           "  -j, --jobs N           files converted at once (0: one per core, up to 64)\n"
           "  --no-tags              copy no tags or covers into the outputs\n"
           "  -r, --recursive        convert the supported files inside FOLDER arguments\n"
           "  -q, --quiet            no progress bars on standard error\n"
           "  --json                 one JSON object per file instead of the tab-separated rows\n"
           "  --lang zh|en           the states in Chinese (default) or English\n"
           "  --info                 describe the files, convert nothing\n"
           "  --write-settings FILE  write the settings this command line describes, convert "
           "nothing\n"
           "  --version              print the version\n"
           "  -h, --help             print this help\n"
           "\n"
           "Exit status: 0 when no file failed, 1 when one did or the run was stopped, 2 for a\n"
           "usage error.\n";
}

}  // namespace vlk::cli
