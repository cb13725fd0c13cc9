// pelorin-cli as a process: what a script sees on stdout, stderr and in the
// exit status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "GoldenRandomize.h"
#include "HexBytes.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("pelorin-cli-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path File(const std::string& name) const { return m_dir / name; }

    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static std::string Slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Runs the tool through the shell with `args` as written; stdin from `input`.
    Result Run(const std::string& args, const std::string& input = "") const {
        const fs::path in = File("stdin"), out = File("stdout"), err = File("stderr");
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = std::string("cd '") + m_dir.string() + "' && '" + PELORIN_CLI + "' " + args +
                                    " <'" + in.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(command.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }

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
    EXPECT_EQ(r.out, std::string(kInitHex) + "\n");
    EXPECT_EQ(r.err, "");
}

// --seed stands for the calendar time a patch is built at, so the tool gives
// the window's sound for that second, click after click.
TEST_F(Cli, RandomizeSeedGivesTheGoldenSounds) {
    const golden::RandomizeCase& first = golden::kRandomizeCases[0];
    EXPECT_EQ(FromHex(Run("randomize --seed 1 --date 24/05/17").out), FromHex(first.message));
    const golden::RandomizeCase& second = golden::kRandomizeCases[4];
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
    ASSERT_EQ(file.size(), 3u * 261);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(static_cast<unsigned char>(file[i * 261]), 0xF0);
        EXPECT_EQ(static_cast<unsigned char>(file[i * 261 + 260]), 0xF7);
    }
    // K clicks give K different sounds; the same seed gives the same K sounds as hex.
    EXPECT_NE(file.substr(0, 261), file.substr(261, 261));
    const std::vector<std::string> lines = Lines(Run("randomize --seed 5 --count 3 --date 24/05/17").out);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const Bytes fromHex = FromHex(lines[i]);
        EXPECT_EQ(std::string(fromHex.begin(), fromHex.end()), file.substr(i * 261, 261));
    }
}

TEST_F(Cli, MorphSwitchesReachTheSound) {
    struct Case {
        const char* options;
        std::vector<bool> groupZero;  // wheel, aftertouch, velocity, keyboard
    };
    const std::vector<Case> cases = {
        {"--no-morph", {true, true, true, true}},
        {"--morph wheel", {false, true, true, true}},
        {"--morph keyboard,aftertouch", {true, false, true, false}},
        {"", {false, false, false, false}},
    };
    for (const Case& c : cases) {
        const Result r = Run(std::string("randomize --seed 9 --date 24/05/17 -o r.syx ") + c.options);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> rows = Lines(Run("decode r.syx").out);
        ASSERT_EQ(rows.size(), 235u);
        for (int group = 0; group < 4; ++group) {
            int nonZero = 0;
            for (int row = 103 + group * 26; row < 129 + group * 26; ++row) {
                const std::string& line = rows[static_cast<std::size_t>(row) + 1];
                nonZero += line.substr(line.rfind('\t') + 1) != "0" ? 1 : 0;
            }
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
    EXPECT_EQ(rows[0].substr(0, 14), "name\t24/05/17-");
    EXPECT_EQ(rows[1], "0\tOS Version number\t120");
    EXPECT_EQ(rows[98], "97\t\t" + rows[98].substr(4));

    // The tool's hex output pipes back in.
    const Result hex = Run("randomize --seed 3 --date 24/05/17");
    EXPECT_EQ(Run("decode -", hex.out).out, Run("decode r.syx").out);

    const Result panic = Run("panic r.syx");
    ASSERT_EQ(panic.status, 0) << panic.err;
    const std::vector<std::string> quiet = Lines(Run("decode -", panic.out).out);
    EXPECT_EQ(quiet[0], "name\t!Panic!      RND");
    EXPECT_EQ(quiet[15], "14\tAmp Release\t0");
    EXPECT_EQ(quiet[16], "15\tOutput Level\t10");

    const Result json = Run("decode --json r.syx");
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(json.out.substr(0, 18), "{\"name\":\"24/05/17-");
    EXPECT_NE(json.out.find("{\"index\":97,\"label\":\"\",\"value\":"), std::string::npos);
    EXPECT_EQ(json.out.back(), '\n');
}

// Bad input: one line on stderr naming what is wrong, exit status 1, nothing on stdout.
TEST_F(Cli, BadInputGetsOneClearLine) {
    Bytes good = FromHex(kInitHex);
    Bytes badChecksum = good;
    badChecksum[100] ^= 0x01;
    Bytes badHeader = good;
    badHeader[3] = 0x0A;
    Write("good.syx", good);
    Write("checksum.syx", badChecksum);
    Write("header.syx", badHeader);
    Write("short.syx", Bytes(good.begin(), good.begin() + 100) + Bytes{0xF7});
    Write("noise.syx", Bytes{0x01, 0x02, 0x90, 0x3C});
    Bytes twoThenBad = good;
    twoThenBad.insert(twoThenBad.end(), badChecksum.begin(), badChecksum.end());
    Write("second-bad.syx", twoThenBad);

    struct Case {
        const char* args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"decode missing.syx", "cannot open missing.syx"},
        {"decode noise.syx", "no complete SysEx message"},
        {"decode short.syx", "wrong length: 101 bytes"},
        {"decode header.syx", "wrong header"},
        {"decode checksum.syx", "checksum failed: expected 0x"},
        {"panic second-bad.syx", "message 2 of 2: checksum failed"},
        {"decode good.syx --bogus", "unknown option '--bogus'"},
        {"decode", "expected one FILE"},
        {"frobnicate", "unknown command 'frobnicate'"},
        {"randomize --seed x", "--seed takes a whole number"},
        {"randomize --seed 4294967296", "--seed takes a whole number"},
        {"randomize --count 0", "--count takes a whole number"},
        {"randomize --morph wheel,pitch", "not 'pitch'"},
        {"randomize --morph wheel --no-morph", "exclude each other"},
        {"randomize --date 2024-05-17", "--date takes YY/MM/DD"},
        {"randomize --seed", "needs a value"},
        {"randomize -o /nonexistent-dir/x.syx", "cannot create /nonexistent-dir/x.syx"},
    };
    for (const Case& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(Lines(r.err).size(), 1u) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.err.rfind("pelorin-cli: ", 0), 0u) << r.err;
    }
    // The checksum line names both bytes.
    const Result r = Run("decode checksum.syx");
    EXPECT_NE(r.err.find("found 0x"), std::string::npos) << r.err;
}
