// pelorin-cli as a process: what a script sees on stdout, stderr and in the
// exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Breed.h"
#include "GoldenRandomize.h"
#include "FolderSnapshot.h"
#include "HexBytes.h"
#include "Locks.h"
#include "Morph.h"
#include "ParamTable.h"
#include "PelorinVersion.h"
#include "Sound.h"
#include "SysExText.h"

namespace fs = std::filesystem;

namespace {

// Matches the limit named in the "more than 64 MiB" message: 64 << 20 is 67108864 bytes.
// BadInputFilesAreRefusedWhole makes one file of exactly this size and one a byte larger, so both
// sides of the edge are tried.
constexpr std::uintmax_t kMaxInput = std::uintmax_t{64} << 20;

// What one shell command left behind. The status starts at -1, which no exit code can be (they run
// from 0 to 255), so a command that did not exit by itself cannot pass for a success or for an
// expected failure.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Gives each test an empty folder of its own and runs commands with that folder as the current
// one. That is why the tests can use bare file names like r.syx in the command and File("r.syx")
// on the C++ side for the same file.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart, and the test name
        // keeps the tests within one process apart.
        m_dir = fs::temp_directory_path() / ("pelorin-cli-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path File(const std::string& name) const { return m_dir / name; }

    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // next command sees the whole file. Binary mode and an explicit length keep zero bytes and
    // line ends as they are; empty bytes still create the file.
    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A file that cannot be opened reads as an empty string, so a missing output file shows up as
    // a failed comparison, not as an error here.
    static std::string Slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Runs `command` through the shell in the test's folder; stdin from `input`.
    Result Shell(const std::string& command, const std::string& input = "") const {
        // These three files have the same names in every call and are overwritten by the next one.
        // The Result therefore holds copies of their contents, and a test can compare the results
        // of several runs.
        const fs::path in = File("stdin"), out = File("stdout"), err = File("stderr");
        std::ofstream(in, std::ios::binary) << input;
        // The redirections follow the command text, so in a chain such as "a && b" or a pipeline
        // they belong to the last command alone. A caller that wants the output of the whole chain
        // puts it in braces, as OutputGoesWhereThePathLeads does.
        const std::string line = "cd '" + m_dir.string() + "' && " + command + " <'" + in.string() + "' >'" +
                                 out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(line.c_str());
        Result r;
        // system() returns a wait status, not the exit code, so it has to be unpacked before a
        // test can compare it with 0, 1 or 2. If the shell was ended by a signal there is no exit
        // code and -1 stands in.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }

    // Runs the tool with `args` as the shell reads them.
    Result Run(const std::string& args, const std::string& input = "") const {
        // The tool's path is quoted because it may hold spaces. The arguments are left bare so
        // that the shell splits them and turns '' into a real empty argument, which the empty-name
        // cases depend on.
        return Shell(std::string("'") + PELORIN_CLI + "' " + args, input);
    }

    // The newline that ends the text adds no empty entry: "a\nb\n" and "a\nb" both give two lines,
    // and empty text gives none. The line counts in the tests rest on this.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    fs::path m_dir;
};

// "Init Patch" as the synth receives it.
const char* const kInitHex =
    "F0 33 7F 09 20 04 00 49 6E 69 74 20 50 61 74 63 68 20 20 20 20 20 20 0D 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 78 00 1E 00 16 10 00 10 40 10 70 6F 14 0C 70 1F 79 16 16 78 5E 18 40 10 00 12 66 02 39 07 40 00 "
    "00 00 00 00 00 09 70 05 39 00 00 03 31 5C 02 44 2C 2C 2B 07 40 10 44 08 48 29 10 42 20 48 00 02 25 20 07 7F "
    "7E 01 2E 70 03 76 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3F 40 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 20 00 48 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 00 00 00 00 00 00 00 00 10 00 07 06 03 40 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
    "00 00 00 00 01 40 38 40 F7";

}  // namespace

TEST_F(Cli, InitPrintsTheInitialMessage) {
    const Result r = Run("init");
    EXPECT_EQ(r.status, 0) << r.err;
    // Compared as text, not as bytes, so this also fixes the output format: upper-case digits,
    // single spaces, one line and one newline at the end.
    EXPECT_EQ(r.out, std::string(kInitHex) + "\n");
    EXPECT_EQ(r.err, "");
}

// --seed stands for the calendar time a patch is built at, so the tool gives
// the window's sound for that second, click after click.
TEST_F(Cli, RandomizeSeedGivesTheGoldenSounds) {
    // The options on the command line must repeat the inputs of the golden case. Both sides go
    // through FromHex, so only the bytes count here and not how the hex is spaced.
    const golden::RandomizeCase& first = golden::kRandomizeCases[0];
    EXPECT_EQ(FromHex(Run("randomize --seed 1 --date 24/05/17").out), FromHex(first.message));
    const golden::RandomizeCase& second = golden::kRandomizeCases[4];
    // The golden message is the one after the second draw, which is why --count is 2 below and
    // only lines[1] is compared. If the table's case had another number of calls, the wrong draw
    // would be judged.
    ASSERT_EQ(second.calls, 2);
    const std::vector<std::string> lines =
        Lines(Run("randomize --seed 42 --morph aftertouch,keyboard --date 99/12/31 --count 2").out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FromHex(lines[1]), FromHex(second.message));
}

TEST_F(Cli, RandomizeCountWritesARawSyxFile) {
    const Result r = Run("randomize --seed 5 --count 3 --date 24/05/17 -o three.syx");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string file = Slurp(File("three.syx"));
    // A sound is 261 bytes and the file has nothing between sounds, so three take 783 bytes. Sound
    // i starts at i * 261 and its last byte is 260 further on: the third runs from 522 to 782.
    ASSERT_EQ(file.size(), 3u * 261);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(file[i * 261]), 0xF0);
        EXPECT_EQ(static_cast<unsigned char>(file[i * 261 + 260]), 0xF7);
    }
    // K clicks give K different sounds; the same seed gives the same K sounds as hex.
    EXPECT_NE(file.substr(0, 261), file.substr(261, 261));
    // The run is repeated without -o to get hex in place of raw bytes. With seed and date both
    // fixed, the two outputs must hold the same three sounds in the same order.
    const std::vector<std::string> lines = Lines(Run("randomize --seed 5 --count 3 --date 24/05/17").out);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Bytes fromHex = FromHex(lines[i]);
        EXPECT_EQ(std::string(fromHex.begin(), fromHex.end()), file.substr(i * 261, 261));
    }
}

// Checks the switches by their effect on the values: a group that is switched off must come out as
// all zeros in the decoded sound.
TEST_F(Cli, MorphSwitchesReachTheSound) {
    struct Case {
        const char* options;
        std::vector<bool> groupZero;  // wheel, aftertouch, velocity, keyboard
    };
    // The order in which --morph lists its names does not matter: "keyboard,aftertouch" switches
    // on groups 1 and 3 of the table order, so groups 0 and 2 are expected to be zero. With no
    // option at all, all four groups are on.
    const std::vector<Case> cases = {
        {"--no-morph", {true, true, true, true}},
        {"--morph wheel", {false, true, true, true}},
        {"--morph keyboard,aftertouch", {true, false, true, false}},
        {"", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Each round writes r.syx again, and without --force the second round would be refused
        // because the file exists.
        const Result r = Run(std::string("randomize --seed 9 --date 24/05/17 -o r.syx --force ") + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> rows = Lines(Run("decode r.syx").out);
        // The name line plus 234 parameter rows.
        ASSERT_EQ(rows.size(), 235u);
        for (int group = 0; group < 4; ++group) {
            int nonZero = 0;
            // The four groups lie one after another from row 103, 26 rows each: group 0 is rows
            // 103 to 128 and group 3 is rows 181 to 206.
            for (int row = 103 + group * 26; row < 129 + group * 26; ++row) {
                const std::string& line = rows[static_cast<std::size_t>(row) + 1];
                // The value is what follows the last tab. Searching from the end makes this
                // independent of the label, which may be empty.
                nonZero += line.substr(line.rfind('\t') + 1) != "0" ? 1 : 0;
            }
            // The two sides are not symmetrical. Off means every one of the 26 values is 0, but on
            // can only promise that some value is not, since a random draw may well give a 0 for a
            // single row.
            if (c.groupZero[static_cast<std::size_t>(group)])
                EXPECT_EQ(nonZero, 0) << c.options << " group " << group;
            else
                EXPECT_GT(nonZero, 0) << c.options << " group " << group;
        }
    }
}

TEST_F(Cli, DecodeAndPanicReadFilesAndPipes) {
    ASSERT_EQ(Run("randomize --seed 3 --date 24/05/17 -o r.syx").status, 0);
    const std::vector<std::string> rows = Lines(Run("decode r.syx").out);
    ASSERT_EQ(rows.size(), 235u);
    // The 14 characters are "name", a tab and the nine of "24/05/17-". What follows in the name is
    // left out of the check.
    EXPECT_EQ(rows[0].substr(0, 14), "name\t24/05/17-");
    EXPECT_EQ(rows[1], "0\tOS Version number\t120");
    // Row 97 has no label, so two tabs stand side by side. The expected text borrows the value
    // from the line itself, from character 4 on, so only the index and the empty label are
    // checked.
    EXPECT_EQ(rows[98], "97\t\t" + rows[98].substr(4));

    // The tool's hex output pipes back in.
    const Result hex = Run("randomize --seed 3 --date 24/05/17");
    // The first run wrote raw bytes with -o and this one gives hex on standard output. Equal
    // decodings show that decode takes both forms, from a file and from a pipe.
    EXPECT_EQ(Run("decode -", hex.out).out, Run("decode r.syx").out);

    const Result panic = Run("panic r.syx");
    ASSERT_EQ(panic.status, 0) << panic.err;
    // panic prints its message as hex when it has no -o, so its output can be fed straight to
    // decode. Row 14 is then quiet[15], again because of the name line.
    const std::vector<std::string> quiet = Lines(Run("decode -", panic.out).out);
    EXPECT_EQ(quiet[0], "name\t!Panic!      RND");
    EXPECT_EQ(quiet[15], "14\tAmp Release\t0");
    EXPECT_EQ(quiet[16], "15\tOutput Level\t10");

    const Result json = Run("decode --json r.syx");
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(json.out.substr(0, 18), "{\"name\":\"24/05/17-");
    // The row without a label must still appear in the JSON, with an empty string for its label.
    EXPECT_NE(json.out.find("{\"index\":97,\"label\":\"\",\"value\":"), std::string::npos);
    EXPECT_EQ(json.out.back(), '\n');
}

// Bad input: one line on stderr naming what is wrong, exit status 1, nothing on stdout.
void ExpectOneLine(const Result& r, const std::string& what, const std::string& says) {
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.out, "") << what;
    // Exactly one newline: a usage text printed after the message would fail here, and so would a
    // message with no line end. The callers loop over many commands, so each check names the one
    // it is about.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << what << ": " << r.err;
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the tool's name.
    EXPECT_EQ(r.err.rfind("pelorin-cli: ", 0), 0u) << what << ": " << r.err;
}

TEST_F(Cli, BadOptionsGetOneClearLine) {
    // `says` is a part of the expected line, not all of it. It is chosen to tell the intended
    // complaint from the others that the same command could raise.
    struct Case {
        const char* args;
        const char* says;
    };
    // Some values sit right at an edge. 4294967296 is 2 to the power 32, one more than a 32-bit
    // seed can hold; 101 is one above the highest percentage; 23/02/29 is a day that 2023 did not
    // have. The breed case with three FILEs counts sounds, not files: one in good.syx and two for
    // each mention of two.syx make 5.
    const std::vector<Case> cases = {
        {"decode good.syx --bogus", "unknown option '--bogus'"},
        {"decode", "expected one FILE"},
        {"frobnicate", "unknown command 'frobnicate'"},
        {"help frobnicate", "help takes one COMMAND"},
        {"randomize --seed x", "--seed takes a whole number"},
        {"randomize --seed 4294967296", "--seed takes a whole number"},
        {"randomize --count 0", "--count takes a whole number"},
        {"randomize --morph wheel,pitch", "not 'wheel,pitch'"},
        {"randomize --morph wheel --no-morph", "exclude each other"},
        {"randomize --date 2024-05-17", "--date takes a calendar date as YY/MM/DD, not '2024-05-17'"},
        {"randomize --date 23/02/29", "--date takes a calendar date"},
        {"randomize --date 24/13/45", "--date takes a calendar date"},
        {"randomize --date 24/04/31", "--date takes a calendar date"},
        {"randomize --date 24/00/10", "--date takes a calendar date"},
        {"randomize --seed", "needs a value"},
        {"randomize --seed 1 --count 2 --seed 1", "option --seed is given more than once"},
        {"randomize --no-morph --no-morph", "option --no-morph is given more than once"},
        {"decode --json good.syx --json", "option --json is given more than once"},
        {"panic good.syx -o a.syx -o b.syx", "option -o is given more than once"},
        {"receive --in a --out b --in a", "option --in is given more than once"},
        {"send good.syx --out a --out b", "option --out is given more than once"},
        {"randomize -o /nonexistent-dir/x.syx", "cannot write /nonexistent-dir/x.syx: No such file or directory"},
        {"randomize --lock 3", "--lock needs --from FILE"},
        {"randomize --amount 25", "--amount needs --from FILE"},
        {"randomize --from good.syx --amount 101", "--amount takes a whole number from 0 to 100"},
        {"randomize --from good.syx --lock 3,osc,lfo9", "--lock: item 3 (\"lfo9\")"},
        {"randomize --from two.syx", "--from takes a file with one sound; two.syx holds 2"},
        {"randomize --from missing.syx", "missing.syx cannot be opened: No such file"},
        {"randomize --library lib.sqlite", "--library goes with --keep"},
        {"receive --in a --out b --library lib.sqlite", "--library goes with --keep"},
        {"breed", "breed takes the FILEs of 1 to 4 parent sounds"},
        {"breed good.syx two.syx two.syx", "breed takes 1 to 4 parent sounds; the FILEs hold 5"},
        {"breed good.syx --amount 101", "--amount takes a whole number from 0 to 100"},
        {"breed good.syx --count 0", "--count takes a whole number from 1 to 1000"},
        {"breed good.syx --lock 300", "--lock: item 1 (\"300\") goes past the last row"},
        {"breed good.syx --seed -1", "--seed takes a whole number"},
        {"breed good.syx --morph wheel --no-morph", "exclude each other"},
        {"breed missing.syx", "missing.syx cannot be opened"},
        {"morph good.syx good.syx", "morph needs --at P"},
        {"morph good.syx --at 5", "morph takes two FILEs"},
        {"morph good.syx good.syx --at 101", "--at takes a whole number from 0 to 100"},
        {"morph good.syx two.syx --at 5", "B takes a file with one sound; two.syx holds 2"},
        {"diff good.syx", "diff takes two FILEs"},
        {"diff two.syx good.syx", "A takes a file with one sound; two.syx holds 2"},
        {"diff good.syx good.syx --color", "unknown option '--color'"},
        // An empty device name would match every device.
        {"send good.syx --out ''", "--out takes a device name (see the ports command), not an empty one"},
        {"send good.syx --out x --verify --in ''", "--in takes a device name"},
        {"receive --in '' --out x", "--in takes a device name"},
        {"play --out ''", "--out takes a device name"},
        {"init --force", "--force goes with -o FILE"},
    };
    // The cases count on what is in the folder: good.syx holds one sound, two.syx holds two, and
    // missing.syx must not exist.
    Write("good.syx", FromHex(kInitHex));
    Write("two.syx", FromHex(std::string(kInitHex) + " " + kInitHex));
    for (const Case& c : cases) ExpectOneLine(Run(c.args), c.args, c.says);
}

// From a sound of the user's: locked rows keep its values (the rest is what
// the same seed draws without locks), and --amount moves part of the way.
TEST_F(Cli, RandomizeFromASoundKeepsLockedRowsAndVaries) {
    // The starting sound comes from seed 1 and all later runs use seed 2, so a row can be traced:
    // it holds either the value of the starting sound or the one that seed 2 draws.
    ASSERT_EQ(Run("randomize --seed 1 --date 24/05/17 -o from.syx").status, 0);
    // The size check is an EXPECT because googletest's ASSERT macros return without a value and
    // cannot be used in a lambda that returns the rows.
    const auto values = [&](const std::string& args) {
        std::vector<std::string> rows = Lines(Run(args).out);
        EXPECT_EQ(rows.size(), 235u) << args;
        return rows;
    };
    const std::vector<std::string> from = values("decode from.syx");
    ASSERT_EQ(Run("randomize --seed 2 --date 24/05/17 --from from.syx -o r.syx").status, 0);
    const std::vector<std::string> free = values("decode r.syx");
    ASSERT_EQ(Run("randomize --seed 2 --date 24/05/17 --from from.syx --lock 0-10,amp-env -o l.syx").status, 0);
    const std::vector<std::string> locked = values("decode l.syx");
    // The last row is the checksum, which follows the others.
    for (std::size_t line = 1; line + 1 < from.size(); ++line) {
        const int row = static_cast<int>(line) - 1;
        // 0-10 is given by number and amp-env stands for rows 11 to 14, so together rows 0 to 14
        // must keep their values.
        const bool isLocked = row <= 10 || (row >= 11 && row <= 14);
        // An unlocked row must equal the draw made without locks, not merely differ from the
        // starting sound. This catches a lock that skips a random number and so shifts all the
        // draws after it.
        EXPECT_EQ(locked[line], isLocked ? from[line] : free[line]) << "row " << row;
    }
    ASSERT_EQ(Run("randomize --seed 2 --date 24/05/17 --from from.syx --amount 0 -o v.syx").status, 0);
    const std::vector<std::string> none = values("decode v.syx");
    // A variation is marked by VAR in the last three characters of the name, even when an amount
    // of 0 has changed no value.
    EXPECT_EQ(none[0].substr(none[0].size() - 3), "VAR");
    // Name line and checksum row are cut off both sides, since the new name is meant to differ.
    // The round brackets matter: with braces, the vector would be one of two iterators instead of
    // the lines between them.
    EXPECT_EQ(std::vector(none.begin() + 1, none.end() - 1), std::vector(from.begin() + 1, from.end() - 1));
}

// --keep puts what randomize made into the library, each with what makes it
// again: the seed and its place in the run.
TEST_F(Cli, RandomizeKeepsWhatItMadeWithTheSeed) {
    ASSERT_EQ(Run("randomize --seed 10 --count 3 --date 24/05/17 --keep --library lib.sqlite -o made.syx").status, 0);
    const std::vector<std::string> rows = Lines(Run("library list --library lib.sqlite").out);
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_NE(rows[i].find("randomized: seed 10, draw " + std::to_string(3 - i) + ","), std::string::npos) << rows[i];
    // The third one kept is the third the seed makes.
    ASSERT_EQ(Run("library export 3 -o three.syx --library lib.sqlite").status, 0);
    // at() throws if the tool printed fewer than three lines, which fails the test instead of
    // reading past the end.
    const std::string third = Lines(Run("randomize --seed 10 --count 3 --date 24/05/17").out).at(2);
    // The newline that Lines removed is put back. The exported file and the hex line are compared
    // through decode, so the name and every row must agree.
    EXPECT_EQ(Run("decode three.syx").out, Run("decode -", third + "\n").out);
}

// YY is 20YY: 2000 and 2024 had a 29 February.
TEST_F(Cli, DateTakesEveryCalendarDay) {
    for (const std::string date : {"24/02/29", "00/02/29", "99/12/31", "01/01/01"}) {
        // --force because each date writes to the same r.syx.
        const Result r = Run("randomize --seed 1 -o r.syx --force --date " + date);
        ASSERT_EQ(r.status, 0) << date << ": " << r.err;
        EXPECT_EQ(Lines(Run("decode r.syx").out).at(0).substr(0, 14), "name\t" + date + "-") << date;
    }
}

// Asking never runs the command, wherever --help or --version stands.
TEST_F(Cli, HelpAndVersionOnEveryCommand) {
    // Every command answers --version with this same line, the tool's own version and nothing
    // about the command.
    const std::string version = std::string("pelorin-cli ") + PELORIN_VERSION + "\n";
    for (const std::string command :
         {"init", "randomize", "breed", "morph", "diff", "panic", "decode", "features", "ports", "receive", "send"}) {
        const Result help = Run(command + " --help");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_EQ(help.out.rfind("usage: pelorin-cli " + command, 0), 0u) << command << ": " << help.out;
        EXPECT_EQ(help.err, "") << command;
        // "help X" and "X --help" must give the same text, so the two ways of asking cannot drift
        // apart.
        EXPECT_EQ(Run("help " + command).out, help.out) << command;
        const Result v = Run(command + " --version");
        EXPECT_EQ(v.status, 0) << command;
        EXPECT_EQ(v.out, version) << command;
    }
    // The file does not exist and the device name is made up, so if the command ran at all the
    // exit status could not be 0. The option stands last to show that it is found after other
    // arguments have been read.
    const Result late = Run("send missing.syx --out nowhere -h");
    EXPECT_EQ(late.status, 0) << late.err;
    EXPECT_EQ(late.out.rfind("usage: pelorin-cli send FILE --out NAME [--gap MS]", 0), 0u) << late.out;
    EXPECT_EQ(Run("--version").out, version);
    const Result all = Run("--help");
    EXPECT_EQ(all.status, 0);
    // The two leading spaces tie the match to an entry in the list of commands; the bare word
    // could also turn up elsewhere in the text.
    for (const char* command : {"  init", "  randomize", "  breed", "  morph", "  diff", "  panic", "  decode",
                                "  features", "  ports", "  receive", "  send"})
        EXPECT_NE(all.out.find(command), std::string::npos) << command;
    // With no command the same help text is printed, but as an error: on stderr and with status 1,
    // so that a script does not take it for output.
    const Result none = Run("");
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, all.out);
}

// pelorin-vsynth's options are read before any MIDI port is opened.
TEST_F(Cli, VirtualSynthOptions) {
    // Another program than the one Run starts, so these tests call Shell themselves. The space at
    // the end separates the quoted path from the options added to it.
    const std::string vsynth = std::string("'") + PELORIN_VSYNTH + "' ";
    // --help wins although a valid option comes before it.
    const Result help = Shell(vsynth + "--delay 5 --help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: pelorin-vsynth", 0), 0u) << help.out;
    const Result v = Shell(vsynth + "--version");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("pelorin-vsynth ") + PELORIN_VERSION + "\n");

    struct Case {
        const char* args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"--delay 5 --delay 6", "option --delay is given more than once"},
        {"--short --short", "option --short is given more than once"},
        {"--delay soon", "--delay takes milliseconds, a whole number from 0, not 'soon'"},
        {"--delay -1", "not '-1'"},
        {"--delay 99999999999", "not '99999999999'"},
        {"--name", "option --name needs a value"},
        {"--name ''", "--name must not be empty"},
        {"--short --no-answer", "--short and --no-answer exclude each other"},
    };
    for (const Case& c : cases) {
        const Result r = Shell(vsynth + c.args);
        // This program reports bad options with status 2 and under its own name, where pelorin-cli
        // uses 1, so ExpectOneLine does not fit and its checks are written out here.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(r.err.rfind("pelorin-vsynth: ", 0), 0u) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    }
}

// Every kind of file that is not all sounds, read by each command that reads
// one. send must give up before it looks for a MIDI port, so the missing port
// never shows.
TEST_F(Cli, BadInputFilesAreRefusedWhole) {
    const Bytes good = FromHex(kInitHex);
    // Makes a copy of the good sound with one byte replaced, so each case has a single thing wrong
    // and the message can be tied to it. at() throws on an index outside the 261 bytes.
    const auto with = [&](std::size_t at, unsigned char value) {
        Bytes b = good;
        b.at(at) = value;
        return b;
    };
    // The first 100 bytes of a sound: it starts with F0 and has no F7. Put before or after a whole
    // sound, it gives the two ways in which a message can lack its end.
    const Bytes cut(good.begin(), good.begin() + 100);
    // A complete message from F0 to F7, but only 8 bytes long, so length is what rules it out.
    const Bytes dumpRequest = FromHex("F0 33 7F 09 30 04 00 F7");
    Bytes badChecksum = good;
    // Flipping the lowest bit keeps the byte below 0x80, so the length, the header and the range
    // check still pass and the checksum is the first thing to fail. Byte 100 lies beyond the name,
    // which the checksum does not cover.
    badChecksum[100] ^= 0x01;
    const std::string goodHex = std::string(kInitHex) + "\n";

    fs::create_directory(File("folder"));
    Write("sparse-over.syx", {});
    // Growing an empty file this way fills it with zeros without writing them, so 64 MiB need not
    // be produced for the test.
    fs::resize_file(File("sparse-over.syx"), kMaxInput + 1);
    Write("sparse-limit.syx", {});
    fs::resize_file(File("sparse-limit.syx"), kMaxInput);
    const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };

    // No content means that nothing is written: the path exists already, is a device or standard
    // input, or has to be missing. That differs from an empty Bytes, which writes a file of no
    // bytes.
    struct Case {
        const char* file;
        std::optional<Bytes> content;  // written to the file first
        const char* says;
        std::string stdinText = "";
    };
    const std::vector<Case> cases = {
        {"missing.syx", std::nullopt, "missing.syx cannot be opened: No such file or directory"},
        {"folder", std::nullopt, "folder is a directory, not a file of sounds"},
        // Open works, read fails: unreadable even for root.
        {"/proc/self/mem", std::nullopt, "/proc/self/mem cannot be read: Input/output error"},
        {"sparse-over.syx", std::nullopt, "sparse-over.syx holds more than 64 MiB"},
        {"/dev/zero", std::nullopt, "/dev/zero is a device, not a file of sounds"},
        // At the limit it is read, and judged.
        {"sparse-limit.syx", std::nullopt, "sparse-limit.syx: not a .syx or hex file"},
        {"empty.syx", Bytes{}, "empty.syx: no SysEx message (F0 ... F7) in it"},
        {"truncated.syx", good + cut, "truncated.syx: message 2 at byte 261 has no F7: the input ends after 100"},
        {"unterminated.syx", cut + good, "message 1 at byte 0 has no F7: a new message starts at byte 100"},
        {"short.syx", good + cut + Bytes{0xF7}, "message 2 at byte 261: wrong length: 101 bytes"},
        {"dump-request.syx", good + dumpRequest + good,
         "message 2 at byte 261: wrong length: 8 bytes, a sound is 261; it begins F0 33 7F 09 30 04 00 F7"},
        {"other-maker.syx", with(1, 0x43),
         "message 1 at byte 0: not a Nord Lead 3 sound (wrong header); it begins F0 43 7F 09 20 04 00 49 ..."},
        {"zero-between.syx", good + Bytes{0x00} + good, "byte 261: 0x00 outside any SysEx message"},
        {"newline-after.syx", good + Bytes{'\n'}, "byte 261: 0x0A outside any SysEx message"},
        {"status-in-header.syx", good + with(4, 0xA0),
         "message 2 at byte 261: byte 4 is 0xA0, but every byte between F0 and F7 must be below 0x80 (at byte 265)"},
        {"status-in-name.syx", with(9, 0xE9), "message 1 at byte 0: byte 9 is 0xE9"},
        {"status-in-data.syx", with(100, 0x90), "message 1 at byte 0: byte 100 is 0x90"},
        {"checksum.syx", badChecksum, "message 1 at byte 0: checksum failed: expected 0x"},
        {"bad-digit.txt", text(goodHex + std::string(kInitHex).replace(40, 1, "G")),
         "bad-digit.txt: line 2, column 41: 'G' is not a hex digit"},
        {"odd-digits.txt", text("F0 3 7F"), "line 1, column 4: odd number of hex digits in '3'"},
        {"cut.txt", text(goodHex + std::string(kInitHex).substr(0, 299)),
         "cut.txt: message 2 at line 2, column 1 has no F7: the input ends after 100 of its bytes"},
        {"note.txt", text("90 3C 7F\n" + goodHex), "note.txt: line 1, column 1: 0x90 outside any SysEx message"},
        {"status.txt", text(goodHex + "\n" + std::string(kInitHex).replace(24, 2, "EE")),
         "message 2 at line 3, column 1: byte 8 is 0xEE, but every byte between F0 and F7 must be below 0x80 "
         "(at line 3, column 25)"},
        {"-", std::nullopt, "standard input: not a .syx or hex file", "hello\n"},
    };
    for (const Case& c : cases) {
        // The device paths carry no content, so nothing here writes to them.
        if (c.content) Write(c.file, *c.content);
        const std::string file = std::string("'") + c.file + "'";
        // The same file must give the same complaint whichever command reads it. For "-" the text
        // is passed anew on each call, since every run uses up its standard input.
        for (const std::string& command :
             {"decode " + file, "panic " + file, "send " + file + " --out pelorin-test-no-such-port"})
            ExpectOneLine(Run(command, c.stdinText), command, c.says);
    }
}

// -o follows its path: one table of every kind of target, each checking
// what arrived, the exit status and message, and that nothing else in the
// folder changed.
TEST_F(Cli, OutputGoesWhereThePathLeads) {
    // init takes no random values, so this one sound is what every case that succeeds must
    // deliver, byte for byte.
    const Bytes sound = FromHex(Run("init").out);
    struct Case {
        const char* name;
        std::string setUp;    // shell commands in a folder of its own
        std::string command;  // then, in another shell in that folder
        int status;
        std::vector<std::string> changed;  // entries that may change
        std::string arrivesAt;             // a file that must hold the sound (or `stdout`)
        std::string says;                  // on stderr
    };
    // If the tool is still waiting after 20 seconds, timeout ends it and exits with 124, which
    // matches none of the expected statuses.
    const std::string cli = std::string("timeout 20 '") + PELORIN_CLI + "' ";
    // In the FIFO case with a reader, head stops after exactly 261 bytes, the length of one sound.
    // It could not wait for the end of the data, because descriptor 3 keeps the FIFO open for
    // writing as well. In the case with a pipe the status is that of cat, so a failure of the tool
    // shows through stderr and the contents of got.
    const std::vector<Case> cases = {
        {"a new file", "", cli + "init -o new.syx", 0, {"new.syx"}, "new.syx", ""},
        {"an existing file", "printf old > old.syx", cli + "init -o old.syx", 1, {}, "",
         "pelorin-cli: old.syx already exists; --force replaces it\n"},
        {"an existing file with --force", "printf old > old.syx", cli + "init -o old.syx --force", 0, {"old.syx"},
         "old.syx", ""},
        {"a symlink", "printf old > t.syx && ln -s t.syx link", cli + "init -o link --force", 0, {"t.syx"}, "t.syx",
         ""},
        // The shell holds the FIFO open for reading (and writing, so that
        // its open does not wait); what the tool wrote is read back after.
        {"a FIFO with a reader", "mkfifo fifo", "exec 3<>fifo && " + cli + "init -o fifo && head -c 261 <&3 > got", 0,
         {"got"}, "got", ""},
        // timeout: a tool that waited for a reader fails here instead of
        // hanging the test.
        {"a FIFO nobody reads", "mkfifo fifo", cli + "init -o fifo", 1, {}, "",
         "pelorin-cli: cannot write fifo: it is a FIFO that no program is reading\n"},
        {"a directory", "mkdir adir", cli + "init -o adir", 1, {}, "",
         "pelorin-cli: cannot write adir: it is a directory\n"},
        {"standard output", "", cli + "init -o -", 0, {}, "stdout", ""},
        // Through /proc: the stream the shell set up, a file or a pipe.
        {"/dev/stdout to a file", "", cli + "init -o /dev/stdout", 0, {}, "stdout", ""},
        {"/dev/stdout to a pipe", "", cli + "init -o /dev/stdout | cat > got", 0, {"got"}, "got", ""},
        {"an empty name", "", cli + "init -o ''", 1, {}, "", "pelorin-cli: an empty name is not a file to write\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case works in a folder below the test's own. The files that Shell uses for stdin,
        // stdout and stderr stay one level up and do not appear in the snapshots.
        const std::string folder = "case" + std::to_string(i);
        ASSERT_EQ(Shell("mkdir " + folder + " && cd " + folder + (c.setUp.empty() ? "" : " && " + c.setUp)).status, 0);
        // Taken after the set-up and before the command, so what the set-up made counts as already
        // there.
        std::map<std::string, std::string> before = FolderSnapshot(File(folder));
        // The braces make the redirections cover the whole command. Without them only the last
        // part of a chain or pipeline would be captured, and in "init ... | cat > got" the tool's
        // own messages would be lost to the test.
        const Result r = Shell("cd " + folder + " && { " + c.command + "; }");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, c.says);
        if (c.arrivesAt == "stdout") {
            EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), sound);
        } else {
            // When the sound goes elsewhere or the command is refused, nothing may show on
            // standard output.
            EXPECT_EQ(r.out, "");
            if (!c.arrivesAt.empty()) {
                EXPECT_EQ(Slurp(File(folder + "/" + c.arrivesAt)), std::string(sound.begin(), sound.end()));
            }
        }
        std::map<std::string, std::string> after = FolderSnapshot(File(folder));
        // Entries that are allowed to change are dropped from both snapshots. Erasing a name that
        // is not there does nothing, which is what happens in `before` for a file the command
        // creates.
        for (const std::string& name : c.changed) {
            before.erase(name);
            after.erase(name);
        }
        // All that remains must be as it was. This also finds a temporary file left behind, and in
        // the symlink case that the link's own entry is unchanged while its target was written.
        EXPECT_EQ(after, before);
    }
}

// decode, send, randomize --from and library import on a FIFO: read while a
// program writes into it, named at once when none does.
TEST_F(Cli, AFifoIsReadOnlyWithAWriter) {
    ASSERT_EQ(Shell("mkfifo fifo").status, 0);
    // Opening a FIFO for reading normally waits for a writer. A tool that did so would be stopped
    // after 20 seconds with status 124 instead of the 1 expected below.
    const std::string cli = std::string("timeout 20 '") + PELORIN_CLI + "' ";
    for (const std::string command : {"decode fifo", "send fifo --out nowhere", "randomize --from fifo",
                                      "library import fifo --library lib.sqlite"}) {
        const Result r = Shell(cli + command);
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_NE(r.err.find("is a FIFO that no program is writing to"), std::string::npos) << command << ": " << r.err;
    }
    // A writer that waits for the reader to open.
    const Result r = Shell("(printf '%s\\n' '" + std::string(kInitHex) + "' > fifo &) && " + cli +
                           "decode fifo");
    // The writer runs in the background in a subshell, so the status seen here is the one from
    // decode.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out).at(0).rfind("name\tInit Patch", 0), 0u) << r.out;
}

TEST_F(Cli, NamesNeverReachTheTerminalRaw) {
    // The name field is outside the checksum: any 7-bit bytes make a valid sound.
    Bytes odd = FromHex(kInitHex);
    // Control characters, a terminal colour sequence, a quote, a backslash, a tab and line ends in
    // one name. Thirteen characters here and three in the second part fill the 16 of the name
    // field, so no padding is involved.
    const std::string name = std::string("A\x07\"\\\x1B[31m\x7FZ\t\x01") + "\r\nB";
    ASSERT_EQ(name.size(), 16u);
    // The name begins at byte 7 of the message, after F0 and six header bytes, and ends at byte
    // 22.
    std::copy(name.begin(), name.end(), odd.begin() + 7);
    Write("odd.syx", odd);

    const Result text = Run("decode odd.syx");
    ASSERT_EQ(text.status, 0) << text.err;
    // Each control byte becomes one question mark, DEL, tab and the line ends included, so the
    // name stays on one line and in one column. The quote and the backslash are printable and stay
    // as they are: text output does no escaping.
    EXPECT_EQ(Lines(text.out).at(0), "name\tA?\"\\?[31m?Z????B");

    // JSON has to carry the name without loss, so here the control characters must be escaped, not
    // replaced.
    const Result json = Run("decode --json odd.syx");
    ASSERT_EQ(json.status, 0) << json.err;
    Write("odd.json", Bytes(json.out.begin(), json.out.end()));
    // A real JSON parser reads the output, and the name is printed as character numbers so that no
    // control character has to pass through the shell's output. The number of parameters comes
    // last.
    const Result parsed = Shell(
        "python3 -c 'import json; d = json.load(open(\"odd.json\")); print(*map(ord, d[\"name\"]), len(d[\"params\"]))'");
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    std::string codes;
    // Builds the same list of numbers, "65 7 34 92 27 ...", with a space after each one. The 234
    // added below is then set off just as print does it.
    for (const char c : name) codes += std::to_string(static_cast<unsigned char>(c)) + " ";
    EXPECT_EQ(parsed.out, codes + "234\n");
}

namespace {

// Meant for output that is expected to be one good sound: value() is taken directly, with no
// handling for a message that was refused. A newline at the end of the hex does no harm.
Sound SoundOfHex(const std::string& hex) {
    const Bytes bytes = FromHex(hex);
    return Sound::FromMessage(bytes.data(), bytes.size()).value();
}

// One sound as the tool prints it, but without the newline; callers that compare whole output add
// it.
std::string HexOf(const Sound& sound) {
    const Sound::Message m = sound.ToMessage();
    return HexLine(Bytes(m.begin(), m.end()));
}

}  // namespace

// The children are those the engine breeds (what the Evolve window shows),
// the same seed gives them again byte for byte, and -o writes them raw.
TEST_F(Cli, BreedIsTheEngineAndReproducibleWithASeed) {
    // The parents are made twice, as files for the tool and as Sound objects for the engine. They
    // must be in the same order on both sides, the three of seed 3 and then the one of seed 8, or
    // the breeding would not be the same.
    ASSERT_EQ(Run("randomize --seed 3 --count 3 --date 24/05/17 -o three.syx").status, 0);
    ASSERT_EQ(Run("randomize --seed 8 --date 24/05/17 -o one.syx").status, 0);
    std::vector<Sound> parents;
    for (const std::string& line : Lines(Run("randomize --seed 3 --count 3 --date 24/05/17").out))
        parents.push_back(SoundOfHex(line));
    parents.push_back(SoundOfHex(Run("randomize --seed 8 --date 24/05/17").out));

    // The seed is above 2147483647 and below 4294967296, so it would not survive being read as a
    // signed 32-bit number.
    const std::string args = "breed three.syx one.syx --seed 4000000000 --count 5 --amount 30 --lock amp-env,40-60 "
                             "--morph wheel,velocity --date 26/12/15";
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    BreedSettings settings;
    settings.amount = 30;
    settings.locks = nl3::ParseLockList("amp-env,40-60").locks;
    // The switches stand in the order wheel, aftertouch, velocity, keyboard, so "wheel,velocity"
    // is the first and the third.
    settings.morph = MorphSwitches{true, false, true, false};
    settings.dateText = "26/12/15";
    // The expected children come from calling the engine directly with the same parents, settings,
    // seed and count. The test thus checks that the tool passes its options on rightly, not
    // whether the breeding itself is good.
    const std::vector<Sound> children = BreedRun(parents, settings, 4000000000u, 5);
    std::string expected;
    for (const Sound& child : children) expected += HexOf(child) + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(Run(args).out, r.out) << "the same seed, the same children";
    EXPECT_NE(Run("breed three.syx one.syx --seed 4000000001 --count 5 --amount 30 --lock amp-env,40-60 "
                  "--morph wheel,velocity --date 26/12/15").out,
              r.out);

    ASSERT_EQ(Run(args + " -o kids.syx").status, 0);
    const std::string file = Slurp(File("kids.syx"));
    // The messages follow each other with nothing between them, the same form in which randomize
    // writes several sounds.
    std::string raw;
    for (const Sound& child : children) {
        const Sound::Message m = child.ToMessage();
        raw.append(m.begin(), m.end());
    }
    EXPECT_EQ(file, raw);

    // The defaults: 7 children, 25 %, from one parent read from standard input.
    const Result defaults = Run("breed - --seed 1 --date 26/12/15", Slurp(File("one.syx")));
    ASSERT_EQ(defaults.status, 0) << defaults.err;
    // Only the date is set, so everything else is the default of BreedSettings. If the tool had
    // other defaults of its own, the last child would differ.
    BreedSettings plain;
    plain.dateText = "26/12/15";
    // parents.back() is the sound of seed 8, the same one that one.syx holds and that was piped in
    // above.
    const std::vector<Sound> seven = BreedRun(std::vector<Sound>{parents.back()}, plain, 1, 7);
    ASSERT_EQ(Lines(defaults.out).size(), 7u);
    EXPECT_EQ(Lines(defaults.out).back(), HexOf(seven.back()));
}

TEST_F(Cli, MorphAtTheEndsIsEachSound) {
    ASSERT_EQ(Run("randomize --seed 11 --date 24/05/17 -o a.syx").status, 0);
    ASSERT_EQ(Run("randomize --seed 12 --date 24/05/17 -o b.syx").status, 0);
    const Sound a = SoundOfHex(Run("randomize --seed 11 --date 24/05/17").out);
    const Sound b = SoundOfHex(Run("randomize --seed 12 --date 24/05/17").out);
    for (const int t : {0, 37, 50, 100}) {
        const Result r = Run("morph a.syx b.syx --at " + std::to_string(t));
        ASSERT_EQ(r.status, 0) << r.err;
        const Sound m = SoundOfHex(r.out);
        // The expected sound comes from the Morph function itself, so the values in between, such
        // as at 37, are checked as well as the two ends.
        EXPECT_EQ(r.out, HexOf(*Morph(a, b, t)) + "\n") << t;
        // At the ends only the rows are compared with the original sound, since a morph always
        // gets a name of its own.
        if (t == 0) {
            EXPECT_TRUE(Differences(m, a).rows.empty());
        }
        if (t == 100) {
            EXPECT_TRUE(Differences(m, b).rows.empty());
        }
        // The position is padded to three characters, giving "MORPH 0  ", "MORPH 37 " and "MORPH
        // 100", nine characters each time.
        EXPECT_EQ(m.Name().substr(0, 9), "MORPH " + std::to_string(t) + std::string(3 - std::to_string(t).size(), ' '));
    }
    // With -o the same sound is written as raw bytes, so the file must equal the hex output once
    // that is decoded.
    ASSERT_EQ(Run("morph a.syx b.syx --at 100 -o m.syx").status, 0);
    const Bytes written = FromHex(Run("morph a.syx b.syx --at 100").out);
    EXPECT_EQ(Slurp(File("m.syx")), std::string(written.begin(), written.end()));
}

// Text for people, JSON that a script reads back.
TEST_F(Cli, DiffListsTheDifferingRows) {
    Sound a;
    a.SetName("Left");
    // A copy, so the two sounds differ in just the name and the three rows set below. The rows are
    // set in the order 5, 103, 51, while the output is expected by row number.
    Sound b = a;
    b.SetName("Right");
    b.SetValue(5, 99);
    b.SetValue(103, -40);
    b.SetValue(51, 3);
    const auto save = [&](const std::string& name, const Sound& s) {
        const Sound::Message m = s.ToMessage();
        Write(name, Bytes(m.begin(), m.end()));
    };
    save("a.syx", a);
    save("b.syx", b);
    const Result text = Run("diff a.syx b.syx");
    ASSERT_EQ(text.status, 0) << text.err;
    // The names are shown in full, padded and with their RND ending. The values on the left are
    // read from the sound itself, so the test does not depend on what a new Sound starts with.
    EXPECT_EQ(text.out, "name\tLeft         RND\tRight        RND\n"
                        "5\tOSC Mix\t" + std::to_string(a.Value(5)) + "\t99\n"
                        "51\tOSC1 Waveform\t" + std::to_string(a.Value(51)) + "\t3\n"
                        "103\tWheel Morph LFO1_Rate\t" + std::to_string(a.Value(103)) + "\t-40\n");
    // Equal sounds give no output at all, not even the line with the names.
    EXPECT_EQ(Run("diff a.syx a.syx").out, "");

    // The files are given the other way round, so "a" is now the sound named Right and 99 is on
    // its side. A mix-up of the two sides would show.
    const Result json = Run("diff b.syx a.syx --json");
    ASSERT_EQ(json.status, 0) << json.err;
    Write("d.json", Bytes(json.out.begin(), json.out.end()));
    // Python reads the JSON and prints it in its own notation, which is why the expected text has
    // single quotes and True.
    const Result parsed = Shell(
        "python3 -c 'import json; d = json.load(open(\"d.json\")); "
        "print(d[\"names\"], d[\"namesDiffer\"], [(r[\"index\"], r[\"label\"], r[\"a\"], r[\"b\"]) for r in d[\"rows\"]])'");
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, "['Right        RND', 'Left         RND'] True [(5, 'OSC Mix', 99, " + std::to_string(a.Value(5)) +
                              "), (51, 'OSC1 Waveform', 3, " + std::to_string(a.Value(51)) +
                              "), (103, 'Wheel Morph LFO1_Rate', -40, " + std::to_string(a.Value(103)) + ")]\n");
    // With nothing to report, JSON still gives a complete object with both names and an empty
    // list, so a script need not handle empty output.
    const Result same = Run("diff a.syx a.syx --json");
    EXPECT_EQ(same.out, "{\"names\":[\"Left         RND\",\"Left         RND\"],\"namesDiffer\":false,\"rows\":[]}\n");
}

// Sounds set row by row, so that what `features` prints is known here
// without asking the code it tests.
TEST_F(Cli, FeaturesOfEachSoundInAFile) {
    // Finds a row's number by its label, so the sounds below can be described in words. A label
    // that is in no row gives -1.
    const auto row = [](std::string_view label) {
        for (std::size_t i = 0; i < nl3::kRows.size(); ++i)
            if (label == nl3::kRows[i].name) return static_cast<int>(i);
        return -1;
    };
    // Builds a sound from a neutral base and the few rows a case is about. The order matters: the
    // case's rows are set last so that they replace the base, as the Amp Sustain of 100 in "Swell"
    // replaces the 30.
    const auto sound = [&](const std::string& name, std::vector<std::pair<const char*, int>> rows) {
        Sound s;
        s.SetName(name);
        // The rows that could earn a sound a feature word are set to 0 first. Otherwise the values
        // of a new Sound might add words that the case did not ask for.
        for (const char* off : {"Mono", "Legato", "Glide Mode", "Unison", "Arpeggio Run", "Chord Mem", "Amp Attack",
                                "Amp Release", "Filter Env Amount", "Filter Resonance", "LFO1 Amount", "LFO2 Amount"})
            s.SetValue(row(off), 0);
        // A decay of 100 with a sustain of 30 lies between the extremes: the sound counts neither
        // as percussive nor as sustained, as "Plain" shows by having no features.
        s.SetValue(row("Amp Decay"), 100);
        s.SetValue(row("Amp Sustain"), 30);
        for (const auto& [label, value] : rows) s.SetValue(row(label), value);
        const Sound::Message m = s.ToMessage();
        return Bytes(m.begin(), m.end());
    };
    // Each change accounts for one word: Mono gives mono, Glide Mode glide, the attack of 127
    // soft-attack and the sustain of 100 sustained. In "Hit" it takes no sustain and a short decay
    // together to give percussive.
    Bytes file = sound("Swell", {{"Mono", 1}, {"Glide Mode", 2}, {"Amp Attack", 127}, {"Amp Sustain", 100}});
    const Bytes hit = sound("Hit \"1\"", {{"Amp Sustain", 0}, {"Amp Decay", 10}, {"Filter Resonance", 127}});
    const Bytes plain = sound("Plain", {});
    file.insert(file.end(), hit.begin(), hit.end());
    file.insert(file.end(), plain.begin(), plain.end());
    Write("three.syx", file);

    const Result text = Run("features three.syx");
    ASSERT_EQ(text.status, 0) << text.err;
    // A sound without features keeps its line and its tab, so the output has one line for each
    // sound in the file, in the file's order.
    EXPECT_EQ(text.out,
              "Swell        RND\tmono glide soft-attack sustained\n"
              "Hit \"1\"      RND\tpercussive resonant\n"
              "Plain        RND\t\n");

    // The same bytes go in through standard input this time. The quotes in the second name must be
    // escaped for the parser below to accept the output.
    const Result json = Run("features --json -", std::string(file.begin(), file.end()));
    ASSERT_EQ(json.status, 0) << json.err;
    Write("f.json", Bytes(json.out.begin(), json.out.end()));
    const Result parsed =
        Shell("python3 -c 'import json; print([(s[\"name\"], s[\"features\"]) for s in json.load(open(\"f.json\"))])'");
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out,
              "[('Swell        RND', ['mono', 'glide', 'soft-attack', 'sustained']), "
              "('Hit \"1\"      RND', ['percussive', 'resonant']), ('Plain        RND', [])]\n");

    // A file that ends in the middle of a sound is refused as a whole, with the file named on
    // stderr and nothing on standard output.
    Write("cut.syx", Bytes(hit.begin(), hit.begin() + 100));
    const Result cut = Run("features cut.syx");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.out, "");
    EXPECT_NE(cut.err.find("cut.syx"), std::string::npos) << cut.err;
    EXPECT_EQ(Run("features").status, 1);
}
