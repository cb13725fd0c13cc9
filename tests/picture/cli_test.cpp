// pelorin-cli's pictures and library comparisons as processes, as a script
// sees them: PNG files of the asked size without any display, and the
// similar and duplicates listings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "Process.h"

namespace {

// Each test gets a fresh fixture, so its folder and library start out new and nothing carries over
// between tests. Commands go through Cli, which runs the program in m_dir. Lib adds the library
// arguments and hands on to Cli, so both give back the same Result of exit code, output and error
// text.
class PictureCli : public ::testing::Test {
protected:
    // Runs once, before the suite's first test. It changes the test process's own environment,
    // which the commands started later inherit, and nothing puts the variables back afterwards.
    static void SetUpTestSuite() {
        // No display of any kind: the pictures must not need one.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
    }

    // The list is taken by value, so putting the program's path in front leaves the caller's list
    // as it was. The size test relies on this when it looks up the picture's path in c.args after
    // the run.
    Result Cli(std::vector<std::string> args) {
        args.insert(args.begin(), PELORIN_CLI);
        return RunCommand(args, m_dir);
    }
    // Puts the subcommand in front and the library's path at the end: {"similar", "3"} runs as
    // library similar 3 --library followed by m_library.
    Result Lib(std::vector<std::string> args) {
        args.insert(args.begin(), "library");
        args.insert(args.end(), {"--library", m_library});
        return Cli(args);
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    TempDir m_dir;
    // Must stay below m_dir: members are initialized in the order they are declared, and this path
    // is built from the folder.
    std::string m_library = (m_dir / "library.sqlite").string();
};

// The width and height in a PNG file's header; {0, 0} when it is not one.
std::pair<int, int> PngSize(const std::string& path) {
    const std::string bytes = ReadFile(path);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then 4 each for width and height. The length test comes first because compare throws when
    // its start lies beyond the end of the string.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    const auto number = [&](std::size_t at) {
        int n = 0;
        // PNG numbers have their high byte first: 00 00 01 D4 gives 1 × 256 + 212 = 468. Without
        // the cast, a byte above 127 would count as negative where char is signed.
        for (std::size_t i = at; i < at + 4; ++i) n = n * 256 + static_cast<unsigned char>(bytes[i]);
        return n;
    };
    return {number(16), number(20)};
}

TEST_F(PictureCli, CardAndEnvelopesAtTheirDefaultAndAskedSizes) {
    ASSERT_EQ(Cli({"init", "-o", Path("one.syx")}).code, 0);
    struct Case {
        std::vector<std::string> args;
        std::pair<int, int> size;
    };
    // The last case puts --size ahead of the input file, so options are tried on both sides of it.
    const Case cases[] = {
        {{"card", Path("one.syx"), "-o", Path("card.png")}, {468, 96}},
        {{"card", Path("one.syx"), "-o", Path("small.png"), "--size", "120x32"}, {120, 32}},
        {{"envelopes", Path("one.syx"), "-o", Path("env.png")}, {360, 500}},
        {{"envelopes", "--size", "640x300", Path("one.syx"), "-o", Path("wide.png")}, {640, 300}},
    };
    for (const Case& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The picture's path is the sixth argument when --size comes directly after the command,
        // otherwise the fourth.
        EXPECT_EQ(PngSize(c.args[c.args[1] == "--size" ? 5 : 3]), c.size) << c.args[0];
    }
    // The same sound, the same card.
    ASSERT_EQ(Cli({"card", Path("one.syx"), "-o", Path("again.png")}).code, 0);
    // Compared byte for byte, so anything that varies between runs, such as a time written into
    // the PNG, would fail here.
    EXPECT_EQ(ReadFile(Path("again.png")), ReadFile(Path("card.png")));
}

TEST_F(PictureCli, PicturesRefuseWhatTheyCannotDraw) {
    ASSERT_EQ(Cli({"randomize", "--seed", "5", "--count", "2", "-o", Path("two.syx")}).code, 0);
    ASSERT_EQ(Cli({"init", "-o", Path("one.syx")}).code, 0);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // 15 is one below the smallest side allowed. The map case spells out library and --library
    // itself because the loop calls Cli, not Lib.
    const Case cases[] = {
        {{"card", Path("two.syx"), "-o", Path("x.png")}, "card takes a file with one sound; " + Path("two.syx") + " holds 2"},
        {{"envelopes", Path("one.syx")}, "envelopes needs -o PICTURE, the PNG file to write"},
        {{"card", Path("one.syx"), "-o", Path("x.png"), "--size", "15x100"},
         "--size takes WIDTHxHEIGHT in pixels, 16 to 8000 each, not '15x100'"},
        {{"card", Path("one.syx"), "-o", Path("x.png"), "--size", "100"},
         "--size takes WIDTHxHEIGHT in pixels, 16 to 8000 each, not '100'"},
        {{"card", Path("one.syx"), "-o", Path("no/such/folder/x.png")},
         "cannot write " + Path("no/such/folder/x.png") + ": No such file or directory"},
        {{"library", "map", "--library", m_library}, "map needs -o PICTURE, the PNG file to write"},
    };
    for (const Case& c : cases) {
        const Result r = Cli(c.args);
        EXPECT_EQ(r.code, 1) << c.args[0];
        EXPECT_EQ(r.err, "pelorin-cli: " + c.message + "\n");
    }
    // Three of the refused commands name this file, so a refusal has to come before the output is
    // created.
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
}

TEST_F(PictureCli, MapSimilarAndDuplicatesOfALibrary) {
    // An empty library: an empty map, said so.
    const Result empty = Lib({"map", "-o", Path("empty.png"), "--size", "300x200"});
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.err, "pelorin-cli: the library holds no sound; the map is empty\n");
    EXPECT_EQ(PngSize(Path("empty.png")), (std::pair{300, 200}));

    ASSERT_EQ(Cli({"randomize", "--seed", "7", "--count", "40", "-o", Path("forty.syx")}).code, 0);
    // Sound 3 again under another name, as a second file.
    Bytes copy = ReadBytes(Path("forty.syx"));
    // A sound takes 261 bytes in the file, so the third one is bytes 522 to 782.
    copy = Bytes(copy.begin() + 2 * 261, copy.begin() + 3 * 261);
    // Only a byte of the name changes. The values stay equal, which is why distance 0 and a shared
    // duplicate group are expected below.
    copy[NL3Patch::kNameOffset] = 'Z';
    WriteBytes(Path("copy.syx"), copy);
    // The order of the files matters: the forty sounds get ids 1 to 40 and the copy 41, and the
    // checks below count on those ids.
    ASSERT_EQ(Lib({"import", Path("forty.syx"), Path("copy.syx")}).code, 0);

    const Result map = Lib({"map", "-o", Path("map.png"), "--size", "640x480"});
    EXPECT_EQ(map.code, 0) << map.err;
    EXPECT_EQ(map.err, "");
    EXPECT_EQ(PngSize(Path("map.png")), (std::pair{640, 480}));
    ASSERT_EQ(Lib({"map", "-o", Path("big.png")}).code, 0);
    EXPECT_EQ(PngSize(Path("big.png")), (std::pair{1200, 900}));

    const Result similar = Lib({"similar", "3", "--count", "4"});
    EXPECT_EQ(similar.code, 0) << similar.err;
    const std::vector<std::string> lines = Lines(similar.out);
    ASSERT_EQ(lines.size(), 4U);
    // The copy comes first at distance 0, and sound 3 itself is not listed.
    EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), "41");
    EXPECT_EQ(lines[0].substr(lines[0].find('\t'), 8), "\t0.0000\t");
    double last = 0;
    for (const std::string& line : lines) {
        const std::size_t tab = line.find('\t');
        const double distance = std::stod(line.substr(tab + 1));
        EXPECT_GE(distance, last);
        last = distance;
    }
    const Result json = Lib({"similar", "41", "--count", "1", "--json"});
    // Asked from the copy's side, the nearest is sound 3. The 30 characters end inside the next
    // key, so no random name is pinned.
    EXPECT_EQ(json.out.substr(0, 30), "[\n{\"id\":3,\"distance\":0.0000,\"n");

    const Result missing = Lib({"similar", "99"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "pelorin-cli: there is no sound 99 in the library\n");

    const Result duplicates = Lib({"duplicates"});
    EXPECT_EQ(duplicates.code, 0) << duplicates.err;
    const std::vector<std::string> groups = Lines(duplicates.out);
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].substr(0, 2), "3\t");
    EXPECT_EQ(groups[1].substr(0, 4), "41\tZ");
    const Result duplicatesJson = Lib({"duplicates", "--json"});
    EXPECT_EQ(duplicatesJson.out.substr(0, 13), "[\n[{\"id\":3,\"n");
    // Both objects follow each other inside one inner array, so they form a single group.
    EXPECT_NE(duplicatesJson.out.find("},{\"id\":41,\"name\":\"Z"), std::string::npos);
}

// A few sounds whose stored bytes are damaged: similar, duplicates and map
// answer from the others and say how many they left out (exit 0); asked
// about a damaged sound itself, similar fails.
TEST_F(PictureCli, DamagedSoundsAreLeftOutAndCounted) {
    ASSERT_EQ(Cli({"randomize", "--seed", "7", "--count", "12", "-o", Path("twelve.syx")}).code, 0);
    Bytes copy = ReadBytes(Path("twelve.syx"));
    copy = Bytes(copy.begin() + 2 * 261, copy.begin() + 3 * 261);
    copy[NL3Patch::kNameOffset] = 'Z';
    WriteBytes(Path("copy.syx"), copy);
    ASSERT_EQ(Lib({"import", Path("twelve.syx"), Path("copy.syx")}).code, 0);
    // Sound 7 cut short, sound 9 noise of the right length.
    RawSql(m_library, "UPDATE message SET bytes = substr(bytes, 1, 100) WHERE sound_id = 7;"
                      "UPDATE message SET bytes = randomblob(261) WHERE sound_id = 9");
    const std::string told = "pelorin-cli: 2 damaged sounds were left out (library list names them)\n";

    // Of 13 sounds two are damaged and one is the sound asked about, which leaves 10. The count of
    // 12 is above that, so it is not what limits the list.
    const Result similar = Lib({"similar", "3", "--count", "12"});
    EXPECT_EQ(similar.code, 0) << similar.err;
    EXPECT_EQ(similar.err, told);
    const std::vector<std::string> lines = Lines(similar.out);
    EXPECT_EQ(lines.size(), 10u) << "every healthy sound but the one asked about";
    for (const std::string& line : lines) {
        // rfind with position 0 can match only at the start of the line, so this tests the id and
        // not a 7 further on.
        EXPECT_NE(line.rfind("7\t", 0), 0u) << line;
        EXPECT_NE(line.rfind("9\t", 0), 0u) << line;
    }
    const Result asked = Lib({"similar", "9"});
    EXPECT_EQ(asked.code, 1);
    EXPECT_EQ(asked.err.rfind("pelorin-cli: sound 9 is damaged", 0), 0u) << asked.err;

    const Result duplicates = Lib({"duplicates"});
    EXPECT_EQ(duplicates.code, 0) << duplicates.err;
    EXPECT_EQ(duplicates.err, told);
    EXPECT_EQ(Lines(duplicates.out).size(), 2u) << duplicates.out;

    const Result map = Lib({"map", "-o", Path("map.png"), "--size", "320x240"});
    EXPECT_EQ(map.code, 0) << map.err;
    EXPECT_EQ(map.err, told);
    EXPECT_EQ(PngSize(Path("map.png")), (std::pair{320, 240}));
}

}  // namespace
