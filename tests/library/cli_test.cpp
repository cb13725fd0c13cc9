// `pelorin-cli library` as a process: what a script sees, a kill in the
// middle of an import, and the tool writing while another program does.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LibraryTestSupport.h"
#include "Process.h"
#include "EvolveKeep.h"
#include "EvolveRun.h"
#include "Locks.h"
#include "Morph.h"
#include "Sound.h"
#include "SoundFeatures.h"
#include "SoundLibrary.h"
#include "SysExText.h"

namespace {

// Fixture for running the tool as its own process. googletest builds a new object for each test,
// so every test starts with its own temporary folder and a library path of its own. Tests mix two
// ways in: Cli and Lib start the tool, while SoundLibrary::Open and RawNumber reach the same file
// from this process. Where a test opens the library itself just to prepare or change something, it
// does so in a scope or a temporary, so that its connection is closed before the tool runs.
class LibraryCli : public ::testing::Test {
protected:
    // Takes the arguments by value because it puts the program's path in front of them. The result
    // carries the exit code and the two output streams apart, which lets a test demand that a
    // refusal leaves stdout empty.
    Result Cli(std::vector<std::string> args) {
        args.insert(args.begin(), PELORIN_CLI);
        return RunCommand(args, m_dir);
    }
    // With the test's library.
    Result Lib(std::vector<std::string> args) {
        // The command word goes in front and --library at the very end, so the caller's arguments
        // stay together between them. When a test's arguments end in an option without its value,
        // the next word the tool sees is therefore --library, not the end of the line.
        args.insert(args.begin(), "library");
        args.insert(args.end(), {"--library", m_library});
        return Cli(args);
    }

    // `count` different sounds, one after another, as one .syx file.
    std::string SyxFile(const std::string& name, int count, const std::string& prefix = "Sound ") {
        // Sound i is built from its name and the variant i, so a test can build the same bytes
        // again with SoundNamed and compare. Imported into an empty library, sound i gets the ID i
        // + 1: "Sound 1" is sound 2. The tests below count on that shift.
        Bytes bytes;
        for (int i = 0; i < count; ++i) {
            const Bytes sound = SoundNamed(prefix + std::to_string(i), static_cast<std::size_t>(i));
            bytes.insert(bytes.end(), sound.begin(), sound.end());
        }
        const std::string path = (m_dir / name).string();
        WriteBytes(path, bytes);
        return path;
    }

    // Must stay above m_library, whose initializer uses it: members are initialized in the order
    // they are declared.
    TempDir m_dir;
    // A path and nothing more: no file is there until a command or SoundLibrary::Open makes one.
    std::string m_library = (m_dir / "library.sqlite").string();
};

// The times are now; the rest of each line is fixed. A time is replaced
// where its shape ('#' a digit) matches.
std::string WithoutTimes(std::string text) {
    // The first shape is the time in --json output, the second the time in the plain list. The T
    // and the space in the middle keep one from matching the other, so their order here does not
    // matter.
    const std::pair<std::string, std::string> shapes[] = {{"####-##-##T##:##:##.###Z", "UTC"},
                                                          {"####-##-## ##:##:##", "TIME"}};
    for (const auto& [shape, word] : shapes) {
        // The end is worked out anew on each pass because a replacement shortens the text. Adding
        // to i, rather than subtracting from text.size(), keeps a text shorter than the shape from
        // wrapping around to a huge unsigned number. The word put in holds no digit, so no match
        // can begin inside it.
        for (std::size_t i = 0; i + shape.size() <= text.size(); ++i) {
            bool match = true;
            for (std::size_t k = 0; k < shape.size() && match; ++k)
                match = shape[k] == '#' ? std::isdigit(static_cast<unsigned char>(text[i + k])) != 0
                                        : shape[k] == text[i + k];
            if (match) text.replace(i, shape.size(), word);
        }
    }
    return text;
}

// The features of a sound as `list --json` prints them.
std::string FeaturesJson(const Bytes& message) {
    // The expected names come from the same feature functions applied to the message, so a test
    // checks that the tool prints what they give and does not pin the names. The message must be a
    // valid sound, because the result is used without a check.
    const nl3::Values values = Sound::FromMessage(message.data(), message.size())->Values();
    std::string json = "[";
    // A length above 1 means that a name already follows the opening bracket, so a comma is due. A
    // sound without features gives "[]". Names go in unescaped, so they must hold no quote or
    // backslash.
    for (const std::string& name : nl3::FeatureNames(nl3::ReadFeatures(values)))
        json += (json.size() > 1 ? ",\"" : "\"") + name + "\"";
    return json + "]";
}

// One library taken through a script's usual steps. The steps build on each other: the import
// gives the IDs 1 to 3, and which sound is starred changes along the way, so moving a step changes
// what later ones must expect.
TEST_F(LibraryCli, ImportListStarShowAndExport) {
    const std::string three = SyxFile("three.syx", 3);
    const Result imported = Lib({"import", three});
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(imported.out, "imported 3 sounds from 1 file: 3 new, 0 already in the library\n");
    EXPECT_EQ(Lib({"star", "2"}).code, 0);

    const Result list = Lib({"list"});
    EXPECT_EQ(list.code, 0) << list.err;
    const std::string origin = "imported from " + three;
    // The newest sound comes first, so the IDs run 3, 2, 1. The columns are split by tabs, and an
    // empty one still keeps its tab: the star column is "*" for sound 2 and nothing for the
    // others, so a script can count columns.
    EXPECT_EQ(WithoutTimes(list.out), "3\tTIME\t\t" + origin + "\tSound 2\t\n" + "2\tTIME\t*\t" + origin +
                                          "\tSound 1\t\n" + "1\tTIME\t\t" + origin + "\tSound 0\t\n");
    EXPECT_EQ(WithoutTimes(Lib({"list", "--starred", "--json"}).out),
              "[\n{\"id\":2,\"time\":\"UTC\",\"name\":\"Sound 1\",\"origin\":\"imported\",\"starred\":true,"
              "\"note\":\"\",\"seen\":1,\"path\":\"" +
                  three + "\",\"tags\":[],\"features\":" + FeaturesJson(SoundNamed("Sound 1", 1)) +
                  ",\"category\":null}\n]\n");
    EXPECT_EQ(Lib({"list", "--search", "nothing", "--json"}).out, "[]\n");
    // The search ignores case and matches inside a name: "ND 0" is found in "Sound 0", which is
    // sound 1. Comparing the first two characters is enough to tell the ID and leaves the time out
    // of it.
    EXPECT_EQ(Lib({"list", "--search", "ND 0"}).out.substr(0, 2), "1\t");
    // A note as the window takes it: UTF-8 passes as it is, any other byte
    // is escaped, so the array stays valid JSON.
    {
        auto library = SoundLibrary::Open(m_library);
        ASSERT_TRUE(library);
        ASSERT_TRUE((*library)->SetNote(2, "F\xC3\xBCr die B\xC3\xBChne \xF0\x9F\x8E\xB9\t\xFF"));
    }
    EXPECT_NE(
        Lib({"list", "--json"}).out.find("\"note\":\"F\xC3\xBCr die B\xC3\xBChne \xF0\x9F\x8E\xB9\\u0009\\u00ff\""),
        std::string::npos);
    EXPECT_EQ(Lib({"unstar", "2"}).code, 0);
    EXPECT_EQ(Lib({"list", "--starred"}).out, "");

    // show prints what decode prints for the same sound.
    WriteBytes(m_dir / "one.syx", SoundNamed("Sound 1", 1));
    for (const std::vector<std::string>& json : {std::vector<std::string>{}, std::vector<std::string>{"--json"}}) {
        // one.syx holds the very bytes that were imported as sound 2, so both commands describe
        // the same sound. Comparing them with each other leaves decode free to change its format
        // as long as show follows.
        std::vector<std::string> show = {"show", "2"}, decode = {"decode", m_dir / "one.syx"};
        show.insert(show.end(), json.begin(), json.end());
        decode.insert(decode.end(), json.begin(), json.end());
        const Result shown = Lib(show);
        EXPECT_EQ(shown.code, 0) << shown.err;
        EXPECT_EQ(shown.out, Cli(decode).out);
    }

    // The IDs are given as 3, 1 on purpose: the file must hold the sounds in the order asked for,
    // not in the order of their IDs.
    const Result exported = Lib({"export", "3", "1", "-o", m_dir / "out.syx"});
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(ReadBytes(m_dir / "out.syx"), SoundNamed("Sound 2", 2) + SoundNamed("Sound 0", 0));
    // Sound 2 lost its star above, so sound 1 is now the one starred sound and the export must
    // give exactly its bytes.
    EXPECT_EQ(Lib({"star", "1"}).code, 0);
    const Result hex = Lib({"export", "--starred"});
    EXPECT_EQ(hex.code, 0) << hex.err;
    EXPECT_EQ(FromHex(hex.out), SoundNamed("Sound 0", 0)) << "without -o: hex lines, as the other commands print";

    // An import that meets something else says what and where, keeps the
    // sounds, and does not claim success.
    WriteBytes(m_dir / "mixed.syx", SoundNamed("New") + Bytes{0x00, 0x01} + SoundNamed("Sound 0", 0));
    // The first message is 261 bytes long and fills offsets 0 to 260, so the two stray bytes begin
    // at offset 261, counted from 0. Reading must go on after them: "New" counts as new and "Sound
    // 0" as already there, which makes 2 sounds, 1 new, 1 known and 1 place skipped.
    const Result mixed = Lib({"import", m_dir / "mixed.syx"});
    EXPECT_EQ(mixed.code, 1);
    EXPECT_EQ(mixed.out, "imported 2 sounds from 1 file: 1 new, 1 already in the library; 1 skipped\n");
    EXPECT_EQ(mixed.err, "pelorin-cli: " + (m_dir / "mixed.syx").string() +
                             ": byte 261: 2 bytes outside any SysEx message (skipped)\n");
}

// Mistakes and a library that cannot be used: one line on stderr, exit 1,
// nothing on stdout, and no file made or changed.
TEST_F(LibraryCli, BadRequestsGetOneClearLine) {
    // Two sounds, neither starred: the IDs 1 and 2 exist, 99 does not, and an export of the
    // starred sounds finds nothing. The rows below rely on each of these.
    SyxFile("two.syx", 2);
    ASSERT_EQ(Lib({"import", m_dir / "two.syx"}).code, 0);
    WriteBytes(m_dir / "notes.txt", Bytes(100, 'x'));
    std::filesystem::create_directory(m_dir / "folder");
    struct Case {
        std::vector<std::string> args;  // after "library"
        const char* says;
        // False for rows that bring a --library of their own. The last row needs it most: it must
        // end in a bare --library, and anything appended would become the value whose absence is
        // being tested.
        bool withLibrary = true;
    };
    // The export rows name x.syx as their target, and the check after the loop demands that it was
    // never made. The row with 1 and 99 matters most there: one good ID beside a missing one must
    // not leave a file with half of what was asked.
    const std::vector<Case> cases = {
        {{"frobnicate"}, "unknown library command 'frobnicate'"},
        {{"star", "x"}, "ID takes a sound's number"},
        {{"star", "0"}, "ID takes a sound's number"},
        {{"star", "1", "2"}, "expected one sound ID"},
        {{"star", "99"}, "there is no sound 99 in the library"},
        {{"show", "99"}, "there is no sound 99"},
        {{"export", "1", "--starred", "-o", m_dir / "x.syx"}, "export takes sound IDs, --starred or --all, one of them"},
        {{"export", "--all", "--starred", "-o", m_dir / "x.syx"}, "export takes sound IDs, --starred or --all"},
        {{"export", "--force"}, "--force goes with -o FILE"},
        {{"export", "1", "99", "-o", m_dir / "x.syx"}, "there is no sound 99"},
        {{"export", "--starred", "-o", m_dir / "x.syx"}, "no sound in the library is starred"},
        {{"import"}, "import takes one or more FILEs"},
        {{"list", "extra"}, "unexpected argument 'extra'"},
        {{"list", "--bogus"}, "unknown option '--bogus'"},
        {{"list", "--library", m_dir / "notes.txt"}, "is not a Pelorin library", false},
        {{"list", "--library", m_dir / "folder"}, "it is a folder", false},
        {{"list", "--library"}, "option --library needs a value", false},
    };
    // Taken before the loop because one row opens this text file as a library; being refused must
    // not change a byte of it.
    const Bytes before = ReadBytes(m_dir / "notes.txt");
    for (const Case& c : cases) {
        std::vector<std::string> args = {"library"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.withLibrary) args.insert(args.end(), {"--library", m_library});
        const Result r = Cli(args);
        // A label for failure messages. Rows may have a single argument, so the second is looked
        // up only when it is there.
        const std::string what = c.args.empty() ? "" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.code, 1) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(Lines(r.err).size(), 1u) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the line begins with the tool's name.
        EXPECT_EQ(r.err.rfind("pelorin-cli: ", 0), 0u) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "x.syx"));
    EXPECT_EQ(ReadBytes(m_dir / "notes.txt"), before);
}

// -o never writes over the library a command uses, its log or its index,
// by any name; the library keeps every sound and the tool says why.
TEST_F(LibraryCli, OutputNeverReplacesTheLibrary) {
    SyxFile("fifty.syx", 50);
    ASSERT_EQ(Lib({"import", m_dir / "fifty.syx"}).code, 0);
    // Kept as printed, times included: these are the stored times, so any later listing of an
    // untouched library must be equal to the character.
    const std::string listed = Lib({"list"}).out;
    ASSERT_EQ(Lines(listed).size(), 50u);
    // The link's target is relative and resolves in the link's own folder, so it leads to the
    // library under another name and ending. A check that compared only path strings would miss
    // it.
    std::filesystem::create_symlink("library.sqlite", m_dir / "link.syx");
    const std::string wal = m_library + "-wal";
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Rows with and without --force stand side by side because --force allows replacing an
    // ordinary file, but must not do so here. Without it the tool could also refuse just because
    // the file exists, so each row names the reason it must give.
    const std::vector<Case> cases = {
        {{"library", "export", "1", "-o", m_library, "--library", m_library}, "it is the sound library"},
        {{"library", "export", "1", "-o", m_library, "--force", "--library", m_library}, "it is the sound library"},
        {{"library", "export", "-o", wal, "--force", "--library", m_library}, "it is the sound library's write-ahead log"},
        {{"library", "export", "-o", m_dir / "link.syx", "--force", "--library", m_library}, "it is the sound library"},
        {{"randomize", "--keep", "--library", m_library, "-o", m_library, "--force"}, "it is the sound library"},
        {{"randomize", "--keep", "--library", m_library, "-o", m_library + "-shm"}, "shared-memory index"},
        // Without --keep no library is open; the default one is still never replaced.
        {{"randomize", "-o", m_library, "--force"}, "it is the sound library"},
        {{"init", "-o", m_library, "--force"}, "it is the sound library"},
    };
    // The default library, as the window's is, without --library.
    setenv("PELORIN_LIBRARY", m_library.c_str(), 1);
    // The commands inherit this process's environment, so the variable set above reaches the rows
    // that have no --library. It is cleared after the loop, since it would otherwise reach later
    // tests run in the same process.
    for (const Case& c : cases) {
        const Result r = Cli(c.args);
        const std::string what = c.args[0] + " " + c.args[1] + " ... " + c.args[c.args.size() - 1];
        EXPECT_EQ(r.code, 1) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(Lines(r.err).size(), 1u) << what << ": " << r.err;
        // The " (" after the text fixes where the reason ends. Without it, "it is the sound
        // library" would also be found in "it is the sound library's write-ahead log", and a row
        // could pass with the wrong reason.
        EXPECT_NE(r.err.find(c.says + " (" ), std::string::npos) << what << ": " << r.err;
        EXPECT_NE(r.err.find("; writing there would destroy it"), std::string::npos) << r.err;
        EXPECT_EQ(Lib({"list"}).out, listed) << what << ": the library is as it was";
    }
    unsetenv("PELORIN_LIBRARY");
    // The refusal must leave the link itself alone too: a tool that wrote a new file and renamed
    // it into place would have turned the link into a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "link.syx"));
}

// export without IDs (or with --all) is every sound, in list's order.
TEST_F(LibraryCli, ExportWithoutIdsExportsEverySound) {
    SyxFile("three.syx", 3);
    ASSERT_EQ(Lib({"import", m_dir / "three.syx"}).code, 0);
    const Result all = Lib({"export"});
    EXPECT_EQ(all.code, 0) << all.err;
    // One line of hex for each sound, which is what lets the line count stand for the number of
    // sounds.
    EXPECT_EQ(Lines(all.out).size(), 3u);
    EXPECT_EQ(Lib({"export", "--all"}).out, all.out);
    const Result file = Lib({"export", "--all", "-o", m_dir / "all.syx"});
    EXPECT_EQ(file.code, 0) << file.err;
    // The file holds the raw bytes and stdout their hex form, so the hex is turned back before the
    // two are compared.
    EXPECT_EQ(ReadBytes(m_dir / "all.syx"), FromHex(all.out));
    // The file is there now: replaced only when asked.
    const Result again = Lib({"export", "-o", m_dir / "all.syx"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("already exists; --force replaces it"), std::string::npos) << again.err;
    EXPECT_EQ(Lib({"export", "-o", m_dir / "all.syx", "--force"}).code, 0);

    const std::string empty = (m_dir / "empty.sqlite").string();
    // Nothing was ever stored under this path. The complaint must be that there is no sound to
    // export, and not that the library cannot be opened.
    const Result none = Cli({"library", "export", "--library", empty});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err, "pelorin-cli: the library holds no sound to export\n");
}

// --library names the file; without it PELORIN_LIBRARY does.
TEST_F(LibraryCli, LibraryOptionOverridesTheEnvironment) {
    const std::string two = SyxFile("two.syx", 2);
    const std::string fromEnv = (m_dir / "env" / "library.sqlite").string();
    setenv("PELORIN_LIBRARY", fromEnv.c_str(), 1);
    // Three runs while the variable is set: the import fills the library it names, the list with
    // --library must come out empty although the other holds two sounds, and the plain list must
    // find those two. The results are checked after the variable is cleared again.
    const Result viaEnv = Cli({"library", "import", two});
    const Result viaOption = Cli({"library", "list", "--library", m_library});
    const Result listed = Cli({"library", "list"});
    unsetenv("PELORIN_LIBRARY");
    EXPECT_EQ(viaEnv.code, 0) << viaEnv.err;
    EXPECT_TRUE(std::filesystem::exists(fromEnv)) << "its folder is made too";
    EXPECT_EQ(viaOption.code, 0) << viaOption.err;
    EXPECT_EQ(viaOption.out, "");
    EXPECT_EQ(Lines(listed.out).size(), 2u);
}

// kill -9 at a random moment of an import of 10,000 sounds: the file is
// sound and holds the first K sounds of the import exactly, each once.
TEST_F(LibraryCli, KilledImportLeavesACompletePrefix) {
    // At 261 bytes a sound the bank is 2,610,000 bytes long. The number is also what the library
    // must hold after the second import of each round.
    constexpr int kSounds = 10000;
    const std::string bank = SyxFile("bank.syx", kSounds, "Crash ");
    const Bytes all = ReadBytes(bank);
    // Seeded differently on each run, so the kills fall at new moments every time. The trace in
    // the loop names the delay, which a failure would otherwise not show.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 3; ++round) {
        const std::string path = (m_dir / ("killed-" + std::to_string(round) + ".sqlite")).string();
        // Made first, so that the import only writes sounds.
        ASSERT_TRUE(SoundLibrary::Open(path));
        // Counted from the first commit seen, not from the start of the process. Should the import
        // be done before the signal comes, the round still passes: the whole bank is a complete
        // prefix as well.
        const int delayMs = std::uniform_int_distribution<int>(0, 400)(random);
        SCOPED_TRACE("killed " + std::to_string(delayMs) + " ms after the first commit");
        {
            // The scope holds the process from its start to the wait after the kill. The wait
            // matters: the file is examined only once no writer is left.
            Process import({PELORIN_CLI, "library", "import", bank, "--library", path}, m_dir / "import.out",
                           m_dir / "import.err");
            // A second connection sees committed rows only, so a count above 0 proves that one
            // commit is complete. That is why at least one sound can be demanded after the kill.
            ASSERT_TRUE(WaitUntil([&] { return RawNumber(path, "SELECT count(*) FROM sound") > 0; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            import.Signal(SIGKILL);
            import.Wait();
        }
        // Opened with SQLite itself, not through SoundLibrary, so that nothing of Pelorin's own
        // opening code touches the file before it is judged. SQLite brings in what the write-ahead
        // log holds as it first reads.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_stmt* rows = nullptr;
        // A sound whose message is missing drops out of the join and leaves a gap in the IDs:
        // without sound 2, the second row would have the ID 3 where 2 is expected. The inner count
        // shows whether each sound came with its one sighting.
        sqlite3_prepare_v2(db,
                           "SELECT s.id, m.bytes, (SELECT count(*) FROM sighting WHERE sound_id = s.id) FROM sound s "
                           "JOIN message m ON m.sound_id = s.id ORDER BY s.id",
                           -1, &rows, nullptr);
        // The index in the bank of the next sound expected, and in the end the number of sounds
        // kept. The sound at k must have the ID k + 1 and equal the bank's 261 bytes from k * 261
        // on: for k = 2 those are the bytes 522 to 782.
        int k = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            ASSERT_EQ(sqlite3_column_int64(rows, 0), k + 1);
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(rows, 1));
            // Checked before the comparison below, which reads 261 bytes from the blob whatever
            // its length.
            ASSERT_EQ(sqlite3_column_bytes(rows, 1), 261);
            ASSERT_TRUE(std::equal(bytes, bytes + 261, all.begin() + k * 261)) << "sound " << k;
            ASSERT_EQ(sqlite3_column_int(rows, 2), 1);
            ++k;
        }
        // Statements go before the connection: sqlite3_close refuses to close while one is still
        // open.
        sqlite3_finalize(rows);
        sqlite3_close(db);
        EXPECT_GT(k, 0);
        // The query above counts sightings for sounds that exist. Counting the whole table as well
        // finds a sighting left without its sound, and one whose sound fell out of the join at the
        // very end.
        EXPECT_EQ(RawNumber(path, "SELECT count(*) FROM sighting"), k);
        std::cout << "round " << round << ": killed after " << delayMs << " ms, " << k << " of " << kSounds
                  << " sounds kept\n";

        // The library goes on as before: the same import completes it.
        const Result again = RunCommand({PELORIN_CLI, "library", "import", bank, "--library", path}, m_dir);
        // The sounds already kept must be recognized and not stored twice: the count has to be
        // 10,000 exactly, not 10,000 plus those from before the kill.
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(RawNumber(path, "SELECT count(*) FROM sound"), kSounds);
    }
}

// The window (here: this process's own connection) and the tool write to
// one library at the same time: both wait their turn, neither fails.
TEST_F(LibraryCli, TwoWritersAtOnceNeverSeeALockedLibrary) {
    constexpr int kImported = 10000;
    const std::string bank = SyxFile("bank.syx", kImported, "Tool ");
    // Opened before the tool starts and held open to the end, so both have the library open during
    // the import. The reference below points into this result, which must therefore outlive it.
    auto opened = SoundLibrary::Open(m_library);
    ASSERT_TRUE(opened) << opened.error().message;
    SoundLibrary& window = **opened;

    Process import({PELORIN_CLI, "library", "import", bank, "--library", m_library}, m_dir / "import.out",
                   m_dir / "import.err");
    // Waits until the tool's first sounds are visible here, so the loop starts while the import is
    // under way. A count that fails is taken as 0 and simply tried again.
    ASSERT_TRUE(WaitUntil([&] { return window.Count({}).value_or(0) > 0; }));
    int stored = 0, whileImporting = 0;
    std::vector<std::string> failures;
    std::optional<int> code;
    std::chrono::steady_clock::duration longest{};
    // Goes on until the tool has ended and at least 100 sounds are stored, so a fast import still
    // gets a fair number of writes. The wait of 0 ms only asks whether the process has ended; the
    // answer stays empty while it runs.
    while (!code || stored < 100) {
        code = import.Wait(std::chrono::milliseconds(0));
        const auto start = std::chrono::steady_clock::now();
        auto s = window.Store(SoundNamed("Window " + std::to_string(stored), static_cast<std::size_t>(stored)),
                              Origin::Edited());
        // Errors are gathered instead of ending the test at once, so the import is always followed
        // to its end and its exit code can be judged.
        if (!s) failures.push_back(s.error().message);
        // The longest time one store had to wait for its turn. It is printed at the end and has no
        // limit to meet, since it depends on the machine.
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        auto page = window.List({}, nullptr, 100);
        if (!page) failures.push_back(page.error().message);
        ++stored;
        if (!code) ++whileImporting;
    }
    EXPECT_EQ(*code, 0) << import.Err();
    EXPECT_EQ(import.Err().find("locked"), std::string::npos) << import.Err();
    // googletest evaluates the message only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_GT(whileImporting, 0) << "the two wrote at the same time";
    // The prefixes "Tool " and "Window " make every sound's bytes different. None can be taken for
    // a duplicate, so the total must be the plain sum of both writers.
    EXPECT_EQ(window.Count({}).value(), kImported + stored);
    std::cout << whileImporting << " stores and lists while the tool imported; the longest store took "
              << std::chrono::duration<double, std::milli>(longest).count() << " ms\n";
}

// An Evolve run kept as the window keeps it (KeepCandidate): each candidate
// with its parents before it. The tool makes every drawn or bred sound again from the
// facts in the file, byte for byte, and a search for "evolved" finds the
// bred ones.
TEST_F(LibraryCli, RemakeMakesKeptSoundsAgainFromTheirFacts) {
    // The date and the run's seed are fixed, so the run draws the same sounds each time and the
    // facts can be compared as text further down.
    BreedSettings settings;
    settings.dateText = "26/12/15";
    settings.morph = MorphSwitches{true, true, false, false};
    EvolveRun run(1700000000);
    run.StartRandom(settings);
    ASSERT_TRUE(run.TogglePick(4));
    ASSERT_TRUE(run.TogglePick(1));
    settings.amount = 35;
    settings.locks = nl3::ParseLockList("osc,90").locks;
    ASSERT_TRUE(run.Breed(settings));
    // The three picks are made in the order 3, 0, 6, and the child's parents are later listed in
    // that order. Position 0 holds a sound carried over from the generation before, which is why
    // five sounds are kept and not six.
    ASSERT_TRUE(run.TogglePick(3));
    ASSERT_TRUE(run.TogglePick(0));
    ASSERT_TRUE(run.TogglePick(6));
    ASSERT_TRUE(run.Breed(settings));
    ASSERT_TRUE(run.More());
    const CandidateRef child{2, 12};

    std::vector<std::pair<SoundId, Bytes>> kept;
    {
        auto library = std::move(*SoundLibrary::Open(m_library));
        // Asked for before the keep, while the child and its ancestors are still to be stored.
        // Their library IDs are read after it, once each has been given one.
        const std::vector<CandidateRef> order = run.ToKeep(child);
        const LibraryResult<SoundId> id = KeepCandidate(*library, run, child, Origin::Edited());
        ASSERT_TRUE(id) << id.error().message;
        for (const CandidateRef& ref : order) {
            const Sound::Message m = run.At(ref).sound.ToMessage();
            kept.emplace_back(run.LibraryId(ref).value(), Bytes(m.begin(), m.end()));
        }
        EXPECT_EQ(kept.back().first, *id);
        // A second keep of the same candidate must return the ID it already has; the count of 5 on
        // the next line shows that no ancestor was stored again either.
        EXPECT_EQ(KeepCandidate(*library, run, child, Origin::Edited()).value(), *id) << "kept once";
        EXPECT_EQ(library->Count({}).value(), 5);
    }
    // The two random sounds picked first, the two children of theirs picked
    // next (with the first random sound again), then the child.
    ASSERT_EQ(kept.size(), 5u);

    for (const auto& [id, message] : kept) {
        const Result remade = Lib({"remake", std::to_string(id)});
        EXPECT_EQ(remade.code, 0) << "sound " << id << ": " << remade.err;
        EXPECT_EQ(remade.out, HexLine(message) + "\n") << "sound " << id;
    }
    const std::string out = (m_dir / "child.syx").string();
    ASSERT_EQ(Lib({"remake", std::to_string(kept.back().first), "-o", out}).code, 0);
    EXPECT_EQ(ReadBytes(out), kept.back().second);

    const Result evolved = Lib({"list", "--search", "evolved"});
    ASSERT_EQ(evolved.code, 0) << evolved.err;
    const std::vector<std::string> lines = Lines(evolved.out);
    // The child and its two bred parents, but not the two random sounds. The newest comes first,
    // so the first line is the child's.
    ASSERT_EQ(lines.size(), 3u) << evolved.out;
    EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), std::to_string(kept[4].first));
    // Parents in the order they were picked: kept[2], kept[0], kept[3]. The seed belongs to the
    // generation and not to the run: the run began with 1700000000, and generation 2 has
    // 1700000002.
    EXPECT_NE(lines[0].find("\tevolved: generation 2, parents " + std::to_string(kept[2].first) + "," +
                            std::to_string(kept[0].first) + "," + std::to_string(kept[3].first) +
                            ", seed 1700000002, draw 12, amount 35, locks "),
              std::string::npos)
        << lines[0];
    EXPECT_NE(Lib({"list", "--json"}).out.find("\"origin\":\"evolved\",\"starred\":false,\"note\":\"\",\"seen\":1,"
                                               "\"seed\":1700000002,\"draw\":12,\"morph\":\"wheel,aftertouch\","
                                               "\"date\":\"26/12/15\",\"generation\":2,\"parents\":["),
              std::string::npos);

    // Facts that do not make the kept bytes, a sound from elsewhere, a
    // missing parent: one line each, exit status 1.
    struct Case {
        std::string id;
        std::string says;
    };
    const auto refused = [&](const Case& c) {
        const Result r = Lib({"remake", c.id});
        EXPECT_EQ(r.code, 1) << c.id;
        EXPECT_EQ(r.out, "") << c.id;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.id << ": " << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    };
    {
        // The impostor carries the child's true facts but other bytes, so remake can do its work
        // and must then notice the difference. The five sounds kept above make these two 6 and 7.
        // The scope closes the library before the tool reads it.
        auto library = std::move(*SoundLibrary::Open(m_library));
        const Origin facts = library->Get(kept.back().first)->row.origin;
        ASSERT_EQ(library->Store(SoundNamed("Impostor", 1), facts).value().id, 6);
        ASSERT_EQ(library->Store(SoundNamed("Received", 2), Origin::Received()).value().id, 7);
    }
    // Two looks at the same line, its start and its end: between them stand the parents and the
    // other facts, which need not be spelled out here.
    refused({"6", "made sound 6 again from its facts (evolved: generation 2, parents "});
    refused({"6", "), but the bytes differ from the kept ones"});
    refused({"7", "sound 7 was not drawn, bred, morphed or learned by Pelorin, so there is nothing to make it from (received from the synth)"});
    refused({"99", "there is no sound 99 in the library"});
    ASSERT_TRUE(std::move(*SoundLibrary::Open(m_library))->Remove({kept[2].first}));
    // The removal comes last because it spoils the child for good: its own bytes are still stored,
    // but one of the three sounds it was bred from is gone, and the message must name which.
    refused({std::to_string(kept.back().first),
             "its parent " + std::to_string(kept[2].first) + ": there is no sound " + std::to_string(kept[2].first)});
}

// A morph kept when the hand rested on it, named as it went to the synth:
// remake makes it again from its two sounds and its position.
TEST_F(LibraryCli, RemakeMakesAMorphAgain) {
    const Sound a = *Sound::FromMessage(SoundNamed("Morph A", 3).data(), 261);
    const Sound b = *Sound::FromMessage(SoundNamed("Morph B", 4).data(), 261);
    // What is kept is the message as sent, with the name given on sending, and not the bare morph.
    // Remake must therefore repeat the naming too, or its bytes would differ.
    const Bytes sent = MessageBytes(SoundToSend(*Morph(a, b, 42), NameOnSend::Rnd));
    {
        auto library = std::move(*SoundLibrary::Open(m_library));
        const SoundId ida = library->Store(MessageBytes(a), Origin::Received()).value().id;
        const SoundId idb = library->Store(MessageBytes(b), Origin::Received()).value().id;
        // The morph's facts point at its ends by library ID, so both must be stored before it.
        // That makes them 1 and 2 and the morph 3.
        ASSERT_EQ(library->Store(sent, Origin::Morphed(ida, idb, 42)).value().id, 3);
    }
    const Result remade = Lib({"remake", "3"});
    EXPECT_EQ(remade.code, 0) << remade.err;
    EXPECT_EQ(remade.out, HexLine(sent) + "\n");
    const Result listed = Lib({"list", "--search", "morphed"});
    EXPECT_NE(listed.out.find("morphed: 42 % of the way from sound 1 to sound 2"), std::string::npos) << listed.out;
}

// Drawing new sounds that resemble a set, named by IDs, stars, tag or list. The stars and the
// set's sounds are used up step by step: the refusals for too few stars and for a missing sound
// change the library, so they stand at the end.
TEST_F(LibraryCli, RandomizeLikeASetKeepsSoundsThatRemakeMakesAgain) {
    ASSERT_EQ(Lib({"import", SyxFile("five.syx", 5)}).code, 0);
    for (const char* id : {"2", "4", "5"}) ASSERT_EQ(Lib({"star", id}).code, 0);
    const std::string shown = SyxFile("shown.syx", 1, "Shown ");
    // The set is given partly as separate words and partly with a comma, and both forms must add
    // up to 1,2,3. The first run has no --keep, so it only prints; the IDs after 5 are still free
    // for the second.
    const std::vector<std::string> like = {"randomize", "--like", "1", "2,3", "--seed", "42", "--count", "3",
                                           "--amount", "20", "--from", shown, "--lock", "amp-env", "--morph",
                                           "wheel", "--date", "26/12/17", "--library", m_library};
    const Result drawn = Cli(like);
    ASSERT_EQ(drawn.code, 0) << drawn.err;
    const std::vector<std::string> sounds = Lines(drawn.out);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_NE(sounds[0], sounds[1]);
    // Each byte takes three characters in a hex line, two digits and a space. Character 21 is thus
    // byte 7, counted from 0, and 27 characters are 9 bytes: the text "26/12/17-".
    EXPECT_EQ(sounds[0].substr(21, 27), "32 36 2F 31 32 2F 31 37 2D ") << "named 26/12/17-n";

    // The same seed and set give the same sounds, and --keep keeps them with
    // their set; remake makes each again from the library alone.
    std::vector<std::string> keep = like;
    keep.push_back("--keep");
    const Result kept = Cli(keep);
    ASSERT_EQ(kept.code, 0) << kept.err;
    EXPECT_EQ(kept.out, drawn.out);
    const Result list = Lib({"list"});
    // The newest line is the third of the three draws, so draws count from 1 here. The --amount of
    // 20 is listed as closeness, and the lock group amp-env as the numbers it stands for.
    EXPECT_NE(list.out.find("\tlearned: set 1,2,3, seed 42, draw 3, closeness 20, locks 11-14,77, morph wheel, "
                            "date 26/12/17\t"),
              std::string::npos)
        << list.out;
    for (int k = 0; k < 3; ++k) {
        // Five sounds were imported, so the three kept ones are 6, 7 and 8, in the order they were
        // printed.
        const Result remade = Lib({"remake", std::to_string(6 + k)});
        EXPECT_EQ(remade.code, 0) << remade.err;
        EXPECT_EQ(remade.out, sounds[static_cast<std::size_t>(k)] + "\n");
    }

    // The starred sounds, a tag's sounds and a list's as the set; a list is
    // its sounds in its order, as --like names them.
    const Result starred = Cli({"randomize", "--like-starred", "--seed", "7", "--library", m_library});
    EXPECT_EQ(starred.code, 0) << starred.err;
    EXPECT_EQ(Lines(starred.out).size(), 1u);
    ASSERT_EQ(Lib({"tag", "1", "3", "4", "--add", "pads"}).code, 0);
    // The tag was added as "pads" and is asked for as "PADS": case does not matter.
    const Result tagged = Cli({"randomize", "--like-tag", "PADS", "--seed", "7", "--library", m_library});
    EXPECT_EQ(tagged.code, 0) << tagged.err;
    EXPECT_EQ(Lines(tagged.out).size(), 1u);
    ASSERT_EQ(Lib({"lists", "add", "live", "3", "1", "2"}).code, 0);
    const Result listed = Cli({"randomize", "--like-list", "live", "--seed", "7", "--library", m_library});
    EXPECT_EQ(listed.code, 0) << listed.err;
    // The list was filled as 3, 1, 2, so the comparison uses that order too. With the same seed
    // both ways must print the same sound.
    EXPECT_EQ(listed.out, Cli({"randomize", "--like", "3,1,2", "--seed", "7", "--library", m_library}).out);

    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case refused[] = {
        {{"--like", "1", "2"}, "cannot draw like sounds 1,2: needs at least three sounds: the set holds two"},
        {{"--like", "1", "x"}, "--like takes sound numbers from `pelorin-cli library list`, not 'x'"},
        {{"--like", "1", "2", "99"}, "there is no sound 99 in the library"},
        {{"--like"}, "--like takes the numbers of the sounds to learn from, at least three"},
        {{"--like", "1", "2", "3", "--like-starred"}, "--like, --like-starred, --like-tag and --like-list exclude each other"},
        {{"--like-tag", "nothing"}, "cannot draw like the sounds tagged nothing (0): needs at least three sounds"},
        {{"--like-tag", "pads", "--like-starred"}, "exclude each other"},
        {{"--like", "1", "2", "3", "--lock", "osc"}, "--lock needs --from FILE"},
        {{"--like", "1", "2", "3", "--amount", "101"}, "--amount takes a whole number from 0 to 100"},
        {{"--like", "1", "2", "3", "-o", m_library, "--force"}, "sound library"},
    };
    for (const Case& c : refused) {
        // The library goes in front here, unlike in Lib, so a row's own arguments end the line and
        // --like can stand there with nothing at all after it.
        std::vector<std::string> args = {"randomize", "--library", m_library};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = Cli(args);
        EXPECT_EQ(r.code, 1) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
    // Stars were on 2, 4 and 5, just the three that are needed; without 5 there are two. The (2)
    // in the message is that number, not an ID.
    ASSERT_EQ(Lib({"unstar", "5"}).code, 0);
    const Result two = Cli({"randomize", "--like-starred", "--library", m_library});
    EXPECT_EQ(two.code, 1);
    EXPECT_NE(two.err.find("cannot draw like the starred sounds (2): needs at least three sounds"), std::string::npos)
        << two.err;

    // A sound of the set gone: remake says which.
    ASSERT_TRUE(std::move(*SoundLibrary::Open(m_library))->Remove({2}));
    // Sound 6 was learned from 1, 2 and 3, and sound 2 has just been removed. The stored bytes of
    // 6 are still there, but they are not what remake works from.
    const Result gone = Lib({"remake", "6"});
    EXPECT_EQ(gone.code, 1);
    EXPECT_NE(gone.err.find("a sound of its set: there is no sound 2"), std::string::npos) << gone.err;
}

// Tags, features and categories as a script uses them: set, listed with
// their counts, and combined in the list's filter.
TEST_F(LibraryCli, TagsFilterTheList) {
    ASSERT_EQ(Lib({"import", SyxFile("three.syx", 3)}).code, 0);
    // The spaces around " Warm " must be trimmed, and the spelling of this first use is the one
    // shown from here on.
    EXPECT_EQ(Lib({"tag", "1", "2", "--add", " Warm ", "--add", "dark"}).code, 0);
    // "DARK" must remove "dark", and "warm" on a sound that has "Warm" must add nothing. That
    // leaves sound 1 with both tags and sound 2 with Warm alone, the counts checked below.
    EXPECT_EQ(Lib({"tag", "2", "--remove", "DARK", "--add", "warm"}).code, 0);
    EXPECT_EQ(Lib({"categorize", "1", "3", "--set", "pad"}).code, 0);

    // The IDs a filter lets through, in the list's order with a space after each: "2 1 " is sound
    // 2 above sound 1.
    const auto ids = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "list");
        const Result r = Lib(args);
        EXPECT_EQ(r.code, 0) << r.err;
        std::string first;
        for (const std::string& line : Lines(r.out)) first += line.substr(0, line.find('\t')) + " ";
        return first;
    };
    EXPECT_EQ(ids({"--tag", "warm"}), "2 1 ");
    // Several --tag options narrow the list: a sound must match them all. Warm alone gives 2 and
    // 1, and dark leaves just 1. A category answers to the same option, as the next lines show.
    EXPECT_EQ(ids({"--tag", "WARM", "--tag", "dark"}), "1 ");
    EXPECT_EQ(ids({"--tag", "Pad"}), "3 1 ");
    EXPECT_EQ(ids({"--tag", "pad", "--tag", "warm", "--search", "sound 0"}), "1 ");
    EXPECT_EQ(ids({"--tag", "nothing"}), "");
    // A feature filters as a tag does: every sound that has it.
    const Bytes first = SoundNamed("Sound 0", 0);
    // The name is taken from the sound itself, so the test holds whatever features it has. With
    // none, at(0) throws and the test fails clearly.
    const std::string feature =
        nl3::FeatureNames(nl3::ReadFeatures(Sound::FromMessage(first.data(), first.size())->Values())).at(0);
    // Other sounds may share the feature, so sound 1 has to be among the results but need not be
    // alone.
    EXPECT_NE(ids({"--tag", feature}).find("1 "), std::string::npos) << feature;

    const Result json = Lib({"list", "--tag", "dark", "--json"});
    // "dark" stands before "Warm": the tags are sorted without regard to case, since by plain byte
    // order the capital W would come first.
    EXPECT_NE(
        json.out.find("\"tags\":[\"dark\",\"Warm\"],\"features\":" + FeaturesJson(first) + ",\"category\":\"Pad\"}"),
        std::string::npos)
        << json.out;

    const Result tags = Lib({"tags"});
    EXPECT_EQ(tags.code, 0) << tags.err;
    // Compared up to the first feature row, because the features and their counts follow from the
    // sounds' values and are not fixed here.
    EXPECT_EQ(tags.out.substr(0, tags.out.find("feature")), "tag\tdark\t1\ntag\tWarm\t2\n");
    EXPECT_NE(tags.out.find("\ncategory\tPad\t2\n"), std::string::npos) << tags.out;
    EXPECT_EQ(Lib({"tags", "--json"}).out.substr(0, 80),
              "[{\"kind\":\"tag\",\"name\":\"dark\",\"count\":1},{\"kind\":\"tag\",\"name\":\"Warm\",\"count\":2},{");

    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    // "Mono" is refused because features and tags share one filter, where a tag of that name could
    // not be told from the feature. In the row ending in --add, Lib puts --library right behind
    // it, so the tool must not take an option's name for the missing value.
    for (const Bad& bad : std::vector<Bad>{{{"tag", "1"}, "tag needs --add TAG or --remove TAG"},
                                           {{"tag", "--add", "x"}, "tag takes one or more sound IDs"},
                                           {{"tag", "9", "--add", "x"}, "there is no sound 9"},
                                           {{"tag", "1", "--add", "Mono"}, "is a feature"},
                                           {{"tag", "1", "--add"}, "option --add needs a value"},
                                           {{"categorize", "--set", "Pad"}, "--set takes the IDs"},
                                           {{"categorize", "1", "--evaluate"}, "it takes no IDs"}}) {
        const Result r = Lib(bad.args);
        EXPECT_EQ(r.code, 1) << bad.args[0];
        EXPECT_NE(r.err.find(bad.says), std::string::npos) << r.err;
    }
}

// Suggestions for sounds without a category: from a name a person gave,
// else from the nearest categorized sounds; and how good they are.
TEST_F(LibraryCli, CategorizeSuggestsAndEvaluates) {
    Bytes named;
    // The order gives the IDs 1 to 5. Four names hint at a category, as a short form, a whole word
    // or part of a word; "Nothing" gives no hint.
    for (const auto& [name, variant] : std::vector<std::pair<std::string, std::size_t>>{
             {"BS Deep", 0}, {"Warm Pad", 1}, {"Nothing", 2}, {"SubBass", 3}, {"Big Pad", 4}})
        for (const unsigned char b : SoundNamed(name, variant)) named.push_back(b);
    WriteBytes(m_dir / "named.syx", named);
    ASSERT_EQ(Lib({"import", m_dir / "named.syx"}).code, 0);
    // No sound has a category yet, so names are all there is to go by. Sound 3 gets none: its name
    // says nothing, and there is no categorized sound to compare it with.
    EXPECT_EQ(Lib({"categorize"}).out,
              "1\tBass\tsuggested from the name\n2\tPad\tsuggested from the name\n3\t\tnone\n"
              "4\tBass\tsuggested from the name\n5\tPad\tsuggested from the name\n");
    ASSERT_EQ(Lib({"categorize", "1", "4", "--set", "BASS"}).code, 0);
    ASSERT_EQ(Lib({"categorize", "2", "--set", "Pad"}).code, 0);
    // Now that 1, 2 and 4 have categories, sound 3 can be given one from its neighbours. Sound 1
    // is reported as accepted, with no source, because its category was set and not suggested.
    const Result some = Lib({"categorize", "1", "3", "--json"});
    EXPECT_EQ(some.code, 0) << some.err;
    EXPECT_EQ(some.out.substr(0, 57), "[{\"id\":1,\"category\":\"Bass\",\"accepted\":true,\"from\":null},{");
    // The category itself is left open, since it depends on which sounds lie nearest to sound 3.
    EXPECT_NE(some.out.find("{\"id\":3,\"category\":\""), std::string::npos) << some.out;
    EXPECT_NE(some.out.find("\"accepted\":false,\"from\":\"neighbours\"}]"), std::string::npos) << some.out;

    // Each named sound's name says its category: all three right.
    const Result evaluated = Lib({"categorize", "--evaluate", "--json"});
    EXPECT_EQ(evaluated.code, 0) << evaluated.err;
    // Three sounds and not four: sound 5 has a suggestion from its name, but nobody set its
    // category, so there is nothing to measure it against.
    EXPECT_EQ(evaluated.out,
              "{\"sounds\":3,\"suggested\":3,\"right\":3,\"byName\":3,\"byNameRight\":3,\"accuracy\":100.0}\n");
    EXPECT_EQ(Lib({"categorize", "--evaluate"}).out.substr(0, 55),
              "suggestions right for 3 of 3 categorized sounds (100.0 ");
}

// A list as a bank: made, reordered, exported in its order byte for byte.
TEST_F(LibraryCli, ListsArrangeAndExportABank) {
    ASSERT_EQ(Lib({"import", SyxFile("four.syx", 4)}).code, 0);
    EXPECT_EQ(Lib({"lists", "add", "Gig", "3", "1"}).code, 0);
    // "gig" is the same list as "Gig", and sound 1 is in it already, so only 4 is added at the
    // end: 3, 1, 4. Moving 4 to place 1, counted from 1, then gives 4, 3, 1.
    EXPECT_EQ(Lib({"lists", "add", "gig", "4", "1"}).code, 0);
    EXPECT_EQ(Lib({"lists", "move", "Gig", "4", "--to", "1"}).code, 0);
    EXPECT_EQ(Lib({"lists", "show", "Gig"}).out, "4\n3\n1\n");
    EXPECT_EQ(Lib({"lists", "add", "Other", "2"}).code, 0);
    EXPECT_EQ(Lib({"lists"}).out, "Gig\t3\nOther\t1\n");
    EXPECT_EQ(Lib({"lists", "--json"}).out, "[{\"name\":\"Gig\",\"count\":3},{\"name\":\"Other\",\"count\":1}]\n");

    const std::string bank = m_dir / "bank.syx";
    EXPECT_EQ(Lib({"lists", "export", "Gig", "-o", bank}).code, 0);
    // The IDs 4, 3, 1 are the sounds named 3, 2 and 0, since names count from 0 and IDs from 1.
    EXPECT_EQ(ReadBytes(bank), SoundNamed("Sound 3", 3) + SoundNamed("Sound 2", 2) + SoundNamed("Sound 0", 0));
    const Result again = Lib({"lists", "export", "Gig", "-o", bank});
    EXPECT_EQ(again.code, 1) << "an existing file stays without --force";
    // The failed export above must have left the bank as it was. With 3 taken off, the forced one
    // has to write two sounds, with nothing of the longer file left behind them.
    EXPECT_EQ(Lib({"lists", "remove", "Gig", "3"}).code, 0);
    EXPECT_EQ(Lib({"lists", "export", "Gig", "-o", bank, "--force"}).code, 0);
    EXPECT_EQ(ReadBytes(bank), SoundNamed("Sound 3", 3) + SoundNamed("Sound 0", 0));
    EXPECT_EQ(Lib({"lists", "show", "gig", "--json"}).out, "[4,1]\n");
    EXPECT_EQ(Lib({"list"}).out.substr(0, 2), "4\t") << "taken off a list, a sound stays in the library";

    EXPECT_EQ(Lib({"lists", "delete", "Other"}).code, 0);
    EXPECT_EQ(Lib({"lists"}).out, "Gig\t2\n");
    struct Bad {
        std::vector<std::string> args;
        const char* says;
    };
    // "Other" is gone by now, so showing it must fail, and sound 2 was on that list alone, so it
    // cannot be moved within "Gig". Each row has at least two arguments, which the label in the
    // loop relies on.
    for (const Bad& bad : std::vector<Bad>{{{"lists", "show", "Other"}, "there is no list \"Other\""},
                                           {{"lists", "move", "Gig", "4"}, "needs --to N"},
                                           {{"lists", "move", "Gig", "4", "--to", "0"}, "--to takes a whole number"},
                                           {{"lists", "move", "Gig", "2", "--to", "1"}, "sound 2 is not in the list"},
                                           {{"lists", "export", "Gig"}, "needs -o FILE"},
                                           {{"lists", "add", "Gig"}, "takes one or more sound IDs"},
                                           {{"lists", "add", "Gig", "99"}, "there is no sound 99"},
                                           {{"lists", "rename", "Gig"}, "unknown lists command 'rename'"},
                                           {{"lists", "delete"}, "takes the list's NAME"}}) {
        const Result r = Lib(bad.args);
        EXPECT_EQ(r.code, 1) << bad.args[1];
        EXPECT_NE(r.err.find(bad.says), std::string::npos) << r.err;
    }
    // After all the refusals the list must be just as it was, also after the move to place 0 and
    // the adding of a sound that does not exist.
    EXPECT_EQ(Lib({"lists", "show", "Gig"}).out, "4\n1\n");
}

}  // namespace
