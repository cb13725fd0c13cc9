// `pelorin-cli library` as a process on libraries it must not make worse:
// unknown versions, damaged files and sounds, files and folders it may not
// write, a full disk; and backup, repair and merge.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "Process.h"
#include "Schema.h"
#include "SoundLibrary.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Root may write anything whatever its mode: the rows about permissions
// run the tool as the unprivileged user "nobody" then.
std::vector<std::string> AsUser(bool other) {
    if (!other || geteuid() != 0) return {};
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

class LibrarySafetyCli : public ::testing::Test {
protected:
    void SetUp() override { fs::permissions(m_dir.Path(), fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write); }

    // A library of three sounds at `folder`/library.sqlite, closed.
    std::string MakeLibrary(const std::string& folder) {
        fs::create_directories(m_dir / folder);
        const std::string path = (m_dir / folder / "library.sqlite").string();
        auto library = SoundLibrary::Open(path);
        EXPECT_TRUE(library) << library.error().message;
        std::vector<NewSound> sounds;
        for (std::size_t i = 0; i < 3; ++i) sounds.push_back({SoundNamed("Sound " + std::to_string(i), i), Origin::Received()});
        EXPECT_TRUE((*library)->StoreAll(sounds));
        return path;
    }

    Result Cli(const std::vector<std::string>& prefix, std::vector<std::string> args) {
        args.insert(args.begin(), PELORIN_CLI);
        args.insert(args.begin(), prefix.begin(), prefix.end());
        return RunCommand(args, m_dir);
    }

    TempDir m_dir;
};

// One command on a row's library, and what it must say.
struct Step {
    std::vector<std::string> args;  // before --library
    int code;
    std::string says;  // on standard error; the path is added where it is "@"
};

struct Row {
    std::string name;
    std::function<void(const std::string& path)> damage;  // after the library is made
    bool asOtherUser = false;
    std::vector<Step> steps;
};

void SetVersion(const std::string& path, std::int64_t version) {
    RawSql(path, "PRAGMA user_version = " + std::to_string(version));
}

bool IntegrityFails(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    const bool fails = s == nullptr || sqlite3_step(s) != SQLITE_ROW ||
                       std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) != "ok";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return fails;
}

// The pages (from 1) that hold the schema's text.
std::set<std::size_t> SchemaPages(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'sqlite_schema'", -1, &s, nullptr);
    std::set<std::size_t> pages;
    while (sqlite3_step(s) == SQLITE_ROW) pages.insert(static_cast<std::size_t>(sqlite3_column_int64(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return pages;
}

// 8 bits flipped after the first page, until SQLite's full check fails.
// The schema's pages are left alone: a flipped bit there can rename a
// column, and the file is then no library at all rather than a damaged one.
void FlipBits(const std::string& path) {
    const Bytes good = ReadBytes(path);
    const std::set<std::size_t> schema = SchemaPages(path);
    std::mt19937 random(11);
    for (;;) {
        Bytes bytes = good;
        for (int bit = 0; bit < 8;) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(4096, bytes.size() - 1)(random);
            if (schema.count(at / 4096 + 1) != 0) continue;
            bytes[at] = static_cast<unsigned char>(bytes[at] ^ (1u << (random() % 8)));
            ++bit;
        }
        WriteBytes(path, bytes);
        if (IntegrityFails(path)) return;
    }
}

// Every row: the file is byte for byte as it was, no -wal or -shm is left
// beside it, no command crashes, and each says what it must.
TEST_F(LibrarySafetyCli, DamagedAndProtectedLibrariesAreNeverWritten) {
    const std::string newer = std::to_string(kLibraryVersion + 1);
    const std::string three = (m_dir / "three.syx").string(), otherLibrary = (m_dir / "other.sqlite").string(),
                      out = (m_dir / "out.syx").string();
    const Step keep = {{"randomize", "--keep"}, 1, "read-only"};
    const std::vector<Row> rows = {
        {"negative-version",
         [](const std::string& p) { SetVersion(p, -7); },
         false,
         {{{"list"}, 0, "the library \"@\" is open read-only: its library version -7 is not one Pelorin writes"},
          {{"star", "1"}, 1, "the library \"@\" is open read-only"},
          {{"show", "1"}, 0, "read-only"},
          keep}},
        {"unknown-version",
         [](const std::string& p) { SetVersion(p, 0); },
         false,
         {{{"list"}, 0, "its library version 0 is not one Pelorin writes"}, {{"star", "1"}, 1, "read-only"}, keep}},
        {"newer-version",
         [](const std::string& p) { SetVersion(p, kLibraryVersion + 1); },
         false,
         {{{"list"}, 0, "newer Pelorin (library version " + newer}, {{"unstar", "1"}, 1, "read-only"}, keep}},
        {"flipped-bits",
         FlipBits,
         false,
         {{{"star", "1"}, 1, "the library \"@\" is open read-only: the file is damaged ("},
          {{"import", three}, 1, "is damaged"},
          {{"merge", otherLibrary}, 1, "is damaged"},
          {{"randomize", "--keep"}, 1, "is damaged"}}},
        {"not-a-sound",
         [](const std::string& p) { RawSql(p, "UPDATE message SET bytes = x'F0337F' WHERE sound_id = 2"); },
         false,
         {{{"show", "2"}, 1, "sound 2 is damaged: its stored bytes are not a sound"},
          {{"list"}, 1, "sound 2 is damaged"},
          {{"export", "1", "2"}, 1, "sound 2 is damaged: its stored bytes are not a sound"},
          {{"export", "2", "-o", out}, 1, "nothing was exported"}}},
        {"mode-000",
         [](const std::string& p) { fs::permissions(p, fs::perms::none); },
         true,
         {{{"list"}, 1, "cannot open the library \"@\": the file cannot be read (Permission denied; its permissions are 000)"},
          {{"star", "1"}, 1, "the file cannot be read"},
          {{"randomize", "--keep"}, 1, "the file cannot be read"}}},
        {"write-protected-file",
         [](const std::string& p) {
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             fs::permissions(fs::path(p).parent_path(), fs::perms::all);
         },
         true,
         {{{"list"}, 0, "the library \"@\" is open read-only: the file cannot be written (Permission denied)"},
          {{"star", "1"}, 1, "read-only: the file cannot be written"},
          {{"export", "1"}, 0, "read-only"},
          keep}},
        {"read-only-folder",
         [](const std::string& p) {
             fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
             fs::permissions(fs::path(p).parent_path(), fs::perms::owner_read | fs::perms::owner_exec |
                                                            fs::perms::group_read | fs::perms::group_exec |
                                                            fs::perms::others_read | fs::perms::others_exec);
         },
         true,
         {{{"list"}, 0, "is open read-only: its folder"},
          {{"star", "1"}, 1, "cannot be written (Permission denied), and SQLite keeps its -wal and -shm files there"},
          {{"export", "1"}, 0, "read-only"},
          keep}},
    };
    // What import and merge would take in.
    {
        Bytes bytes;
        for (std::size_t i = 0; i < 3; ++i) {
            const Bytes sound = SoundNamed("Import " + std::to_string(i), i + 5);
            bytes.insert(bytes.end(), sound.begin(), sound.end());
        }
        WriteBytes(three, bytes);
        auto other = SoundLibrary::Open(otherLibrary);
        ASSERT_TRUE(other);
        ASSERT_TRUE((*other)->Store(SoundNamed("Other", 9), Origin::Received()));
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = MakeLibrary(row.name);
        row.damage(path);
        const Bytes before = ReadBytes(path);
        const std::vector<std::string> user = AsUser(row.asOtherUser);
        for (const Step& step : row.steps) {
            std::vector<std::string> args;
            if (step.args[0] != "randomize") args.push_back("library");
            args.insert(args.end(), step.args.begin(), step.args.end());
            args.insert(args.end(), {"--library", path});
            const Result r = Cli(user, args);
            std::string says = step.says;
            if (const auto at = says.find('@'); at != std::string::npos) says.replace(at, 1, path);
            EXPECT_EQ(r.code, step.code) << step.args[0] << ": " << r.err;
            EXPECT_TRUE(Has(r.err, says)) << step.args[0] << ": " << r.err;
            EXPECT_EQ(r.err.rfind("pelorin-cli: ", 0), 0u) << r.err;
        }
        fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadBytes(path), before) << "the file was written to";
        for (const char* suffix : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(path + suffix)) << suffix;
    }
    EXPECT_FALSE(fs::exists(out)) << "nothing but a damaged sound: no file";
}

// A library that was write-protected while an older Pelorin read it kept
// a write-protected -shm and -wal beside it: once the file is writable
// again, writes go through.
TEST_F(LibrarySafetyCli, LeftoverReadOnlyShmDoesNotStopWrites) {
    const std::string path = MakeLibrary("leftover");
    fs::permissions(m_dir / "leftover", fs::perms::all);
    WriteBytes(path + "-shm", Bytes(32768, 0));
    WriteBytes(path + "-wal", Bytes());
    const bool root = geteuid() == 0;
    for (const std::string& file : {path, path + "-shm", path + "-wal"}) {
        if (root) {
            ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        }
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    const Result star = Cli(AsUser(true), {"library", "star", "2", "--library", path});
    EXPECT_EQ(star.code, 0) << star.err;
    EXPECT_EQ(RawNumber(path, "SELECT starred FROM sound WHERE id = 2"), 1);
}

// The bits flipped: a repaired copy is saved, takes sounds, and the
// damaged file stays as it was.
TEST_F(LibrarySafetyCli, RepairBackupAndMerge) {
    const std::string damaged = MakeLibrary("damaged");
    FlipBits(damaged);
    const Bytes before = ReadBytes(damaged);
    const std::string repaired = (m_dir / "repaired.sqlite").string();
    const Result repair = Cli({}, {"library", "repair", "-o", repaired, "--library", damaged});
    EXPECT_EQ(repair.code, 0) << repair.err;
    EXPECT_TRUE(Has(repair.out, "saved a repaired copy with ")) << repair.out;
    EXPECT_EQ(ReadBytes(damaged), before);
    const Result store = Cli({}, {"library", "star", "1", "--library", repaired});
    EXPECT_EQ(store.code, 0) << store.err;
    const Result again = Cli({}, {"library", "repair", "-o", repaired, "--library", damaged});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(Has(again.err, "a file of that name is there already")) << again.err;

    // backup: into a file of one's choice, or into backups/.
    const std::string home = MakeLibrary("home");
    const Result chosen = Cli({}, {"library", "backup", "-o", (m_dir / "copy.sqlite").string(), "--library", home});
    EXPECT_EQ(chosen.code, 0) << chosen.err;
    EXPECT_EQ(RawNumber((m_dir / "copy.sqlite").string(), "SELECT count(*) FROM sound"), 3);
    const Result dated = Cli({}, {"library", "backup", "--library", home});
    EXPECT_EQ(dated.code, 0) << dated.err;
    EXPECT_TRUE(Has(dated.out, "backed up the library to " + (m_dir / "home" / "backups" / "library-").string()))
        << dated.out;

    // merge: the other library's sounds, each once, the other file unchanged.
    const std::string other = MakeLibrary("work");
    {
        auto library = SoundLibrary::Open(other);
        ASSERT_TRUE((*library)->Store(SoundNamed("Only at work", 7), Origin::Edited()));
        ASSERT_TRUE((*library)->SetNote(4, "work"));
    }
    const Bytes otherBefore = ReadBytes(other);
    const Result merged = Cli({}, {"library", "merge", other, "--library", home});
    EXPECT_EQ(merged.code, 0) << merged.err;
    EXPECT_EQ(merged.out, "merged 4 sounds from " + other + ": 1 new, 4 sightings added\n");
    const Result twice = Cli({}, {"library", "merge", other, "--library", home});
    EXPECT_EQ(twice.out, "merged 4 sounds from " + other + ": 0 new, 0 sightings added\n");
    EXPECT_EQ(ReadBytes(other), otherBefore);
    const Result list = Cli({}, {"library", "list", "--search", "work", "--library", home});
    EXPECT_EQ(Lines(list.out).size(), 1u) << list.out;
}

// A full disk (a small file system of this test's own, in a mount
// namespace of its own): listing and exporting still work, a write says
// the disk is full, and the file stays as it was.
TEST_F(LibrarySafetyCli, FullDiskStillReads) {
    if (geteuid() != 0 || RunCommand({"unshare", "-m", "true"}, m_dir).code != 0)
        GTEST_SKIP() << "needs root for a mount namespace";
    const std::string library = MakeLibrary("full");
    const std::string mount = (m_dir / "mnt").string();
    fs::create_directory(mount);
    const std::string cli = PELORIN_CLI;
    const std::string script =
        "set -e; mount -t tmpfs -o size=512k tmpfs '" + mount + "'; cp '" + library + "' '" + mount +
        "/library.sqlite'; "
        // Room for a few pages, then fill the rest.
        "dd if=/dev/zero of='" + mount + "/fill' bs=4k 2>/dev/null || true; "
        "'" + cli + "' library list --library '" + mount + "/library.sqlite' > '" + (m_dir / "list.out").string() +
        "' 2> '" + (m_dir / "list.err").string() + "'; "
        "set +e; '" + cli + "' library star 1 --library '" + mount + "/library.sqlite' 2> '" +
        (m_dir / "star.err").string() + "'; echo $? > '" + (m_dir / "star.code").string() + "'; "
        // Some room: the open is writable, the import runs out.
        "rm '" + mount + "/fill'; dd if=/dev/zero of='" + mount + "/fill' bs=4k count=70 2>/dev/null; "
        "'" + cli + "' library import '" + (m_dir / "big.syx").string() + "' --library '" + mount +
        "/library.sqlite' 2> '" + (m_dir / "import.err").string() + "'; echo $? > '" +
        (m_dir / "import.code").string() + "'; "
        "'" + cli + "' library list --library '" + mount + "/library.sqlite' | wc -l > '" +
        (m_dir / "after.count").string() + "'; "
        "true";
    Bytes big;
    for (std::size_t i = 0; i < 3000; ++i) {
        const Bytes sound = SoundNamed("Big " + std::to_string(i), i);
        big.insert(big.end(), sound.begin(), sound.end());
    }
    WriteBytes((m_dir / "big.syx").string(), big);
    const Result r = RunCommand({"unshare", "-m", "sh", "-c", script}, m_dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lines(ReadFile(m_dir / "list.out")).size(), 3u) << ReadFile(m_dir / "list.err");
    EXPECT_TRUE(Has(ReadFile(m_dir / "list.err"), "is open read-only: the disk is full")) << ReadFile(m_dir / "list.err");
    EXPECT_EQ(ReadFile(m_dir / "star.code"), "1\n");
    EXPECT_TRUE(Has(ReadFile(m_dir / "star.err"), "the disk is full")) << ReadFile(m_dir / "star.err");
    EXPECT_EQ(ReadFile(m_dir / "import.code"), "1\n");
    EXPECT_TRUE(Has(ReadFile(m_dir / "import.err"), "the disk is full")) << ReadFile(m_dir / "import.err");
    EXPECT_EQ(ReadFile(m_dir / "after.count"), "3\n") << "an import cut off by the full disk kept nothing half";
}

// A version-5 library (before the search index and the tags) under every
// command that only reads: answered, and the file byte for byte as it was with nothing
// beside it; the first write brings it up to date.
TEST_F(LibrarySafetyCli, ReadingCommandsLeaveAnOlderLibraryAsItIs) {
    const std::string path = MakeLibrary("five");
    RawSql(path,
           "DROP TRIGGER sound_text_insert; DROP TRIGGER sound_text_delete; DROP TRIGGER sound_text_update;"
           " DROP TABLE sound_text; DROP TRIGGER feature_insert; DROP TRIGGER feature_delete;"
           " DROP TABLE tag; DROP TABLE category; DROP TABLE feature; DROP TABLE feature_rules;"
           " DROP TABLE list_entry; DROP TABLE sound_list; PRAGMA user_version = 5");
    const Bytes before = ReadBytes(path);
    const std::string png = (m_dir / "map.png").string();
    const std::vector<std::vector<std::string>> reads = {
        {"list"}, {"list", "--search", "und 1"}, {"show", "1"},   {"export", "2"}, {"similar", "1"},
        {"duplicates"}, {"map", "-o", png}, {"check"}, {"backup", "-o", (m_dir / "copy.sqlite").string()}};
    for (const auto& command : reads) {
        std::vector<std::string> args = {"library"};
        args.insert(args.end(), command.begin(), command.end());
        args.insert(args.end(), {"--library", path});
        const Result r = Cli({}, args);
        EXPECT_EQ(r.code, 0) << command[0] << ": " << r.err;
        EXPECT_EQ(r.err, "") << command[0];
        if (command.size() > 1 && command[1] == "--search") {
            EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
        }
        EXPECT_EQ(ReadBytes(path), before) << command[0] << " changed the file";
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(path + suffix)) << command[0] << " left " << suffix;
    }
    const Result star = Cli({}, {"library", "star", "1", "--library", path});
    EXPECT_EQ(star.code, 0) << star.err;
    EXPECT_EQ(RawNumber(path, "PRAGMA user_version"), kLibraryVersion);
}

// A damaged search index through the tool: searches stay right, writes and
// backups are refused with the reason, check says so, and the repaired copy
// passes the check and takes writes.
TEST_F(LibrarySafetyCli, DamagedSearchIndex) {
    fs::create_directories(m_dir / "index");
    const std::string path = (m_dir / "index" / "library.sqlite").string();
    {
        auto library = SoundLibrary::Open(path);
        ASSERT_TRUE(library);
        std::vector<NewSound> sounds;
        for (std::size_t i = 0; i < 600; ++i)
            sounds.push_back({SoundNamed((i % 3 == 0 ? "Pad " : "Bass ") + std::to_string(i), i), Origin::Received()});
        ASSERT_TRUE((*library)->StoreAll(sounds));
    }
    DamageIndex(path, 1);
    const Bytes before = ReadBytes(path);
    const auto lib = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "library");
        args.insert(args.end(), {"--library", path});
        return Cli({}, args);
    };
    const Result search = lib({"list", "--search", "pad"});
    EXPECT_EQ(search.code, 0) << search.err;
    const std::vector<std::string> lines = Lines(search.out);
    EXPECT_EQ(lines.size(), 200u);
    for (const std::string& line : lines) EXPECT_TRUE(Has(line, "\tPad ")) << line;

    const Result check = lib({"check"});
    EXPECT_EQ(check.code, 1);
    EXPECT_TRUE(Has(check.err, "its search index does not agree with the sounds")) << check.err;
    const Result star = lib({"star", "1"});
    EXPECT_EQ(star.code, 1);
    EXPECT_TRUE(Has(star.err, "read-only: the file is damaged (its search index")) << star.err;
    const Result keep = Cli({}, {"randomize", "--keep", "--library", path});
    EXPECT_EQ(keep.code, 1);
    const Result backup = lib({"backup"});
    EXPECT_EQ(backup.code, 1);
    EXPECT_TRUE(Has(backup.err, "no backup was made: the file is damaged")) << backup.err;
    EXPECT_FALSE(fs::exists(m_dir / "index" / "backups") && !fs::is_empty(m_dir / "index" / "backups"));
    EXPECT_EQ(ReadBytes(path), before);

    const std::string repaired = (m_dir / "repaired.sqlite").string();
    const Result repair = lib({"repair", "-o", repaired});
    EXPECT_EQ(repair.code, 0) << repair.err;
    EXPECT_EQ(repair.out, "saved a repaired copy with 600 sounds to " + repaired + "\n");
    EXPECT_EQ(Cli({}, {"library", "check", "--library", repaired}).code, 0);
    EXPECT_EQ(Cli({}, {"library", "star", "1", "--library", repaired}).code, 0);
}

// -o never writes over the window's library or its files, --force or not,
// also when PELORIN_LIBRARY names another library for this tool.
TEST_F(LibrarySafetyCli, OutputNeverOverTheWindowsLibrary) {
    const std::string standard = MakeLibrary("data/Pelorin");
    const std::string other = MakeLibrary("elsewhere");
    setenv("XDG_DATA_HOME", (m_dir / "data").c_str(), 1);
    setenv("PELORIN_LIBRARY", other.c_str(), 1);
    WriteBytes(standard + "-shm", Bytes(32768, 0));
    const Bytes before = ReadBytes(standard);
    for (const std::string& target : {standard, standard + "-shm", other}) {
        for (const bool force : {false, true}) {
            std::vector<std::string> args = {"init", "-o", target};
            if (force) args.push_back("--force");
            const Result r = Cli({}, args);
            EXPECT_EQ(r.code, 1) << target;
            EXPECT_TRUE(Has(r.err, "the sound library")) << r.err;
        }
    }
    unsetenv("PELORIN_LIBRARY");
    unsetenv("XDG_DATA_HOME");
    fs::remove(standard + "-shm");
    EXPECT_EQ(ReadBytes(standard), before);
    EXPECT_EQ(RawNumber(standard, "SELECT count(*) FROM sound"), 3);
}

// A keep remembers a passed check for the file as it left it: the next keep
// into the unchanged file skips the check, and a file changed meanwhile (here
// its search index damaged) is checked again and refused.
TEST_F(LibrarySafetyCli, KeepsSkipTheCheckOnlyForAnUnchangedFile) {
    const std::string path = MakeLibrary("kept");
    const fs::path records = m_dir / "cache" / "Pelorin" / "checks";
    setenv("XDG_CACHE_HOME", (m_dir / "cache").c_str(), 1);
    // A seed of its own each time: two keeps in one second would otherwise
    // draw the same sound, and the second would add only a sighting.
    int keeps = 0;
    const auto keep = [&] {
        return Cli({}, {"randomize", "--keep", "--seed", std::to_string(++keeps), "--library", path});
    };
    const Result first = keep();
    EXPECT_EQ(first.code, 0) << first.err;
    ASSERT_TRUE(fs::exists(records));
    EXPECT_EQ(std::distance(fs::directory_iterator(records), fs::directory_iterator()), 1);
    EXPECT_EQ(keep().code, 0);

    const Bytes good = ReadBytes(path);
    for (unsigned seed = 1;; ++seed) {
        ASSERT_LT(seed, 20u) << "no seed damaged the index";
        WriteBytes(path, good);
        DamageIndex(path, seed);
        const LibraryResult<HealthReport> report = SoundLibrary::CheckHealth(path);
        if (report && !report->Passed()) break;
    }
    const Result refused = keep();
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(Has(refused.err, "its search index does not agree with the sounds")) << refused.err;
    EXPECT_EQ(RawNumber(path, "SELECT count(*) FROM sound"), 5);
}

}  // namespace
