// A library that cannot be made worse: unknown versions and damaged files
// are only read, damaged sounds are named, backups, repair and merge.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "Schema.h"
#include "SoundLibrary.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::hours;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A library of `count` sounds, closed.
void MakeLibrary(const std::string& path, int count, const std::string& prefix = "Sound ") {
    // The library is a local, so it is closed when this function returns; callers can then copy
    // the file, read its bytes or edit it with raw SQL.
    auto library = OpenOrDie(path);
    std::vector<NewSound> sounds;
    // The index goes into both the name and the second argument, so the sounds differ. They get
    // ids from 1 in this order: "Sound 0" is id 1, which the damaged sound test relies on.
    for (int i = 0; i < count; ++i)
        sounds.push_back({SoundNamed(prefix + std::to_string(i), static_cast<std::size_t>(i)), Origin::Received()});
    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_TRUE(library->StoreAll(sounds));
}

// The -wal and -shm files beside a library that nothing holds open.
std::vector<std::string> LeftBeside(const std::string& path) {
    std::vector<std::string> left;
    // The suffix is added to the whole file name, as SQLite does, giving for example
    // library.sqlite-wal. An empty result means that none of the three exists.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (fs::exists(path + suffix)) left.push_back(path + suffix);
    return left;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's files.
class Safety : public ::testing::Test {
protected:
    TempDir m_folder;
    // Built from m_folder, so it must stay declared after it: members are initialized in order of
    // declaration.
    std::string m_path = m_folder / "library.sqlite";
};

// Any version no Pelorin wrote, negative ones included (they once indexed
// the update steps), opens read-only: listed, never written, and closed
// without a -wal or -shm left behind.
TEST_F(Safety, UnknownVersionsAreOnlyRead) {
    struct Case {
        std::int64_t version;
        // A part of the expected ReadOnlyReason, not the whole text, so the wording around it may
        // change.
        std::string says;
    };
    // Covers both ends of the signed 32-bit range that SQLite keeps user_version in, zero, and the
    // first version above the current one. Versions below the known range and above it must give
    // different reasons.
    const std::vector<Case> cases = {
        {-1, "library version -1 is not one Pelorin writes"},
        {-300, "library version -300 is not one Pelorin writes"},
        {-2147483648LL, "library version -2147483648"},
        {0, "library version 0 is not one Pelorin writes"},
        {kLibraryVersion + 1, "newer Pelorin (library version " + std::to_string(kLibraryVersion + 1)},
        {2147483647LL, "newer Pelorin (library version 2147483647"},
    };
    // One library is built and copied for each case, so the cases differ only in their version
    // number.
    MakeLibrary(m_path, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string name = "v";
        name += std::to_string(c.version);
        name += ".sqlite";
        const std::string path = m_folder / name;
        fs::copy_file(m_path, path);
        RawSql(path, "PRAGMA user_version = " + std::to_string(c.version));
        // Taken after the version is set, so the comparison below covers just what opening,
        // listing and the refused store do to the file.
        const Bytes before = ReadBytes(path);
        {
            auto opened = SoundLibrary::Open(path);
            ASSERT_TRUE(opened) << opened.error().message;
            SoundLibrary& library = **opened;
            EXPECT_TRUE(library.IsReadOnly());
            EXPECT_FALSE(library.IsDamaged());
            EXPECT_TRUE(Has(library.ReadOnlyReason(), c.says)) << library.ReadOnlyReason();
            EXPECT_EQ(library.List({}, nullptr, 10).value().size(), 3u);
            // The refusal has to carry the ReadOnly code and also a message naming the file, so a
            // caller can tell which library refused.
            const LibraryResult<Stored> refused = library.Store(SoundNamed("new"), Origin::Received());
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().failure, LibraryFailure::ReadOnly);
            EXPECT_TRUE(Has(refused.error().message, "read-only")) << refused.error().message;
            EXPECT_TRUE(Has(refused.error().message, path)) << refused.error().message;
        }
        // Compared after the block has closed the library, so that a write or a leftover file
        // caused by closing is caught too.
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(LeftBeside(path), std::vector<std::string>{});
    }
}

// Bits flipped after the first page, as a failing disk does: the file is
// found damaged before anything is written, and a repaired copy holds
// every sound that can still be read.
TEST_F(Safety, DamagedFileIsNeverWrittenAndCanBeRepaired) {
    MakeLibrary(m_path, 50);
    const Bytes good = ReadBytes(m_path);
    // A fixed seed makes a failure repeatable with the same standard library. The distribution's
    // results are not fixed by the C++ standard, so another one may flip other bits; the checks
    // below therefore use bounds, not exact counts.
    std::mt19937 random(7);
    int damagedCopies = 0;
    for (int copy = 0; copy < 20; ++copy) {
        SCOPED_TRACE("copy " + std::to_string(copy));
        Bytes bytes = good;
        for (int bit = 0; bit < 8; ++bit) {
            // Both ends of the range are included, hence size() - 1. Starting at 4096 leaves the
            // file header whole.
            const std::size_t at = std::uniform_int_distribution<std::size_t>(4096, bytes.size() - 1)(random);
            // XOR with a single set bit flips just that bit: a remainder of 3 gives the mask 0x08.
            // Two rounds may pick the same bit and undo each other.
            bytes[at] = static_cast<unsigned char>(bytes[at] ^ (1u << (random() % 8)));
        }
        const std::string path = m_folder / ("flipped" + std::to_string(copy) + ".sqlite");
        WriteBytes(path, bytes);
        // SQLite's check looks at the structure of the file, so a flip inside stored content can
        // go unnoticed. Such copies are skipped, since the test expects a refusal only where the
        // check finds damage.
        if (IntegrityOf(path) == "ok") continue;
        ++damagedCopies;
        {
            auto opened = SoundLibrary::Open(path);
            // Two outcomes are accepted: the open fails with Damaged, or it succeeds and the
            // library refuses writes. In both the file must keep its bytes.
            if (!opened) {
                EXPECT_EQ(opened.error().failure, LibraryFailure::Damaged) << opened.error().message;
                EXPECT_EQ(ReadBytes(path), bytes);
                continue;
            }
            SoundLibrary& library = **opened;
            // The store is the first call after opening, so the damage has to be known by then,
            // without a listing or a repair to bring it out. The code is ReadOnly; only the
            // message speaks of damage.
            const LibraryResult<Stored> stored = library.Store(SoundNamed("New"), Origin::Received());
            ASSERT_FALSE(stored) << "a damaged file took a sound";
            EXPECT_EQ(stored.error().failure, LibraryFailure::ReadOnly);
            EXPECT_TRUE(Has(stored.error().message, "is damaged")) << stored.error().message;
            EXPECT_TRUE(library.IsDamaged());
            EXPECT_FALSE(library.Import({m_folder / "none.syx"}));
            EXPECT_FALSE(library.SetStarred(1, true));

            const std::string repaired = m_folder / ("repaired" + std::to_string(copy) + ".sqlite");
            const LibraryResult<std::int64_t> sounds = library.SaveRepairedCopy(repaired);
            ASSERT_TRUE(sounds) << sounds.error().message;
            // Of 50 sounds up to 10 may be lost, as one bad page can take several sounds with it.
            EXPECT_GE(*sounds, 40) << "8 flipped bits cost a few sounds at most";
            EXPECT_EQ(IntegrityOf(repaired), "ok");
            auto copyOpened = SoundLibrary::Open(repaired);
            ASSERT_TRUE(copyOpened) << copyOpened.error().message;
            EXPECT_FALSE((*copyOpened)->IsReadOnly()) << (*copyOpened)->ReadOnlyReason();
            EXPECT_TRUE((*copyOpened)->Store(SoundNamed("New"), Origin::Received()));
            // The same target as before, which exists by now, so this call must come after the
            // first save.
            EXPECT_FALSE(library.SaveRepairedCopy(repaired)) << "an existing file is never replaced";
        }
        EXPECT_EQ(ReadBytes(path), bytes);
        // The repaired copies have theirs; the damaged files none.
        std::error_code ec;
        // With the error_code overload a missing backups folder sets ec and the loop is skipped
        // instead of throwing. A backup's name starts with that of its library, so a name starting
        // with "flipped" would mean that a damaged file was backed up.
        for (fs::directory_iterator it(m_folder.Path() / "backups", ec), end; !ec && it != end; ++it)
            EXPECT_EQ(it->path().filename().string().rfind("flipped", 0), std::string::npos) << it->path();
    }
    // Keeps the test from passing with nearly all copies skipped: more than half of the 20 must
    // have been found damaged.
    EXPECT_GT(damagedCopies, 10);
}

// Stored bytes that are not a sound: listed and named, never loaded or
// exported, and the other sounds go on working.
TEST_F(Safety, DamagedSoundIsNamedNotLoaded) {
    MakeLibrary(m_path, 3);
    // Two kinds of damage with different messages: sound 2 keeps a row whose bytes are wrong,
    // sound 3 has no message row at all.
    RawSql(m_path, "UPDATE message SET bytes = x'F0337F0900' WHERE sound_id = 2;"
                   "DELETE FROM message WHERE sound_id = 3;");
    auto library = OpenOrDie(m_path);
    const std::vector<SoundRow> rows = library->List({}, nullptr, 10).value();
    ASSERT_EQ(rows.size(), 3u);
    for (const SoundRow& row : rows) {
        if (row.id == 1) {
            EXPECT_EQ(row.damage, "");
        } else if (row.id == 2) {
            EXPECT_TRUE(Has(row.damage, "sound 2 is damaged: its stored bytes are not a sound")) << row.damage;
        } else {
            EXPECT_EQ(row.damage, "sound 3 is damaged: its bytes are missing");
        }
    }
    const LibraryResult<LibrarySound> two = library->Get(2);
    ASSERT_FALSE(two);
    EXPECT_EQ(two.error().failure, LibraryFailure::Damaged);
    EXPECT_TRUE(Has(two.error().message, "sound 2 is damaged")) << two.error().message;
    EXPECT_TRUE(library->Get(1));

    const std::string out = m_folder / "out.syx";
    // An export with damaged sounds among those asked for reports failure and still writes the
    // good ones. The caller learns from the message, not from the missing file, what was left out.
    const LibraryResult<std::size_t> some = library->ExportSyx({1, 2, 3}, out);
    ASSERT_FALSE(some);
    EXPECT_EQ(some.error().failure, LibraryFailure::Damaged);
    EXPECT_TRUE(Has(some.error().message, "sound 2 is damaged")) << some.error().message;
    EXPECT_TRUE(Has(some.error().message, "sound 3 is damaged")) << some.error().message;
    EXPECT_TRUE(Has(some.error().message, "which holds the other 1 sound")) << some.error().message;
    EXPECT_EQ(ReadBytes(out), SoundNamed("Sound 0", 0));

    const std::string none = m_folder / "none.syx";
    const LibraryResult<std::size_t> nothing = library->ExportSyx({2}, none);
    ASSERT_FALSE(nothing);
    EXPECT_TRUE(Has(nothing.error().message, "nothing was exported")) << nothing.error().message;
    // With no readable sound in the request, not even an empty file may appear.
    EXPECT_FALSE(fs::exists(none));
    // The library itself is fine: it takes sounds, and the damaged one can go.
    EXPECT_TRUE(library->Store(SoundNamed("New"), Origin::Received()));
    EXPECT_TRUE(library->Remove({2}));
}

// The first write of each day copies the library into backups/, the
// newest seven stay; a backup that fails never fails the write.
TEST_F(Safety, BackupsOnceADayKeepingSeven) {
    // Backups are named by the local day.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed TZ.
    tzset();
    MakeLibrary(m_path, 1);
    auto library = OpenOrDie(m_path);
    // Noon UTC on ten days in a row: ten local days in any time zone.
    LibraryTime now = LibraryTime(std::chrono::sys_days(std::chrono::year(2024) / 5 / 1).time_since_epoch()) + hours(12);
    // The clock reads now by reference, so moving that variable forward moves the library's time.
    library->SetClock([&now] { return now; });
    const fs::path backups = m_folder.Path() / "backups";
    const auto listed = [&backups] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(backups)) names.push_back(entry.path().filename().string());
        // Directory order is unspecified. The names hold the date as year-month-day, so sorting by
        // text also sorts by day.
        std::sort(names.begin(), names.end());
        return names;
    };
    for (int day = 0; day < 10; ++day) {
        for (int store = 0; store < 3; ++store) {
            // The numbers run from 1 to 30, leaving 0 to the sound from MakeLibrary, so each store
            // adds a new sound and the counts below hold.
            ASSERT_TRUE(library->Store(SoundNamed("Day " + std::to_string(day) + "/" + std::to_string(store),
                                                  static_cast<std::size_t>(day * 3 + store + 1)),
                                       Origin::Received()));
            EXPECT_EQ(library->TakeBackupProblem(), "");
            now += std::chrono::minutes(1);
        }
        // One backup after three stores shows that only the first store of a day makes one. The 1
        // on day 0 also shows that MakeLibrary's own write left none.
        EXPECT_EQ(listed().size(), std::min(day + 1, 7)) << "day " << day;
        // Takes back the three minutes added by the stores, so each day starts at noon again.
        now += hours(24) - std::chrono::minutes(3);
    }
    const std::vector<std::string> names = listed();
    ASSERT_EQ(names.size(), 7u);
    // The newest seven days, each the library as that day began.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Of 1 to 10 May the last seven remain: i = 0 is the 4th, which needs the padding zero,
        // and i = 6 is the 10th.
        const std::string day = "2024-05-" + std::string(i + 4 < 10 ? "0" : "") + std::to_string(i + 4);
        EXPECT_EQ(names[i].rfind("library-" + day + "-", 0), 0u) << names[i];
        const std::string backup = (backups / names[i]).string();
        EXPECT_EQ(IntegrityOf(backup), "ok");
        // The backup is made before the day's first store. File i belongs to loop day i + 3, with
        // three sounds for each earlier day plus the first one: 10 for i = 0, 28 for i = 6.
        EXPECT_EQ(RawNumber(backup, "SELECT count(*) FROM sound"), static_cast<std::int64_t>(1 + 3 * (i + 3)));
    }

    // A backup made now, into a file of one's choice; never over another.
    const std::string chosen = m_folder / "mine.sqlite";
    const LibraryResult<std::string> made = library->Backup(chosen);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(*made, chosen);
    // The first sound plus 10 days of 3.
    EXPECT_EQ(RawNumber(chosen, "SELECT count(*) FROM sound"), 31);
    const LibraryResult<std::string> again = library->Backup(chosen);
    ASSERT_FALSE(again);
    EXPECT_TRUE(Has(again.error().message, "a file of that name is there already")) << again.error().message;

    // Where backups/ cannot be made, the write goes ahead and the problem is told.
    fs::remove_all(backups);
    // A plain file now has the folder's name, so the folder cannot be created. It must also
    // survive the attempt, as checked at the end.
    WriteBytes(backups.string(), Bytes{'x'});
    // Moves to another day, so the next store is the first of its day and a backup is due.
    now += hours(24);
    ASSERT_TRUE(library->Store(SoundNamed("After", 40), Origin::Received()));
    const std::string problem = library->TakeBackupProblem();
    EXPECT_TRUE(Has(problem, "the day's backup of the library was not made")) << problem;
    EXPECT_EQ(library->TakeBackupProblem(), "") << "told once";
    EXPECT_EQ(ReadBytes(backups.string()), Bytes{'x'});
}

// Two computers' libraries joined: each sound once, stars and notes of
// both, every sighting once however often the merge runs; the other file
// is only read.
TEST_F(Safety, MergeTakesEachSoundOnce) {
    using std::chrono::milliseconds;
    const auto at = [](std::int64_t ms) { return LibraryTime(milliseconds(ms)); };
    const Bytes shared = SoundNamed("Shared", 0), mine = SoundNamed("Mine", 1), theirs = SoundNamed("Theirs", 2),
                broken = SoundNamed("Broken", 3);
    const std::string otherPath = m_folder / "other/library.sqlite";
    {
        auto other = OpenOrDie(otherPath);
        ASSERT_TRUE(other->Store(shared, Origin::Randomized(5, 1, {}, "24/05/01"), at(1000)));
        // The same sound again adds a sighting, not a sound: "Shared" stays id 1, "Theirs" becomes
        // 2 and "Broken" 3.
        ASSERT_TRUE(other->Store(shared, Origin::Received(), at(5000)));
        ASSERT_TRUE(other->SetStarred(1, true));
        ASSERT_TRUE(other->SetNote(1, "from the studio"));
        ASSERT_TRUE(other->Store(theirs, Origin::OpenedFrom("/studio/theirs.syx"), at(2000)));
        ASSERT_TRUE(other->Store(broken, Origin::Edited(), at(2500)));
    }
    // Done after the block has closed the library, and before the snapshot, which therefore
    // includes the damage.
    RawSql(otherPath, "UPDATE message SET bytes = x'00' WHERE sound_id = 3");
    const Bytes otherBefore = ReadBytes(otherPath);

    auto library = OpenOrDie(m_path);
    // Stored in this order "Mine" is id 1 and "Shared" id 2, while "Shared" is id 1 in the other
    // file. The merge has to match sounds by content, not by id.
    ASSERT_TRUE(library->Store(mine, Origin::Edited(), at(3000)));
    ASSERT_TRUE(library->Store(shared, Origin::Received(), at(4000)));
    ASSERT_TRUE(library->SetNote(2, "at home"));

    const LibraryResult<MergeReport> merged = library->Merge(otherPath);
    ASSERT_TRUE(merged) << merged.error().message;
    // The two readable sounds are counted, of which only "Theirs" is new. The three sightings are
    // two of "Shared" and one of "Theirs"; the broken sound counts only as skipped.
    EXPECT_EQ(merged->sounds, 2u);
    EXPECT_EQ(merged->added, 1u);
    EXPECT_EQ(merged->sightings, 3u);
    ASSERT_EQ(merged->skipped.size(), 1u);
    EXPECT_TRUE(Has(merged->skipped[0], "sound 3 is damaged")) << merged->skipped[0];

    EXPECT_EQ(library->Count({}).value(), 3);
    const LibrarySound both = library->Get(2).value();
    EXPECT_EQ(both.message, shared);
    EXPECT_TRUE(both.row.starred);
    // This library's note comes first and the other's is appended after a slash.
    EXPECT_EQ(both.row.note, "at home / from the studio");
    const std::vector<Sighting> seen = library->Sightings(2).value();
    ASSERT_EQ(seen.size(), 3u);
    // Index 1 holds time 1000, the earliest of 1000, 4000 and 5000, so the list is not in order of
    // time.
    EXPECT_EQ(seen[1].origin, Origin::Randomized(5, 1, {}, "24/05/01"));
    EXPECT_EQ(seen[1].time, at(1000));
    const LibrarySound taken = library->Get(3).value();
    EXPECT_EQ(taken.message, theirs);
    EXPECT_EQ(taken.row.origin, Origin::OpenedFrom("/studio/theirs.syx"));
    // A sound taken over keeps the time from the other library, not the time of the merge.
    EXPECT_EQ(taken.row.lastSeen, at(2000));

    // Again: nothing new.
    const LibraryResult<MergeReport> again = library->Merge(otherPath);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->added, 0u);
    EXPECT_EQ(again->sightings, 0u);
    EXPECT_EQ(library->Sightings(2).value().size(), 3u);
    // The joined note already contains the other's text, and a repeated merge must not append it
    // again.
    EXPECT_EQ(library->Get(2)->row.note, "at home / from the studio");

    EXPECT_EQ(ReadBytes(otherPath), otherBefore);
    EXPECT_EQ(LeftBeside(otherPath), std::vector<std::string>{});

    // What cannot be merged says why and changes nothing.
    const std::string text = m_folder / "notes.txt";
    WriteBytes(text, Bytes(3000, 'x'));
    const std::vector<std::pair<std::string, const char*>> refused = {
        {m_path, "it is this library"},
        {text, "not a Pelorin library"},
        {m_folder / "missing.sqlite", "there is no such file"},
        {m_folder.Path().string(), "not a regular file"},
    };
    // Each refusal must give its own reason and name the path.
    for (const auto& [path, says] : refused) {
        const LibraryResult<MergeReport> r = library->Merge(path);
        ASSERT_FALSE(r) << path;
        EXPECT_TRUE(Has(r.error().message, says)) << r.error().message;
        EXPECT_TRUE(Has(r.error().message, path)) << r.error().message;
    }
    EXPECT_EQ(library->Count({}).value(), 3);
}

}  // namespace
