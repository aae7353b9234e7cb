// SPDX-License-Identifier: GPL-3.0-or-later
// vlkconvert's per-run options: each knob's effect on a real output read back by ffprobe, the
// output place and existing-file policies, every bad value's one line and exit status, --json
// rows read by Python's JSON parser, -r over a folder tree and --write-settings read back.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>

#include "cli/CliTestSupport.h"
#include "cli/JsonText.h"
#include "pipeline/SourceKinds.h"
#include "settings/ConverterSettings.h"
#include "support/TestSupport.h"

namespace vlk {
namespace {

namespace fs = std::filesystem;
using test::Lines;
using test::RunCommand;
using test::ShellQuote;
using test::Vlkconvert;

// sample_fmt, sample_rate, channels, bits_per_sample and bit_rate of the first stream, as ffprobe
// reads them.
std::vector<std::string> Probe(const std::string& path) {
    // ffprobe prints the fields in its own order, not the order asked for; the callers index them
    // as 0 sample_fmt, 1 sample_rate, 2 channels, 3 bits_per_sample, 4 bit_rate.
    std::string out;
    RunCommand(
        "ffprobe -v error -select_streams a:0 -show_entries "
        "stream=sample_fmt,channels,sample_rate,bits_per_sample,bit_rate -of csv=p=0 " +
            ShellQuote(path),
        &out);
    std::vector<std::string> fields;
    std::string field;
    // A field ends at each comma or newline, so one stream line gives five fields with the
    // trailing newline closing the last; two lines would give ten, which the callers' size check
    // rejects.
    for (const char c : out) {
        if (c == ',' || c == '\n') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    return fields;
}

// Monkey's Audio keeps its compression level in the header after the descriptor.
int ApeLevel(const std::string& path) {
    // Returns -1 for a file too short for the header or whose descriptor length points past its
    // end.
    const auto bytes = test::ReadBytes(path);
    if (bytes.size() < 64) return -1;
    // Bytes 8 to 11 hold the descriptor's length, little-endian, with the top byte widened first
    // so 0x80 or more cannot overflow int; if they read 52, the level is the 16-bit value in bytes
    // 52 and 53, and 5000 is stored as 0x88, 0x13.
    const size_t descriptor = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | size_t(bytes[11]) << 24;
    if (descriptor + 2 > bytes.size()) return -1;
    return bytes[descriptor] | bytes[descriptor + 1] << 8;
}

// Searches the raw bytes, so a marker such as LAME's Xing (VBR) or Info (CBR) header tag is found
// wherever it sits.
bool Contains(const std::string& path, std::string_view text) {
    const auto bytes = test::ReadBytes(path);
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).find(text) !=
           std::string_view::npos;
}

// Whether text holds word with neither a letter nor a '-' right before or after it.
bool HasWord(const std::string& text, const std::string& word) {
    // Letters, digits and '-' extend a word, so "-r" is not found inside "--recursive": the match
    // at index 1 has a '-' before it.
    const auto part = [](char c) { return c == '-' || std::isalnum((unsigned char)c); };
    // Searching again from at + 1 lets a rejected match be followed by a later or overlapping one.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !part(text[at - 1])) && (end == text.size() || !part(text[end]))) {
            return true;
        }
    }
    return false;
}

class VlkconvertOptionsTest : public ::testing::Test {
  protected:
    // Each test starts from its own fresh one-second, 16-bit stereo a.wav of two sines; without
    // ffprobe or sox it is skipped.
    void SetUp() override {
        if (!test::HaveTool("ffprobe") || !test::HaveTool("sox")) GTEST_SKIP() << "no ffprobe/sox";
        ASSERT_EQ(RunCommand("sox -n -r 44100 -c 2 -b 16 " + ShellQuote(dir_ / "a.wav") +
                             " synth 1 sine 440 sine 660 vol 0.5"),
                  0);
        // No settings file in the start folder: the defaults, outputs beside the source.
        fs::create_directory(dir_ / "out");
    }
    // Runs vlkconvert in dir_; standard error goes to dir_/err.
    int Run(const std::string& args, std::string* out = nullptr) {
        if (out) out->clear();
        // Running from dir_ makes the relative names in args resolve there and makes dir_ the
        // start folder; settings_ is empty or begins with a space.
        return RunCommand("cd " + ShellQuote(dir_.Path()) + " && " + Vlkconvert() + settings_ +
                              " " + args + " 2>" + ShellQuote(dir_ / "err"),
                          out);
    }
    std::string Err() { return test::ReadText(dir_ / "err"); }
    test::ScratchDir dir_;
    std::string settings_;  // --settings for every run, when set
};

// Each row runs one option set and checks only the fields it fills in; empty strings and an
// apeLevel of 0 mean unchecked.
TEST_F(VlkconvertOptionsTest, EachKnobChangesTheOutput) {
    struct Case {
        std::string args;
        std::string output;
        std::string channels, rate, bits;  // empty: not checked
        std::string bitrate;               // also ">N" or "<N" for a nominal VBR rate
        std::string marker = {};           // bytes the output holds
        int apeLevel = 0;
        std::string sampleFormat = {};
    };
    // The ape rows expect --level 5 to store 5000 in the header and --level 1000 to store 1000,
    // and 8-bit ape to decode as u8p.
    const Case cases[] = {
        {"--target wav --channels 1 --bits 8", "a.wav", "1", "44100", "8", ""},
        {"--target wav --bits 16", "a.wav", "2", "44100", "16", ""},
        {"--target ape --level 5 --channels 1", "a.ape", "1", "44100", "", "", "", 5000},
        {"--target ape --level 1000 --bits 8", "a.ape", "2", "44100", "", "", "", 1000, "u8p"},
        {"--target lame --bitrate 96", "a.mp3", "2", "44100", "", "96000", "Info"},
        {"--target lame --quality 2", "a.mp3", "2", "44100", "", "", "Xing"},
        {"--target lame --rate 22050 --channels 1", "a.mp3", "1", "22050", "", ""},
        {"--target gogo --bitrate 64 --rate 32000", "a.mp3", "2", "32000", "", "64000"},
        {"--target gogo --channels 1 --quality 9", "a.mp3", "1", "44100", "", ""},
        {"--target blade --bitrate 112 --rate 48000 --channels 1", "a.mp3", "1", "48000", "",
         "112000"},
        {"--target ogg --bitrate 96 --rate 16000 --channels 1", "a.ogg", "1", "16000", "", "96000"},
        {"--target ogg --quality 10", "a.ogg", "2", "44100", "", ">400000"},
        {"--target ogg --quality 1", "a.ogg", "2", "44100", "", "<100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        // -o out writes into out/; the output is removed at the end of each row so a later row
        // with the same file name finds none there.
        ASSERT_EQ(Run("-o out " + c.args + " a.wav", &out), 0) << Err();
        const std::string output = dir_ / ("out/" + c.output);
        const auto probe = Probe(output);
        ASSERT_EQ(probe.size(), 5u);
        if (!c.channels.empty()) {
            EXPECT_EQ(probe[2], c.channels);
        }
        if (!c.rate.empty()) {
            EXPECT_EQ(probe[1], c.rate);
        }
        if (!c.bits.empty()) {
            EXPECT_EQ(probe[3], c.bits);
        }
        // The ogg quality rows have no fixed rate, only a bound on the nominal rate ffprobe
        // reports.
        if (c.bitrate.starts_with('>')) {
            EXPECT_GT(std::stol(probe[4]), std::stol(c.bitrate.substr(1)));
        } else if (c.bitrate.starts_with('<')) {
            EXPECT_LT(std::stol(probe[4]), std::stol(c.bitrate.substr(1)));
        } else if (!c.bitrate.empty()) {
            EXPECT_EQ(probe[4], c.bitrate);
        }
        if (!c.marker.empty()) {
            EXPECT_TRUE(Contains(output, c.marker));
        }
        if (!c.sampleFormat.empty()) {
            EXPECT_EQ(probe[0], c.sampleFormat);
        }
        if (c.apeLevel) {
            EXPECT_EQ(ApeLevel(output), c.apeLevel);
        }
        fs::remove(output);
    }
}

// The settings file says out/ and rename; the command-line options win for the run they are given
// to.
TEST_F(VlkconvertOptionsTest, OutputPlaceAndPoliciesOverrideTheSettingsFile) {
    // The settings file sends outputs to out/ and renames.
    ConverterSettings s = DefaultSettings();
    s.general.outputLocation = OutputLocation::OutputFolder;
    s.general.existingFilePolicy = ExistingFilePolicy::Rename;
    // The folder is stored with a trailing slash, the form the --write-settings test also reads
    // back.
    SetOutputFolder(s.general, dir_ / "out/");
    test::WriteSettingsFile(dir_ / "Settings.dat", s);
    fs::create_directory(dir_ / "other");
    const auto sourceSize = fs::file_size(dir_ / "a.wav");

    std::string out;
    // No output option, so the settings' out/ applies.
    ASSERT_EQ(Run("--target ape a.wav", &out), 0) << Err();
    EXPECT_TRUE(fs::exists(dir_ / "out/a.ape"));
    ASSERT_EQ(Run("--target ape -o other a.wav"), 0) << Err();
    EXPECT_TRUE(fs::exists(dir_ / "other/a.ape"));
    // --beside-source, given after --output-dir, decides: the output lands next to the source.
    ASSERT_EQ(Run("--target ape --output-dir=other/ --beside-source a.wav"), 0) << Err();
    EXPECT_TRUE(fs::exists(dir_ / "a.ape"));

    // out/a.ape exists now: the settings rename, the options overwrite or skip.
    test::WriteBytes(dir_ / "out/a.ape", {'o', 'l', 'd'});
    // Under the settings' rename policy the old three-byte file stays and the new output gets a(1)
    // in its name.
    ASSERT_EQ(Run("--target ape a.wav"), 0) << Err();
    EXPECT_TRUE(fs::exists(dir_ / "out/a(1).ape"));
    // A file whose output exists is not even planned under "skip".
    ASSERT_EQ(Run("--target ape --lang en --skip a.wav", &out), 0) << Err();
    EXPECT_EQ(test::Columns(Lines(out).at(0)).at(3), "scheduled");
    // --skip left the three-byte placeholder untouched.
    EXPECT_EQ(fs::file_size(dir_ / "out/a.ape"), 3u);
    ASSERT_EQ(Run("--target ape --skip --overwrite a.wav"), 0) << Err();  // the last one counts
    EXPECT_GT(fs::file_size(dir_ / "out/a.ape"), 3u);
    // --overwrite replaced out/a.ape in place, so no further renamed copy appears.
    EXPECT_FALSE(fs::exists(dir_ / "out/a(2).ape"));

    // Until --delete-sources no run changed the source.
    EXPECT_EQ(fs::file_size(dir_ / "a.wav"), sourceSize);
    // The source goes after its output is written; the settings still send the output to out/.
    ASSERT_EQ(Run("--target ogg --delete-sources a.wav"), 0) << Err();
    EXPECT_FALSE(fs::exists(dir_ / "a.wav"));
    EXPECT_TRUE(fs::exists(dir_ / "out/a.ogg"));
}

// Every bad invocation must exit with 2, print nothing on standard output and exactly one line on
// standard error, converting nothing.
TEST_F(VlkconvertOptionsTest, BadValuesExitWithTwoAndOneLine) {
    fs::create_directory(dir_ / "folder");
    // -qrx is read one letter at a time, so x is the unknown one; "a.wav --jobs" ends before the
    // value; the empty line gives no files at all.
    const std::pair<std::string, std::string> cases[] = {
        {"--bogus a.wav", "unknown option --bogus (see --help)"},
        {"-x a.wav", "unknown option -x (see --help)"},
        {"a.wav --jobs", "--jobs needs a value"},
        {"--json=yes a.wav", "--json takes no value"},
        {"-qrx a.wav", "unknown option -x (see --help)"},
        {"-j 65 a.wav", "-j: 0 (one per core) to 64, not 65"},
        {"--target wma a.wav", "--target: wav|gogo|lame|blade|ogg|ape|flac|opus|aac, not wma"},
        {"--lang fr a.wav", "--lang: zh or en, not fr"},
        {"--bitrate fast a.wav", "--bitrate: not a number: fast"},
        {"", "no files given (see --help)"},
        {"folder", "folder: is a folder (-r converts the files inside it)"},
        {"-o missing a.wav", "--output-dir: not a folder: missing"},
        {"-o a.wav a.wav", "--output-dir: not a folder: a.wav"},
        {"--info --target wav a.wav", "--info takes only --lang, --json and -r"},
        {"--write-settings s.dat a.wav", "--write-settings converts nothing: give it no files"},
        {"--target wav --bitrate 128 a.wav",
         "--bitrate: the wav target has no such setting (it takes --channels, --bits)"},
        {"--target lame --bits 8 a.wav",
         "--bits: the lame target has no such setting (it takes --bitrate, --quality, "
         "--channels, --rate)"},
        {"--target ape --rate 22050 a.wav",
         "--rate: the ape target has no such setting (it takes --level, --channels, --bits)"},
        {"--target ogg --level 3 a.wav",
         "--level: the ogg target has no such setting (it takes --bitrate, --quality, "
         "--channels, --rate)"},
        {"--target lame --bitrate 100 a.wav",
         "--bitrate: lame takes 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, "
         "256 or 320, not 100"},
        {"--target blade --bitrate 8 a.wav",
         "--bitrate: blade takes 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 or "
         "320, not 8"},
        {"--target ogg --rate 22050 a.wav",
         "--rate: ogg takes 8000, 12000, 16000, 24000, 32000, 44100 or 48000, not 22050"},
        {"--target gogo --rate 22050 a.wav", "--rate: gogo takes 32000, 44100 or 48000, not 22050"},
        {"--target lame --quality 10 a.wav", "--quality: lame takes 0 to 9, not 10"},
        {"--target ogg --quality 0 a.wav", "--quality: ogg takes 1 to 10, not 0"},
        {"--target ape --level 6 a.wav", "--level: ape takes 1 to 5, not 6"},
        {"--target wav --channels 3 a.wav", "--channels: 1 or 2, not 3"},
        {"--target ape --bits 24 a.wav", "--bits: 8 or 16, not 24"},
        {"--target lame --bitrate 128 --quality 2 a.wav",
         "--bitrate and --quality: lame encodes either at a bitrate or at a quality, not both"},
    };
    // Afterwards dir_ must still hold only a.wav, out, folder and err, the four entries counted
    // below.
    for (const auto& [args, message] : cases) {
        std::string out;
        EXPECT_EQ(Run(args, &out), 2) << args;
        EXPECT_EQ(out, "") << args;
        EXPECT_EQ(Err(), "vlkconvert: " + message + "\n") << args;
    }
    // Nothing was converted or written.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 4);
}

TEST_F(VlkconvertOptionsTest, HelpAndVersionGoToStandardOutput) {
    std::string out;
    ASSERT_EQ(Run("--help", &out), 0);
    EXPECT_TRUE(out.starts_with("usage: vlkconvert")) << out;
    for (const char* option : {"--output-dir", "--bitrate", "--json", "--write-settings", "-r,"}) {
        EXPECT_NE(out.find(option), std::string::npos) << option;
    }
    // Every option the help names is in the manual page and the bash completion too.
    const auto read = [](const std::string& path) {
        // Paths are relative to VLK_SOURCE_DIR, the source tree given to the compiler.
        return test::ReadText(std::string(VLK_SOURCE_DIR) + "/" + path);
    };
    const std::string manual = read("docs/man/vlkconvert.1");
    const std::string completion = read("src/cli/vlkconvert-completion.bash");
    size_t options = 0;
    // Each " -" in the help starts an option running to the next space, comma, '=' or newline, so
    // "  -r, --recursive" yields -r and --recursive, and "--output-dir=DIR" yields --output-dir; a
    // lone "-" is skipped.
    for (size_t at = out.find(" -"); at != std::string::npos; at = out.find(" -", at + 1)) {
        const size_t end = out.find_first_of(" ,=\n", at + 1);
        const std::string option = out.substr(at + 1, end - at - 1);
        if (option.size() < 2) continue;
        ++options;
        std::string roff;
        // The manual page writes each '-' as "\-", so --json is looked for as \-\-json.
        for (const char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(HasWord(manual, roff)) << option << " not in the manual";
        EXPECT_TRUE(HasWord(completion, option)) << option << " not completed";
    }
    // Counts occurrences, not distinct options; it guards against a scan that finds almost
    // nothing.
    EXPECT_GT(options, 25u);
    // And every kind of file the program reads is offered.
    for (const SourceKind& kind : kSourceKinds) {
        for (const std::string_view extension : kind.extensions) {
            if (extension.empty()) continue;
            // substr(1) drops the extension's leading dot before the search.
            EXPECT_TRUE(HasWord(completion, std::string(extension.substr(1))))
                << extension << " not completed";
        }
    }

    // The err file is rewritten by this run, so an empty Err() means --version wrote nothing to
    // standard error.
    ASSERT_EQ(Run("--version", &out), 0);
    EXPECT_TRUE(out.starts_with("vlkconvert ")) << out;
    EXPECT_EQ(Lines(out).size(), 1u);
    EXPECT_EQ(Err(), "");
}

TEST_F(VlkconvertOptionsTest, QuietDrawsNoProgressOnATerminal) {
    if (!test::HaveTool("script")) GTEST_SKIP() << "no script";
    // script(1) gives the program a terminal; the progress lines clear below themselves.
    for (const bool quiet : {false, true}) {
        std::string out;
        // script -qec runs the command on a pseudo-terminal and passes what it shows to standard
        // output, the typescript going to /dev/null; --overwrite lets the second run write over
        // the first's a.ape.
        ASSERT_EQ(RunCommand("cd " + ShellQuote(dir_.Path()) + " && script -qec " +
                                 ShellQuote(Vlkconvert() + (quiet ? " -q" : "") +
                                            " --target ape --overwrite a.wav") +
                                 " /dev/null",
                             &out),
                  0)
            << out;
        // The erase-below-cursor sequence comes from the progress drawing: present without -q,
        // absent with it, while the file's row is printed either way.
        EXPECT_EQ(out.find("\033[J") == std::string::npos, quiet) << out;
        EXPECT_NE(out.find("a.wav"), std::string::npos) << out;
    }
}

TEST_F(VlkconvertOptionsTest, JsonRowsParseWithOddNamesAndFailures) {
    if (!test::HaveTool("python3")) GTEST_SKIP() << "no python3";
    // A name with a newline, a quote and a tab; one in Chinese; one whose bytes are not UTF-8;
    // a file that is not audio; a missing one.
    const std::string odd = "odd\n\"q\"\t.wav";
    const std::string chinese = "歌曲.wav";
    // The lone byte 0xE9 is not well-formed UTF-8.
    const std::string latin1 = "caf\xE9.wav";
    for (const auto& name : {odd, chinese, latin1}) fs::copy_file(dir_ / "a.wav", dir_ / name);
    test::WriteBytes(dir_ / "text.wav", {'n', 'o'});
    const std::vector<std::string> names{odd, chinese, latin1, "text.wav", "missing.wav"};
    std::string args = "--json --target ape";
    for (const auto& name : names) args += " " + ShellQuote(name);
    std::string out;
    // Status 1 because two of the five fail; the rows go to rows.json, one object per line.
    ASSERT_EQ(Run(args + " >" + ShellQuote(dir_ / "rows.json")), 1);
    EXPECT_NE(Err().find("text.wav: not this format"), std::string::npos) << Err();

    // Python reads each line as one JSON object and prints its fields with the paths as the
    // exact bytes (hex) they stand for.
    const std::string script =
        "import json,os,sys\n"
        "for line in open(sys.argv[1], 'rb'):\n"
        "    o = json.loads(line)\n"
        "    assert sorted(o) == ['format','output','path','reason','size','state','verified'], o\n"
        "    hx = lambda p: '-' if p is None else os.fsencode(p).hex()\n"
        "    print(hx(o['path']), o['size'], o['state'], o['reason'], hx(o['output']), "
        "o['format'] != '', sep='|')\n";
    test::WriteBytes(dir_ / "read.py", std::vector<uint8_t>(script.begin(), script.end()));
    ASSERT_EQ(
        RunCommand("python3 " + ShellQuote(dir_ / "read.py") + " " + ShellQuote(dir_ / "rows.json"),
                   &out),
        0);
    // Lower-case, two digits per byte, the same form as Python's bytes.hex().
    const auto hex = [](const std::string& text) {
        std::string h;
        for (const unsigned char c : text) {
            const char digits[] = "0123456789abcdef";
            h += digits[c >> 4];
            h += digits[c & 15];
        }
        return h;
    };
    const std::string size = std::to_string(fs::file_size(dir_ / "a.wav"));
    std::vector<std::string> expected;
    for (const auto& name : {odd, chinese, latin1}) {
        // Drops ".wav" to build the expected output name beside the source.
        const std::string stem = name.substr(0, name.size() - 4);
        expected.push_back(hex(dir_ / name) + "|" + size + "|done|None|" +
                           hex(dir_ / (stem + ".ape")) + "|True");
    }
    // The failed rows have no output, printed '-', yet a non-empty format; the missing file's size
    // is null, printed None.
    expected.push_back(hex(dir_ / "text.wav") + "|2|failed|not this format|-|True");
    expected.push_back(hex(dir_ / "missing.wav") + "|None|failed|source unreadable|-|True");
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), expected.size()) << out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The missing file's reason goes on with the system's words.
        EXPECT_EQ(lines[i].substr(0, expected[i].size()), expected[i]) << i;
    }
}

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain/path.wav", R"("plain/path.wav")"},
        {"q\"b\\", R"("q\"b\\")"},
        {std::string("\n\t\r\b\f\x01\x1f\x7f", 8), R"("\n\t\r\b\f\u0001\u001f\u007f")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"歌曲 é 😀", "\"歌曲 é 😀\""},
        // Bytes outside well-formed UTF-8 become lone low surrogates, one per byte.
        {"caf\xE9", R"("caf\udce9")"},
        {"\xFF\xFE", R"("\udcff\udcfe")"},
        {"\xE6\xAD", R"("\udce6\udcad")"},                      // cut off
        {"\xC0\xAF", R"("\udcc0\udcaf")"},                      // overlong '/'
        {"\xE0\x80\xAF", R"("\udce0\udc80\udcaf")"},            // overlong, three bytes
        {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},            // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},  // past U+10FFFF
        {"\x80x", R"("\udc80x")"},                              // stray continuation byte
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(JsonString(in), want) << want;
}

// The tree mixes a hidden folder, a hidden file, a text file, an empty folder and an upper-case
// .WAV to show what -r picks.
TEST_F(VlkconvertOptionsTest, RecursiveWalksAFolderTreeForSupportedFiles) {
    const std::string root = dir_ / "tree";
    for (const char* folder : {"tree/sub/deeper", "tree/.hidden", "tree/empty"}) {
        fs::create_directories(dir_ / folder);
    }
    for (const char* file : {"tree/b.wav", "tree/sub/a.WAV", "tree/sub/deeper/c.wav",
                             "tree/.hidden/d.wav", "tree/.e.wav", "tree/notes.txt"}) {
        fs::copy_file(dir_ / "a.wav", dir_ / file);
    }
    std::string out;
    ASSERT_EQ(Run("--info -r tree a.wav", &out), 0) << Err();
    std::vector<std::string> paths;
    for (const auto& line : Lines(out)) paths.push_back(test::Columns(line).at(0));
    // Hidden entries, notes.txt and the empty folder give no row, .WAV counts as WAV, and a.wav
    // follows the tree in argument order.
    EXPECT_EQ(paths, (std::vector<std::string>{"tree/b.wav", "tree/sub/a.WAV",
                                               "tree/sub/deeper/c.wav", "a.wav"}));

    // -qr bundles two flags and --target=ape and -oout attach their values; outputs keep their
    // place under the given folder, so tree/sub/deeper/c.wav lands in out/deeper/c.ape.
    ASSERT_EQ(Run("-qr --target=ape -oout tree/sub", &out), 0) << Err();
    EXPECT_EQ(Lines(out).size(), 2u);
    EXPECT_TRUE(fs::exists(dir_ / "out/a.ape"));
    EXPECT_TRUE(fs::exists(dir_ / "out/deeper/c.ape"));

    // A folder with nothing to convert converts nothing and is no error.
    ASSERT_EQ(Run("-r tree/empty", &out), 0) << Err();
    EXPECT_EQ(out, "");
}

TEST_F(VlkconvertOptionsTest, WriteSettingsMakesAFileTheProgramReadsBack) {
    std::string out;
    // --write-settings with no files stores these options and converts nothing.
    ASSERT_EQ(Run("--target lame --bitrate 192 --channels 1 -o out --skip --delete-sources -j 3 "
                  "--no-tags --write-settings made.dat",
                  &out),
              0)
        << Err();
    EXPECT_EQ(out, "");
    EXPECT_EQ(fs::file_size(dir_ / "made.dat"), kSettingsFileSize);

    SettingsStore store(dir_ / "made.dat");
    ASSERT_TRUE(store.LoadSettings(true));
    const ConverterSettings& s = store.Record();
    EXPECT_EQ(s.targetFormat, 3);
    EXPECT_EQ(s.mp3Lame.bitrateMode, 1);
    EXPECT_EQ(s.mp3Lame.cbrBitrate, 192);
    EXPECT_EQ(s.mp3Lame.channelMode, 1);
    EXPECT_EQ(s.general.outputLocation, OutputLocation::OutputFolder);
    // The output folder is stored as an absolute path with a trailing slash, though given as out.
    EXPECT_EQ(std::string(s.general.outputFolder), dir_ / "out/");
    EXPECT_EQ(s.general.existingFilePolicy, ExistingFilePolicy::Skip);
    EXPECT_EQ(s.general.afterConversion, AfterConversion::DeleteSource);
    EXPECT_EQ(s.filesAtOnce, 3);
    EXPECT_EQ(s.tagOptions & kTagOptionNoTags, kTagOptionNoTags);
    // Everything else is the defaults: the written record is sane as it stands.
    ConverterSettings sanitized = s;
    // Sanitizing changes nothing, so every field left at its default is already within bounds.
    SanitizeSettings(sanitized);
    EXPECT_EQ(EncodeSettings(sanitized), EncodeSettings(s));

    // A run with that file alone converts as the command line said.
    settings_ = " --settings made.dat";
    ASSERT_EQ(Run("--keep-sources a.wav"), 0) << Err();
    const auto probe = Probe(dir_ / "out/a.mp3");
    ASSERT_EQ(probe.size(), 5u);
    // Mono at 192 kbps, as stored in the file.
    EXPECT_EQ(probe[2], "1");
    EXPECT_EQ(probe[4], "192000");
    EXPECT_TRUE(fs::exists(dir_ / "a.wav"));

    // A write failure is a run-time error with status 1, not a usage error with 2, and the message
    // goes on with the system's reason.
    EXPECT_EQ(Run("--write-settings /proc/made.dat"), 1);
    EXPECT_TRUE(Err().starts_with("vlkconvert: cannot write /proc/made.dat: ")) << Err();
}

}  // namespace
}  // namespace vlk
