// The library service checks a library it is given beside the window, takes
// the day's backup there too, and says what it found.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LibraryService.h"
#include "LibraryTestSupport.h"
#include "Process.h"
#include "SoundLibrary.h"

namespace {

// A library of a few sounds, named so that a search has something to find.
std::string Filled(const TempDir& dir) {
    const std::string path = dir / "library.sqlite";
    auto library = OpenOrDie(path);
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(library->Store(SoundNamed((i % 2 ? "Pad " : "Bass ") + std::to_string(i), static_cast<std::size_t>(i)),
                                   Origin::Received()));
    return path;
}

std::size_t Backups(const TempDir& dir) {
    const std::filesystem::path folder = dir / "backups";
    if (!std::filesystem::exists(folder)) return 0;
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(LibraryServiceCheck, AHealthyLibraryIsBackedUpBesideTheWindowAndKeeps) {
    const TempDir dir;
    const std::string path = Filled(dir);
    LibraryService service;
    QSignalSpy failed(&service, &LibraryService::backupFailed);
    service.Use(OpenOrDie(path));
    // The check and the copy run on their own: the window's thread goes on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Backups(dir) == 1; }, 10000));
    service.Settle();
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_TRUE(service.IsWritable());
    EXPECT_TRUE(service.Keep(SoundNamed("New", 99), Origin::Received(), false));
    EXPECT_EQ(Backups(dir), 1u) << "one backup a day";
}

// A search index that disagrees with the sounds: read-only with the reason
// once the check is in, no backup of it, and a keep never reaches the file.
TEST(LibraryServiceCheck, ADamagedIndexTurnsTheLibraryReadOnly) {
    for (const unsigned seed : {1u, 3u, 5u}) {
        const TempDir dir;
        const std::string path = Filled(dir);
        DamageIndex(path, seed);
        const LibraryResult<HealthReport> report = SoundLibrary::CheckHealth(path);
        ASSERT_TRUE(report);
        if (report->Passed()) continue;  // this seed's flips did not reach what the check reads
        const Bytes before = ReadBytes(path);
        LibraryService service;
        QSignalSpy turned(&service, &LibraryService::turnedReadOnly);
        service.Use(OpenOrDie(path));
        // A keep before the check is in waits for it.
        const LibraryResult<Stored> kept = service.Keep(SoundNamed("New", 99), Origin::Received(), false);
        EXPECT_FALSE(kept) << "seed " << seed;
        EXPECT_EQ(turned.count(), 1) << "seed " << seed;
        EXPECT_FALSE(service.IsWritable());
        // The check's own words: the index, or the pages under it.
        EXPECT_TRUE(service.Problem().find("search index") != std::string::npos ||
                    service.Problem().find("damaged") != std::string::npos)
            << service.Problem();
        service.Settle();
        EXPECT_EQ(Backups(dir), 0u) << "seed " << seed;
        service.Use(nullptr);
        EXPECT_EQ(ReadBytes(path), before) << "seed " << seed;
    }
}

}  // namespace

namespace {

// Each label and list write is said to the views, and a refused one is not:
// a view that reads again on the signal shows what the file holds.
TEST(LibraryServiceFeed, LabelAndListWritesAreSaidOnce) {
    const TempDir dir;
    LibraryService service;
    service.Use(OpenOrDie(Filled(dir)));
    service.Settle();
    QSignalSpy changed(&service, &LibraryService::soundsChanged);
    QSignalSpy lists(&service, &LibraryService::listsChanged);
    struct Case {
        const char* what;
        std::function<bool()> write;
        int changed;  // soundsChanged expected
        int lists;    // listsChanged expected
    };
    const std::vector<Case> cases{
        {"tag", [&] { return static_cast<bool>(service.Tag({1, 2}, {"warm"}, {})); }, 1, 0},
        {"a feature as a tag", [&] { return static_cast<bool>(service.Tag({1}, {"mono"}, {})); }, 0, 0},
        {"category", [&] { return static_cast<bool>(service.SetCategory({3}, "Pad")); }, 1, 0},
        {"add to a list", [&] { return static_cast<bool>(service.AddToList("Live", {3, 1, 2})); }, 0, 1},
        {"move in it", [&] { return static_cast<bool>(service.MoveInList("Live", 2, 1)); }, 0, 1},
        {"take out of it", [&] { return static_cast<bool>(service.RemoveFromList("Live", {1})); }, 0, 1},
        {"delete a list that is not there", [&] { return static_cast<bool>(service.DeleteList("Gone")); }, 0, 0},
    };
    for (const Case& c : cases) {
        changed.clear();
        lists.clear();
        const bool ok = c.write();
        EXPECT_EQ(ok, c.changed + c.lists > 0) << c.what;
        EXPECT_EQ(changed.count(), c.changed) << c.what;
        EXPECT_EQ(lists.count(), c.lists) << c.what;
    }
    EXPECT_EQ(service.ListSounds("live").value(), (std::vector<SoundId>{2, 3}));
    EXPECT_EQ(service.Labels(2).value().tags, std::vector<std::string>{"warm"});
}

}  // namespace
