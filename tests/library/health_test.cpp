// Damage SQLite's own check does not see (the search index's pages), what
// each part of the library does about it, and the checks and backups the
// window runs on a thread of its own.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LibraryTestSupport.h"
#include "SoundLibrary.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every third sound is a pad: "Pad 0", "Bass 1", "Lead 2", "Pad 3", ...
std::string NameOf(int i) {
    static const char* const kinds[] = {"Pad ", "Bass ", "Lead "};
    return kinds[i % 3] + std::to_string(i);
}

void MakeLibrary(const std::string& path, int count) {
    auto library = OpenOrDie(path);
    std::vector<NewSound> sounds;
    for (int i = 0; i < count; ++i)
        sounds.push_back({SoundNamed(NameOf(i), static_cast<std::size_t>(i)), Origin::Received()});
    ASSERT_TRUE(library->StoreAll(sounds));
}

std::set<std::string> Names(SoundLibrary& library, const std::string& search) {
    ListQuery query;
    query.search = search;
    std::set<std::string> names;
    const LibraryResult<std::vector<SoundRow>> rows = library.List(query, nullptr, 10000);
    EXPECT_TRUE(rows) << rows.error().message;
    for (const SoundRow& row : rows.value_or({})) names.insert(row.name);
    return names;
}

std::set<std::string> Expected(int count, const std::string& part) {
    std::set<std::string> names;
    for (int i = 0; i < count; ++i)
        if (Has(NameOf(i), part)) names.insert(NameOf(i));
    return names;
}

class Health : public ::testing::Test {
protected:
    TempDir m_folder;
    std::string m_path = m_folder / "library.sqlite";
};

constexpr int kSounds = 600;

// Seeds whose flipped bits SQLite's check does not see but the index's does.
const unsigned kSeeds[] = {1, 3, 5, 6, 7};

// A damaged search index makes the library read-only with the reason;
// search reads the sounds themselves and stays right; nothing is written,
// backed up or merged into it; the repaired copy is whole, index included.
TEST_F(Health, DamagedSearchIndex) {
    MakeLibrary(m_path, kSounds);
    const std::string pristine = m_folder / "pristine.sqlite";
    fs::copy_file(m_path, pristine);
    const std::string other = m_folder / "other.sqlite";
    MakeLibrary(other, 0);
    {
        auto o = OpenOrDie(other);
        ASSERT_TRUE(o->Store(SoundNamed("Other pad", 900), Origin::Received()));
    }
    std::error_code ignored;
    for (const unsigned seed : kSeeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string path = m_folder / ("damaged-" + std::to_string(seed) + ".sqlite");
        fs::copy_file(pristine, path);
        DamageIndex(path, seed);
        ASSERT_EQ(IntegrityOf(path), "ok") << "the damage must be one SQLite's check misses";

        const LibraryResult<HealthReport> report = SoundLibrary::CheckHealth(path);
        ASSERT_TRUE(report) << report.error().message;
        EXPECT_FALSE(report->Passed());
        EXPECT_TRUE(report->indexOnly);

        const Bytes before = ReadBytes(path);
        {
            auto library = OpenOrDie(path);
            EXPECT_EQ(Names(*library, "Pad"), Expected(kSounds, "Pad"));
            EXPECT_EQ(Names(*library, "d 1"), Expected(kSounds, "d 1"));

            const LibraryResult<Stored> kept = library->Store(SoundNamed("New pad", 999), Origin::Received());
            ASSERT_FALSE(kept);
            EXPECT_EQ(kept.error().failure, LibraryFailure::ReadOnly);
            EXPECT_TRUE(library->IsDamaged());
            EXPECT_TRUE(Has(library->ReadOnlyReason(), "search index")) << library->ReadOnlyReason();
            EXPECT_FALSE(library->SetStarred(1, true));
            EXPECT_FALSE(library->Merge(other));
            // Still right after it turned read-only.
            EXPECT_EQ(Names(*library, "Pad"), Expected(kSounds, "Pad"));

            const LibraryResult<std::string> backup = library->Backup();
            ASSERT_FALSE(backup);
            EXPECT_EQ(backup.error().failure, LibraryFailure::Damaged);
            EXPECT_TRUE(Has(backup.error().message, "no backup was made")) << backup.error().message;
            for (const auto& entry : fs::directory_iterator(m_folder.Path() / "backups", ignored))
                EXPECT_NE(entry.path().filename().string().rfind("damaged-", 0), 0u) << entry.path();

            const std::string repaired = m_folder / ("repaired-" + std::to_string(seed) + ".sqlite");
            const LibraryResult<std::int64_t> saved = library->SaveRepairedCopy(repaired);
            ASSERT_TRUE(saved) << saved.error().message;
            EXPECT_EQ(*saved, kSounds);
            const LibraryResult<HealthReport> copy = SoundLibrary::CheckHealth(repaired);
            ASSERT_TRUE(copy);
            EXPECT_TRUE(copy->Passed()) << copy->damage;
            auto fixed = OpenOrDie(repaired);
            ASSERT_TRUE(fixed->Store(SoundNamed("Pad new", 998), Origin::Received()));
            std::set<std::string> pads = Expected(kSounds, "Pad");
            pads.insert("Pad new");
            EXPECT_EQ(Names(*fixed, "Pad"), pads);
        }
        EXPECT_EQ(ReadBytes(path), before) << "nothing was written to the damaged file";

        const LibraryResult<std::string> day = SoundLibrary::BackUpDay(path, LibraryNow());
        ASSERT_FALSE(day);
        EXPECT_EQ(day.error().failure, LibraryFailure::Damaged);
    }
}

// The window's way: the check and the day's backup on connections of
// their own, the verdict handed to the open library, and data_version
// telling of another program's commit.
TEST_F(Health, ChecksAndBackupsBesideTheWindow) {
    MakeLibrary(m_path, 30);
    auto library = OpenOrDie(m_path);
    library->SetDayBackupHere(false);
    const std::int64_t version = library->DataVersion().value();

    const LibraryResult<HealthReport> report = SoundLibrary::CheckHealth(m_path);
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_TRUE(report->Passed());
    EXPECT_TRUE(report->full);
    EXPECT_TRUE(report->indexChecked);
    library->SetHealth(*report);

    const LibraryTime now = LibraryNow();
    const LibraryResult<std::string> backup = SoundLibrary::BackUpDay(m_path, now, *report);
    ASSERT_TRUE(backup) << backup.error().message;
    ASSERT_FALSE(backup->empty());
    EXPECT_EQ(IntegrityOf(*backup), "ok");
    EXPECT_EQ(SoundLibrary::BackUpDay(m_path, now).value(), "") << "one a day";

    // Another program keeps a sound: the window's connection notices.
    {
        auto cli = OpenOrDie(m_path);
        ASSERT_TRUE(cli->Store(SoundNamed("From the CLI", 77), Origin::Received()));
    }
    EXPECT_NE(library->DataVersion().value(), version);
    // The window's own write made no backup of its own.
    ASSERT_TRUE(library->Store(SoundNamed("Kept", 78), Origin::Received()));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "backups"), fs::directory_iterator()), 1);

    // A damaged verdict turns the open library read-only before it writes.
    HealthReport damaged;
    damaged.damage = "on tree page 4 cell 0: invalid page number 99";
    library->SetHealth(damaged);
    EXPECT_TRUE(library->IsDamaged());
    EXPECT_TRUE(Has(library->ReadOnlyReason(), "invalid page number 99")) << library->ReadOnlyReason();
    EXPECT_FALSE(library->Store(SoundNamed("Refused", 79), Origin::Received()));
}

// Backups made within one second get names of their own, none replacing
// another, and count among the seven in the order they were made.
TEST_F(Health, TwoBackupsInOneSecond) {
    MakeLibrary(m_path, 3);
    auto library = OpenOrDie(m_path);
    const LibraryTime now = LibraryNow();
    library->SetClock([now] { return now; });
    const std::string first = library->Backup().value();
    ASSERT_TRUE(library->Store(SoundNamed("Between", 9), Origin::Received()));
    const std::string second = library->Backup().value();
    EXPECT_NE(first, second);
    EXPECT_EQ(Column(first, "SELECT count(*) FROM sound").at(0), 3);
    EXPECT_EQ(Column(second, "SELECT count(*) FROM sound").at(0), 4);
    // Eight more in the same second: the seven newest stay.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(library->Backup());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_folder / "backups"))
        if (entry.path().extension() == ".sqlite") left.push_back(entry.path().string());
    std::string listing;
    for (const std::string& l : left) listing += l + "\n";
    EXPECT_EQ(left.size(), SoundLibrary::kBackupsKept) << listing;
    EXPECT_FALSE(std::count(left.begin(), left.end(), first));
    EXPECT_FALSE(std::count(left.begin(), left.end(), second));
}

// Backups made at once, each over a connection of its own (the window's
// day backup beside Back Up Now, or two programs): each is whole, under a
// name of its own.
TEST_F(Health, BackupsMadeAtOnceEachGetTheirOwnName) {
    MakeLibrary(m_path, 3);
    constexpr int kWriters = 4;
    std::vector<std::string> made(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            auto library = OpenOrDie(m_path);
            const LibraryResult<std::string> backup = library->Backup();
            made[static_cast<std::size_t>(i)] = backup ? *backup : "failed: " + backup.error().message;
        });
    for (std::thread& w : writers) w.join();
    const std::set<std::string> names(made.begin(), made.end());
    EXPECT_EQ(names.size(), made.size());
    for (const std::string& name : made) {
        ASSERT_TRUE(fs::exists(name)) << name;
        EXPECT_EQ(Column(name, "SELECT count(*) FROM sound").at(0), 3) << name;
    }
}

// A file whose version number says less than its tables hold is only
// read, and left as it is: the newest step's tables give it away too.
TEST_F(Health, VersionThatDisagreesWithTheTables) {
    for (const int label : {5, 6}) {
        const std::string says = "says version " + std::to_string(label);
        SCOPED_TRACE(says);
        fs::remove(m_path);
        MakeLibrary(m_path, 3);
        RawSql(m_path, "PRAGMA user_version = " + std::to_string(label));
        const Bytes before = ReadBytes(m_path);
        {
            auto library = OpenOrDie(m_path);
            EXPECT_TRUE(library->IsReadOnly());
            EXPECT_TRUE(
                Has(library->ReadOnlyReason(), says + " but holds the tables of version 7; it was left as it is"))
                << library->ReadOnlyReason();
            EXPECT_EQ(library->List({}, nullptr, 10).value().size(), 3u);
            EXPECT_FALSE(library->Store(SoundNamed("New", 5), Origin::Received()));
        }
        EXPECT_EQ(ReadBytes(m_path), before);
    }
}

}  // namespace
