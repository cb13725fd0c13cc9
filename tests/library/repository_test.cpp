// SoundLibrary on a real SQLite file in a temporary folder.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "EvolveKeep.h"
#include "LibraryTestSupport.h"
#include "Schema.h"
#include "SoundLibrary.h"

namespace {

using std::chrono::milliseconds;

// Small fixed times let a test write out the order and the last-seen time it expects, whatever the
// clock says.
LibraryTime At(std::int64_t ms) {
    return LibraryTime(milliseconds(ms));
}

// Throws instead of using ASSERT, which works only in functions that return nothing. The exception
// still fails the test, with the library's own message.
SoundId StoreOrDie(SoundLibrary& library, const Bytes& message, const Origin& origin, LibraryTime time) {
    auto stored = library.Store(message, origin, time);
    if (!stored) throw std::runtime_error(stored.error().message);
    return stored->id;
}

std::vector<SoundId> Ids(const std::vector<SoundRow>& rows) {
    std::vector<SoundId> ids;
    for (const SoundRow& r : rows) ids.push_back(r.id);
    return ids;
}

// Every row a query gives, read page by page.
std::vector<SoundId> AllPages(SoundLibrary& library, const ListQuery& query, std::size_t page) {
    // Holds whole rows, not just ids, because the last row so far is what List needs to find the
    // next page.
    std::vector<SoundRow> all;
    for (;;) {
        // The first page has no row to continue from and passes null.
        auto rows = library.List(query, all.empty() ? nullptr : &all.back(), page);
        if (!rows) throw std::runtime_error(rows.error().message);
        all.insert(all.end(), rows->begin(), rows->end());
        // A page shorter than asked for is the last. When the total is an exact multiple, one more
        // page is read and comes back empty: 1100 rows in pages of 100 take twelve calls. `page`
        // must be at least 1, as with 0 no page would ever count as short.
        if (rows->size() < page) return Ids(all);
    }
}

// A child of generation 3 with every fact an evolved sound carries.
Origin EvolvedOrigin() {
    EvolvedFacts facts;
    facts.generation = 3;
    // The third id is larger than a signed 32-bit number can hold (2147483647), so a narrower type
    // on the way to the file or back would show.
    facts.parentIds = {12, 7, 3000000000};
    // Fits an unsigned 32-bit number but not a signed one, so it must not come back negative.
    facts.seed = 4000000000u;
    facts.draw = 15;
    // Zero is a real amount here and has to survive as 0, not turn into a missing value.
    facts.settings.amount = 0;
    // Two neighbouring locks and one apart, so that the description has both a range, 11-12, and a
    // single number, 77, to write.
    facts.settings.locks.set(11);
    facts.settings.locks.set(12);
    facts.settings.locks.set(77);
    facts.settings.morph = MorphSwitches{false, true, false, false};
    facts.settings.dateText = "26/12/15";
    return Origin::Evolved(facts);
}

// Supplies only a folder and a path, with no library opened: some tests first put another file, or
// an older or newer library, at that path.
class Library : public ::testing::Test {
protected:
    TempDir m_folder;
    std::string m_path = m_folder / "library.sqlite";
};

// Every kind of origin goes in and comes back whole, and the same bytes seen
// again are the same sound with one more sighting.
TEST_F(Library, OriginsAndSightingsRoundTrip) {
    // The name in the message and the name in the list are separate fields because the list shows
    // a cleaned one: control characters become "?", and a zero byte ends the name.
    struct Case {
        std::string name;  // as stored in the message
        Origin origin;
        const char* shown;  // the name as the list shows it
    };
    const std::vector<Case> cases = {
        {"24/05/17-556 RND", Origin::Randomized(1700000000, 3, MorphSwitches{true, false, true, false}, "24/05/17"),
         "24/05/17-556 RND"},
        {"no morph", Origin::Randomized(42, 1, MorphSwitches{false, false, false, false}, "99/12/31"), "no morph"},
        {"Synth Lead Sound", Origin::Received(), "Synth Lead Sound"},
        {"Opened", Origin::OpenedFrom("/home/me/pads/warm pad é.syx"), "Opened"},
        {"Edited\tby\x01hand", Origin::Edited(), "Edited?by?hand"},
        {std::string("Zero\0 ends it", 14), Origin::Edited(), "Zero"},
        {"Imported", Origin::ImportedFrom("/tmp/bank.syx"), "Imported"},
        {"26/12/15-777 EVO", EvolvedOrigin(), "26/12/15-777 EVO"},
    };
    auto library = OpenOrDie(m_path);
    std::vector<SoundId> ids;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The index also goes into the sound, so that the cases do not depend on their names alone
        // to be different messages.
        const Bytes message = SoundNamed(c.name, i);
        auto stored = library->Store(message, c.origin, At(1000 + static_cast<std::int64_t>(i)));
        ASSERT_TRUE(stored) << stored.error().message;
        EXPECT_TRUE(stored->isNew) << c.name;
        ids.push_back(stored->id);

        // Read back by id straight after storing. The message must be the same bytes, even where
        // the list shows a changed name.
        auto sound = library->Get(stored->id);
        ASSERT_TRUE(sound) << sound.error().message;
        EXPECT_EQ(sound->message, message) << c.name;
        EXPECT_EQ(sound->row.name, c.shown);
        EXPECT_EQ(sound->row.origin, c.origin) << DescribeOrigin(sound->row.origin);
        EXPECT_EQ(sound->row.lastSeen, At(1000 + static_cast<std::int64_t>(i)));
        EXPECT_EQ(sound->row.timesSeen, 1);
        EXPECT_FALSE(sound->row.starred);
        EXPECT_EQ(sound->row.note, "");
    }

    // The first sound again, received later: no new sound, one more sighting.
    auto again = library->Store(SoundNamed(cases[0].name, 0), Origin::Received(), At(5000));
    ASSERT_TRUE(again);
    // The bytes decide whether a sound is known. Another origin and a later time make a sighting,
    // not a second sound.
    EXPECT_FALSE(again->isNew);
    EXPECT_EQ(again->id, ids[0]);
    auto sound = library->Get(ids[0]);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->row.timesSeen, 2);
    // The last-seen time follows the newest sighting, while the origin in the row stays that of
    // the first.
    EXPECT_EQ(sound->row.lastSeen, At(5000));
    EXPECT_EQ(sound->row.origin, cases[0].origin) << "where it came from is its first sighting";
    auto sightings = library->Sightings(ids[0]);
    ASSERT_TRUE(sightings);
    ASSERT_EQ(sightings->size(), 2u);
    EXPECT_EQ((*sightings)[0].origin, cases[0].origin);
    EXPECT_EQ((*sightings)[1].origin, Origin::Received());
    EXPECT_EQ((*sightings)[1].time, At(5000));
    // An empty query matches every sound: still as many as there are cases, though Store was
    // called once more.
    EXPECT_EQ(library->Count({}).value(), static_cast<std::int64_t>(cases.size()));

    // All of it is in the file, not only in this connection.
    library.reset();
    auto reopened = OpenOrDie(m_path);
    // This origin carries a path with spaces and a letter outside ASCII, which must come back from
    // the file unchanged.
    EXPECT_EQ(reopened->Get(ids[3])->row.origin, cases[3].origin);
    EXPECT_EQ(reopened->Get(ids.back())->row.origin, EvolvedOrigin());
    // Only the second morph switch is on, and it is the one written as "aftertouch".
    EXPECT_EQ(DescribeOrigin(EvolvedOrigin()),
              "evolved: generation 3, parents 12,7,3000000000, seed 4000000000, draw 15, amount 0, locks 11-12,77, "
              "morph aftertouch, date 26/12/15");
    // Taking the facts out of a stored origin and building an origin from them again must give the
    // same one, so no field is lost either way.
    const std::optional<EvolvedFacts> facts = EvolvedFactsOf(reopened->Get(ids.back())->row.origin);
    ASSERT_TRUE(facts);
    EXPECT_EQ(Origin::Evolved(*facts), EvolvedOrigin());
    // Both marks are read with plain SQL, past the library's own code: the version that decides on
    // upgrades, and the application id.
    EXPECT_EQ(RawNumber(m_path, "PRAGMA user_version"), kLibraryVersion);
    EXPECT_EQ(RawNumber(m_path, "PRAGMA application_id"), kLibraryApplicationId);
}

TEST_F(Library, StoreRefusesWhatIsNotASound) {
    const Bytes good = SoundNamed("good");
    Bytes checksum = good;
    // One flipped bit leaves the length and the header as they were, so the checksum is the only
    // thing that can fail.
    checksum[100] ^= 0x01;
    Bytes header = good;
    // A changed header byte must be reported as a wrong header and not as a failed checksum.
    header[1] = 0x43;
    struct Case {
        Bytes message;
        const char* says;
    };
    // Each case is damaged in its own way and must be refused with its own reason, as the user
    // needs to know which it was.
    const std::vector<Case> cases = {
        {Bytes(good.begin(), good.begin() + 100), "wrong length: 100 bytes"},
        {header, "wrong header"},
        {checksum, "checksum failed"},
    };
    auto library = OpenOrDie(m_path);
    for (const Case& c : cases) {
        auto stored = library->Store(c.message, Origin::Received());
        ASSERT_FALSE(stored);
        EXPECT_EQ(stored.error().failure, LibraryFailure::NotASound);
        EXPECT_NE(stored.error().message.find(c.says), std::string::npos) << stored.error().message;
    }
    // One bad sound among good ones keeps all of them out.
    auto all = library->StoreAll({{good, Origin::Received()}, {checksum, Origin::Received()}});
    // The good sound comes first in the list, so it must be neither stored nor kept when the
    // second is refused. The error counts from 1.
    ASSERT_FALSE(all);
    EXPECT_NE(all.error().message.find("sound 2 of 2"), std::string::npos) << all.error().message;
    // Covers the single refusals above as well: none of them left a sound behind.
    EXPECT_EQ(library->Count({}).value(), 0);
}

// Search, filters and every sort order, read in small pages: the pages join
// up to exactly the rows a plain filter-and-sort gives.
TEST_F(Library, ListingSearchesFiltersAndSortsInPages) {
    // One sound of the test library, with just the fields that searching, filtering and sorting
    // look at.
    struct Entry {
        const char* name;
        OriginKind origin;
        std::int64_t time;
        bool starred;
        const char* note;
    };
    // Ties on purpose: equal names in other cases, equal times, equal notes.
    const std::vector<Entry> entries = {
        {"Warm Pad", OriginKind::Randomized, 100, false, ""},
        {"warm pad", OriginKind::Received, 100, true, "for the live set"},
        {"Bass 1", OriginKind::Edited, 300, false, "PAD-like"},
        {"bass 1", OriginKind::Randomized, 200, true, ""},
        {"100% Lead", OriginKind::File, 500, false, "loud"},
        {"Lead_2", OriginKind::Imported, 400, true, "loud"},
        {"Lead 2", OriginKind::Randomized, 400, false, "a_b"},
        {"Strings", OriginKind::Received, 50, false, "Zebra"},
        {"26/12/15-1 EVO", OriginKind::Evolved, 250, false, ""},
        {"Evolving Pad", OriginKind::Randomized, 260, false, ""},
        {"Quoted", OriginKind::Received, 270, false, "say \"hi\" twice"},
    };
    auto library = OpenOrDie(m_path);
    // Kept by the test itself from the entries. The expected answers are worked out from it, never
    // from what the library returns.
    std::vector<SoundRow> model;  // what the rows must be
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        Origin origin;
        // Only the kind is set, since the filter and the sort look at nothing else of the origin.
        origin.kind = e.origin;
        const SoundId id = StoreOrDie(*library, SoundNamed(e.name, i), origin, At(e.time));
        if (e.starred) {
            ASSERT_TRUE(library->SetStarred(id, true));
        }
        if (*e.note) {
            ASSERT_TRUE(library->SetNote(id, e.note));
        }
        model.push_back({id, At(e.time), e.name, origin, e.starred, e.note, 1, {}});
    }

    // The cast to unsigned char is needed: tolower is undefined for negative values, which a plain
    // char can have.
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // The plain version of List: go through the model, drop what does not match, sort the rest. It
    // is slow and simple on purpose, as the measure for the library's answer.
    const auto expected = [&](const ListQuery& q) {
        std::vector<SoundRow> rows;
        for (const SoundRow& r : model) {
            // The search text may be part of the name or of the note, but it must be the whole
            // word of an origin: "evolved" finds evolved sounds, "evolv" does not. An empty search
            // matches everything.
            const std::string needle = lower(q.search);
            if (!needle.empty() && lower(r.name).find(needle) == std::string::npos &&
                lower(r.note).find(needle) == std::string::npos && needle != OriginKindName(r.origin.kind))
                continue;
            if (q.starredOnly && !r.starred) continue;
            if (q.origin && r.origin.kind != *q.origin) continue;
            rows.push_back(r);
        }
        // The text to sort by first. For Time it is the same empty string for each row, so the
        // order falls through to the time and the id.
        const auto key = [&](const SoundRow& r) {
            switch (q.sort) {
                case SortColumn::Name:
                    return lower(r.name);
                case SortColumn::Origin:
                    return std::string(OriginKindName(r.origin.kind));
                case SortColumn::Star:
                    return std::string(r.starred ? "1" : "0");
                case SortColumn::Note:
                    return lower(r.note);
                case SortColumn::Time:
                    break;
            }
            return std::string();
        };
        // Ties are broken by time and then by id, and descending turns all three around. By name
        // ascending, "bass 1" seen at 200 comes before "Bass 1" seen at 300; the two "warm pad"
        // entries tie on time as well, so the lower id goes first. Without a full order, pages
        // could repeat or lose rows.
        std::sort(rows.begin(), rows.end(), [&](const SoundRow& a, const SoundRow& b) {
            const auto ka = std::make_tuple(key(a), a.lastSeen, a.id);
            const auto kb = std::make_tuple(key(b), b.lastSeen, b.id);
            return q.descending ? kb < ka : ka < kb;
        });
        return Ids(rows);
    };

    std::vector<ListQuery> queries;
    // Five columns in both directions, ten queries, with no search or filter.
    for (const SortColumn sort :
         {SortColumn::Time, SortColumn::Name, SortColumn::Origin, SortColumn::Star, SortColumn::Note})
        for (const bool descending : {true, false}) queries.push_back({"", false, std::nullopt, sort, descending, {}});
    // Finds three sounds by name and "Bass 1" by its note "PAD-like".
    queries.push_back({"pad", false, std::nullopt, SortColumn::Time, true, {}});  // name or note, any case
    queries.push_back({"%", false, std::nullopt, SortColumn::Name, false, {}});   // literal, not a wildcard
    // As a wildcard this would match any character. Taken literally it finds the name "Lead_2" and
    // the note "a_b", but not "Lead 2".
    queries.push_back({"_", false, std::nullopt, SortColumn::Name, false, {}});
    queries.push_back({"LEAD", false, std::nullopt, SortColumn::Note, true, {}});
    queries.push_back({"nothing like it", false, std::nullopt, SortColumn::Time, true, {}});
    queries.push_back({"", true, std::nullopt, SortColumn::Name, false, {}});
    queries.push_back({"", false, OriginKind::Randomized, SortColumn::Time, true, {}});
    queries.push_back({"", false, OriginKind::Received, SortColumn::Star, true, {}});
    // Search, star and origin together leave one sound, "bass 1". One letter is also too short for
    // the text index.
    queries.push_back({"a", true, OriginKind::Randomized, SortColumn::Name, true, {}});
    // An origin's word finds the sounds from there as well as names and notes.
    queries.push_back({"evolved", false, std::nullopt, SortColumn::Time, true, {}});
    queries.push_back({"Received", false, std::nullopt, SortColumn::Name, false, {}});
    // Finds "Evolving Pad" and not the sound whose origin is evolved, because part of an origin's
    // word does not count.
    queries.push_back({"evolv", false, std::nullopt, SortColumn::Time, true, {}});  // a name only
    queries.push_back({"", false, OriginKind::Evolved, SortColumn::Time, true, {}});
    // Three characters and more are looked up in the text index: its query
    // language's quotes and the LIKE wildcards are plain text all the same.
    queries.push_back({"\"hi\"", false, std::nullopt, SortColumn::Time, true, {}});
    // Matches inside "100% Lead", across the space and with the percent sign taken as it stands.
    queries.push_back({"0% l", false, std::nullopt, SortColumn::Time, true, {}});
    queries.push_back({"a_b", false, std::nullopt, SortColumn::Time, true, {}});
    queries.push_back({"d 1", true, std::nullopt, SortColumn::Name, true, {}});

    for (const ListQuery& q : queries) {
        // Names the query in a failure, since the same checks run for each of them.
        const std::string what = "search '" + q.search + "' starred " + std::to_string(q.starredOnly) + " sort " +
                                 std::to_string(static_cast<int>(q.sort)) + (q.descending ? " desc" : " asc");
        const std::vector<SoundId> want = expected(q);
        // Pages of 3 split the eleven entries, so ties fall on page borders, where a continuation
        // by the sort column alone would go wrong. Pages of 100 give the same list in one read.
        EXPECT_EQ(AllPages(*library, q, 3), want) << what;
        EXPECT_EQ(AllPages(*library, q, 100), want) << what;
        EXPECT_EQ(library->Count(q).value(), static_cast<std::int64_t>(want.size())) << what;
    }
}

// A search that more sounds match than the text index reads out walks the
// sort order's index instead; both ways give every match, and the index
// follows notes set, sounds removed and brought back.
TEST_F(Library, SearchesOfManyAndFewMatchesAgree) {
    // 1100 sounds named "Pad 0" to "Pad 1099", each seen a millisecond after the one before. Sound
    // n has id n + 1.
    auto library = OpenOrDie(m_path);
    std::vector<NewSound> sounds;
    for (int i = 0; i < 1100; ++i)
        sounds.push_back({SoundNamed("Pad " + std::to_string(i), static_cast<std::size_t>(i)), Origin::Received(), At(i)});
    ASSERT_TRUE(library->StoreAll(sounds));
    // Reads a search to its end with the default order, and checks on the way that Count agrees
    // with the number of rows.
    const auto search = [&](const std::string& text) {
        ListQuery query;
        query.search = text;
        const std::vector<SoundId> ids = AllPages(*library, query, 100);
        EXPECT_EQ(library->Count(query).value(), static_cast<std::int64_t>(ids.size())) << text;
        return ids;
    };
    // Newest first: "Pad 1099" is id 1100.
    const auto ids = [](std::initializer_list<int> numbers) {
        std::vector<SoundId> v;
        // The tests below name sounds by the number in their name. This turns it into the id,
        // which is one higher.
        for (const int n : numbers) v.push_back(n + 1);
        return v;
    };
    // Each sound matches, whatever the case: the largest answer this library can give.
    EXPECT_EQ(search("PAD").size(), 1100u);
    // Read from the text index at once, the matches come in the same order,
    // page after page, with the other filters and orders too.
    for (const SortColumn sort : {SortColumn::Time, SortColumn::Name}) {
        // Runs one search twice, changing the time allowed for the walk along the sort order and
        // the page size. The answers must be the same, in the same order.
        ListQuery query;
        query.search = "pad";
        query.sort = sort;
        // Newest first by time, but ascending by name, so both directions are tried.
        query.descending = sort == SortColumn::Time;
        // With no time for the walk, the matches are read from the text index. The ten seconds set
        // below are meant to let the walk finish.
        library->SetSearchWalkBudget(std::chrono::milliseconds(0));
        // 1100 matches in pages of 7 take 158 reads, each continuing from the last row of the one
        // before.
        const std::vector<SoundId> read = AllPages(*library, query, 7);
        library->SetSearchWalkBudget(std::chrono::milliseconds(10000));
        EXPECT_EQ(read, AllPages(*library, query, 100));
        // Two wrong answers could still be equal, so the number is checked as well.
        EXPECT_EQ(read.size(), 1100u);
    }
    // "109" is found in "Pad 109" and in 1090 to 1099, eleven sounds, newest first.
    EXPECT_EQ(search("pad 109"), ids({1099, 1098, 1097, 1096, 1095, 1094, 1093, 1092, 1091, 1090, 109}));
    // Starts in the middle of a word, so the index has to find any stretch of text and not just
    // whole words or their beginnings.
    EXPECT_EQ(search("d 1000"), ids({1000}));

    // Id 501 is "Pad 500".
    ASSERT_TRUE(library->SetNote(501, "the Bright one"));
    EXPECT_EQ(search("bright"), ids({500}));
    // A new note must take the old one's words out of the index as well as put its own in.
    ASSERT_TRUE(library->SetNote(501, "dark now"));
    EXPECT_TRUE(search("bright").empty());
    EXPECT_EQ(search("dark"), ids({500}));

    const LibraryResult<std::vector<RemovedSound>> removed = library->Remove({501});
    ASSERT_TRUE(removed);
    EXPECT_TRUE(search("dark").empty());
    // The removed sound must be gone from the index by its name too, not only by its note.
    EXPECT_TRUE(search("Pad 500").empty());
    ASSERT_TRUE(library->Restore(*removed));
    // The note came back with the sound and can be searched again at once.
    EXPECT_EQ(search("dark"), ids({500}));
}

TEST_F(Library, StarNoteAndUnknownIds) {
    auto library = OpenOrDie(m_path);
    const SoundId id = StoreOrDie(*library, SoundNamed("Star me"), Origin::Received(), At(1));
    ASSERT_TRUE(library->SetStarred(id, true));
    // Quotes, a semicolon, a line break and letters outside ASCII must be stored as plain text and
    // come back the same.
    ASSERT_TRUE(library->SetNote(id, "Für das Konzert; \"quotes\"\nand a line"));
    auto sound = library->Get(id);
    EXPECT_TRUE(sound->row.starred);
    EXPECT_EQ(sound->row.note, "Für das Konzert; \"quotes\"\nand a line");
    EXPECT_EQ(library->StarredIds().value(), std::vector<SoundId>{id});
    ASSERT_TRUE(library->SetStarred(id, false));
    EXPECT_TRUE(library->StarredIds()->empty());

    // The library holds a single sound, so an id 100 higher cannot exist.
    const SoundId missing = id + 100;
    const std::string says = "there is no sound " + std::to_string(missing);
    // The calls run in this order while the list is built. The last two mix a good id with the
    // missing one and must fail as a whole, naming the missing id.
    const std::vector<LibraryError> errors = {
        library->Get(missing).error(),
        library->Sightings(missing).error(),
        library->SetStarred(missing, true).error(),
        library->SetNote(missing, "x").error(),
        library->Remove({id, missing}).error(),
        library->ExportSyx({id, missing}, m_folder / "out.syx").error(),
    };
    for (const LibraryError& e : errors) {
        EXPECT_EQ(e.failure, LibraryFailure::NotFound) << e.message;
        EXPECT_NE(e.message.find(says), std::string::npos) << e.message;
    }
    EXPECT_TRUE(library->Get(id)) << "a failed removal of several removes none";
    // The ids are checked before anything is left at the path, so a refused export leaves no file.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out.syx"));
}

TEST_F(Library, RemovedSoundsComeBackWhole) {
    auto library = OpenOrDie(m_path);
    const Bytes pad = SoundNamed("Pad", 0), bass = SoundNamed("Bass", 1);
    // Stored at 10 and seen again at 20, so that removing and restoring has two sightings to
    // carry.
    const SoundId padId = StoreOrDie(*library, pad, Origin::Randomized(7, 2, MorphSwitches{}, "24/05/17"), At(10));
    // Seen again as the window showed it: its place in the window's history
    // goes with it, and never blocks the removal.
    ASSERT_TRUE(library->StoreShown(pad, Origin::Received(), At(20)));
    const SoundId bassId = StoreOrDie(*library, bass, Origin::OpenedFrom("/x/bass.syx"), At(30));
    ASSERT_TRUE(library->SetStarred(padId, true));
    ASSERT_TRUE(library->SetNote(padId, "keep"));
    // Copies taken before the removal, to compare with what Restore brings back.
    const LibrarySound padBefore = library->Get(padId).value();
    const LibrarySound bassBefore = library->Get(bassId).value();

    auto removed = library->Remove({padId, bassId});
    ASSERT_TRUE(removed) << removed.error().message;
    EXPECT_EQ(library->Count({}).value(), 0);
    EXPECT_FALSE(library->Get(padId));

    auto restored = library->Restore(*removed);
    ASSERT_TRUE(restored) << restored.error().message;
    // Restored sounds get their old ids back, in the order they were removed, as long as their
    // bytes are not in the library again.
    EXPECT_EQ(*restored, (std::vector<SoundId>{padId, bassId}));
    const LibrarySound padAfter = library->Get(padId).value();
    EXPECT_EQ(padAfter.message, padBefore.message);
    EXPECT_EQ(padAfter.row.origin, padBefore.row.origin);
    EXPECT_EQ(padAfter.row.lastSeen, padBefore.row.lastSeen);
    // Both sightings returned, not just the row of the sound.
    EXPECT_EQ(padAfter.row.timesSeen, 2);
    EXPECT_TRUE(padAfter.row.starred);
    EXPECT_EQ(padAfter.row.note, "keep");
    EXPECT_EQ(library->Get(bassId)->row.origin, bassBefore.row.origin);

    // Removed, then the same bytes come back (a new id, never a reused
    // one); undoing the removal joins the two.
    removed = library->Remove({padId});
    ASSERT_TRUE(removed);
    // Storing the removed bytes makes a new sound, because what was removed lives only in
    // `removed` now.
    const SoundId newId = StoreOrDie(*library, pad, Origin::Edited(), At(40));
    EXPECT_GT(newId, bassId);
    ASSERT_TRUE(library->SetNote(newId, "new note"));
    restored = library->Restore(*removed);
    ASSERT_TRUE(restored) << restored.error().message;
    // The id returned is the one the bytes have now, not the one they had before. A caller must go
    // on with the ids that Restore gives.
    EXPECT_EQ(*restored, std::vector<SoundId>{newId});
    const LibrarySound joined = library->Get(newId).value();
    // Two sightings from the removed sound and one from storing it again.
    EXPECT_EQ(joined.row.timesSeen, 3);
    // The new sound had no star. The one on the removed sound is carried over.
    EXPECT_TRUE(joined.row.starred);
    // When both have a note neither is lost: the present one comes first, then the restored one
    // after " / ".
    EXPECT_EQ(joined.row.note, "new note / keep");
    EXPECT_EQ(joined.row.origin, padBefore.row.origin) << "its first sighting is the oldest";
    // The newest of the three sightings, at 10, 20 and 40, sets the time.
    EXPECT_EQ(joined.row.lastSeen, At(40));
    EXPECT_EQ(library->Count({}).value(), 2);
}

TEST_F(Library, ExportedSoundsImportElsewhere) {
    auto library = OpenOrDie(m_path);
    const Bytes a = SoundNamed("A", 0), b = SoundNamed("B", 1), c = SoundNamed("C", 2);
    const SoundId idA = StoreOrDie(*library, a, Origin::Received(), At(1));
    StoreOrDie(*library, b, Origin::Received(), At(2));
    const SoundId idC = StoreOrDie(*library, c, Origin::Received(), At(3));
    const std::string file = m_folder / "two.syx";
    WriteBytes(file, Bytes{1, 2, 3});  // an older file of that name is replaced
    // The ids are given out of order on purpose: the file must follow the caller's order, C then
    // A, not the order of the ids.
    auto written = library->ExportSyx({idC, idA}, file);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(*written, 2u);
    EXPECT_EQ(ReadBytes(file), c + a);
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        EXPECT_EQ(entry.path().filename().string().find("two.syx."), std::string::npos) << "left beside it: " << entry;

    auto other = OpenOrDie(m_folder / "other.sqlite");
    // Both sounds get the time 99, so only their ids can put them in order below.
    auto report = other->Import({file}, At(99));
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->files, 1u);
    EXPECT_EQ(report->stored, 2u);
    EXPECT_TRUE(report->skipped.empty());
    const std::vector<SoundRow> rows = other->List({}, nullptr, 10).value();
    ASSERT_EQ(rows.size(), 2u);
    // The file holds C and then A, so A was stored second and has the higher id. Newest first puts
    // it on top.
    EXPECT_EQ(other->Get(rows[0].id)->message, a) << "same time: the later id first";
    EXPECT_EQ(rows[0].origin, Origin::ImportedFrom(file));
    // The same file again adds nothing new, but both sounds are counted as seen again.
    report = other->Import({file});
    EXPECT_EQ(report->stored, 0u);
    EXPECT_EQ(report->seenAgain, 2u);
}

// Every message of every file is judged; what is not a sound is skipped and
// named with its place, and the good sounds around it are kept.
// Cancel during an import keeps what was read, reads no further file, and
// says so; progress comes file by file.
TEST_F(Library, ACancelledImportKeepsWhatItRead) {
    // 2000 sounds in one file, enough for the cancel to come while the file is still being read.
    Bytes big;
    for (std::size_t i = 0; i < 2000; ++i) {
        const Bytes sound = SoundNamed("Big " + std::to_string(i), i);
        big.insert(big.end(), sound.begin(), sound.end());
    }
    const std::string first = m_folder / "big.syx", second = m_folder / "next.syx";
    WriteBytes(first, big);
    WriteBytes(second, SoundNamed("next", 9999));
    std::atomic<bool> cancel{false};
    ScanControl control;
    control.cancel = &cancel;
    // Asks for the cancel once half of the file is done. The total must stay the size of the first
    // file, so progress for the second one would fail here too.
    control.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, big.size());
        if (done >= total / 2) cancel = true;
    };
    auto library = OpenOrDie(m_path);
    const auto report = library->Import({first, second}, LibraryNow(), control);
    // A cancelled import is a success with a note about what was not read, not an error. Otherwise
    // the caller would not learn what was kept.
    ASSERT_TRUE(report) << report.error().message;
    // Only the file that was cut off is named. The second, never begun, is not listed.
    ASSERT_EQ(report->skipped.size(), 1u);
    EXPECT_EQ(report->skipped[0].path, first);
    EXPECT_EQ(report->skipped[0].reason, "was not read to the end: cancelled");
    // Bounds and not an exact number, since how many sounds are in by then depends on how far the
    // reading has got when it sees the cancel.
    EXPECT_GT(report->stored, 0u);
    EXPECT_LT(report->stored, 2000u);
    // What the report counts as stored is really in the library after the cancel.
    EXPECT_EQ(library->Count({}).value(), static_cast<std::int64_t>(report->stored));
}

TEST_F(Library, ImportReportsWhatItSkippedAndWhere) {
    const Bytes s1 = SoundNamed("one", 0), s2 = SoundNamed("two", 1), s3 = SoundNamed("three", 2);
    Bytes damaged = SoundNamed("damaged", 3);
    // The damaged message keeps its length and its ending, so the reader can find the next message
    // behind it.
    damaged[100] ^= 0x01;
    // A complete message from F0 to F7, but not a sound: it is judged and counted, then refused
    // for its length.
    const Bytes otherSysEx = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    const Bytes text = {'h', 'e', 'l', 'l', 'o'};
    // `offset` is where in the file the skipped bytes begin. It is empty when the file as a whole
    // could not be used.
    struct Skip {
        std::string file;
        std::optional<std::size_t> offset;
        std::string says;
    };
    struct File {
        std::string name;
        Bytes bytes;  // empty with `folder`: a folder of that name
        bool folder = false;
    };
    // The first 50 bytes of a message without its F7. The next message follows directly, and its
    // F0 must start a new one.
    const Bytes cut(s2.begin(), s2.begin() + 50);
    // The start of a message at the end of the file, with nothing after it to close it.
    const Bytes open(s3.begin(), s3.begin() + 70);
    const std::vector<File> files = {
        {"mixed.syx", s1 + text + damaged + s2 + otherSysEx},
        {"cut.syx", cut + s3 + open},
        {"empty.syx", {}},
        {"folder.syx", {}, true},
        {"missing.syx", {}},
    };
    // A sound message has 261 bytes. In mixed.syx the text therefore starts at 261, the damaged
    // sound at 266 and the other SysEx at 266 + 261 + 261 = 788. The text is not counted as a
    // message, so the damaged one is number 2 and the last number 4. In cut.syx the open message
    // starts at 50 + 261 = 311.
    const std::vector<Skip> skips = {
        {"mixed.syx", 261, "5 bytes outside any SysEx message"},
        {"mixed.syx", 266, "message 2: checksum failed: expected 0x"},
        {"mixed.syx", 788, "message 4: wrong length: 9 bytes"},
        {"cut.syx", 0, "message cut short by a new F0 after 50 bytes"},
        {"cut.syx", 311, "unterminated message: 70 bytes without F7"},
        {"empty.syx", std::nullopt, "is empty"},
        {"folder.syx", std::nullopt, "is a directory, not a file of sounds"},
        {"missing.syx", std::nullopt, "cannot be opened: No such file"},
    };
    std::vector<std::string> paths;
    // missing.syx is named in the paths but never created.
    for (const File& f : files) {
        paths.push_back(m_folder / f.name);
        if (f.folder)
            std::filesystem::create_directory(paths.back());
        else if (f.name != "missing.syx")
            WriteBytes(paths.back(), f.bytes);
    }

    auto library = OpenOrDie(m_path);
    auto report = library->Import(paths);
    ASSERT_TRUE(report) << report.error().message;
    // The empty file was opened and counts as read, while the folder and the missing file do not.
    EXPECT_EQ(report->files, 3u);
    EXPECT_EQ(report->stored, 3u);
    ASSERT_EQ(report->skipped.size(), skips.size());
    // Skips come in the order of the files and, within a file, by where they stand.
    for (std::size_t i = 0; i < skips.size(); ++i) {
        const ImportSkip& got = report->skipped[i];
        EXPECT_EQ(got.path, m_folder / skips[i].file);
        EXPECT_EQ(got.offset, skips[i].offset) << got.reason;
        EXPECT_NE(got.reason.find(skips[i].says), std::string::npos) << got.reason;
    }
    std::vector<Bytes> kept;
    const std::vector<SoundRow> rows = library->List({}, nullptr, 10).value();
    for (const SoundRow& r : rows) kept.push_back(library->Get(r.id)->message);
    // s1 and s2 came from the first file and s3 from the second. The list has the latest stored
    // first.
    EXPECT_EQ(kept, (std::vector<Bytes>{s3, s2, s1}));
}

// Whatever else sits at the library's path is never written to: opening
// says why it cannot be used.
TEST_F(Library, ForeignAndDamagedFilesAreLeftAlone) {
    // A real library with enough sounds that half of it is missing pages.
    const std::string damagedPath = m_folder / "damaged.sqlite";
    {
        // The scope closes the library, so that the whole file is written before it is cut in
        // half.
        auto library = OpenOrDie(damagedPath);
        std::vector<NewSound> sounds;
        for (int i = 0; i < 2000; ++i) sounds.push_back({SoundNamed(std::to_string(i), 0), Origin::Received()});
        ASSERT_TRUE(library->StoreAll(sounds));
    }
    // The beginning of the file stays, so it can still be recognised as a library and must be
    // reported as damaged, not as foreign.
    std::filesystem::resize_file(damagedPath, std::filesystem::file_size(damagedPath) / 2);
    const std::string otherApp = m_folder / "other-app.db";
    // A sound SQLite file without the library's marks. Being able to open it as a database is not
    // enough to accept it.
    RawSql(otherApp, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('Ann');");
    const std::string text = m_folder / "notes.txt";
    WriteBytes(text, Bytes(3000, 'x'));
    const std::string syx = m_folder / "bank.syx";
    WriteBytes(syx, SoundNamed("not a library"));
    const std::string folder = m_folder / "folder";
    std::filesystem::create_directory(folder);

    struct Case {
        std::string path;
        LibraryFailure failure;
        const char* says;
    };
    const std::vector<Case> cases = {
        {text, LibraryFailure::Foreign, "not a Pelorin library (file is not a database)"},
        {syx, LibraryFailure::Foreign, "not a Pelorin library"},
        {otherApp, LibraryFailure::Foreign, "a database of another program"},
        {folder, LibraryFailure::Foreign, "it is a folder"},
        {damagedPath, LibraryFailure::Damaged, "is damaged"},
    };
    for (const Case& c : cases) {
        // A folder has no bytes to read, so the comparison before and after is made for files
        // only.
        const Bytes before = std::filesystem::is_directory(c.path) ? Bytes() : ReadBytes(c.path);
        auto opened = SoundLibrary::Open(c.path);
        ASSERT_FALSE(opened) << c.path;
        // Foreign and Damaged are told apart, and the message must give both the reason and the
        // path.
        EXPECT_EQ(opened.error().failure, c.failure) << opened.error().message;
        EXPECT_NE(opened.error().message.find(c.says), std::string::npos) << opened.error().message;
        EXPECT_NE(opened.error().message.find(c.path), std::string::npos) << opened.error().message;
        if (!std::filesystem::is_directory(c.path)) {
            // A refused open must leave the file byte for byte as it was.
            EXPECT_EQ(ReadBytes(c.path), before) << c.path;
        }
    }
    EXPECT_EQ(RawNumber(otherApp, "SELECT count(*) FROM contacts"), 1);
}

TEST_F(Library, NewerLibraryIsOnlyRead) {
    {
        auto library = OpenOrDie(m_path);
        StoreOrDie(*library, SoundNamed("From the future"), Origin::Received(), At(1));
    }
    // What a later Pelorin might have done: a new column, a new origin, a
    // higher version.
    RawSql(m_path,
           "ALTER TABLE sound ADD COLUMN rating INTEGER; UPDATE sighting SET origin = 'sampled';"
           " UPDATE sound SET origin = 'sampled'; PRAGMA user_version = " +
               std::to_string(kLibraryVersion + 1));
    // Read after the changes above, so any difference later comes from opening and using the
    // library.
    const Bytes before = ReadBytes(m_path);

    auto opened = SoundLibrary::Open(m_path);
    ASSERT_TRUE(opened) << opened.error().message;
    // The first star takes the pointer out of the result, the second the library out of the
    // pointer.
    SoundLibrary& library = **opened;
    EXPECT_TRUE(library.IsReadOnly());
    EXPECT_NE(library.ReadOnlyReason().find("newer Pelorin (library version " + std::to_string(kLibraryVersion + 1)),
              std::string::npos)
        << library.ReadOnlyReason();
    // Reading still works: the added column does not disturb it.
    const std::vector<SoundRow> rows = library.List({}, nullptr, 10).value();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "From the future");
    // An origin this version has no name for is read as Other, and the sound is still listed.
    EXPECT_EQ(rows[0].origin.kind, OriginKind::Other);

    // Each way to change the library must be refused. The file to import does not exist, yet the
    // answer has to be ReadOnly: a missing file would otherwise be a skip in a successful report.
    const std::vector<LibraryError> refused = {
        library.Store(SoundNamed("new"), Origin::Received()).error(),
        library.SetStarred(rows[0].id, true).error(),
        library.SetNote(rows[0].id, "x").error(),
        library.Remove({rows[0].id}).error(),
        library.Import({m_folder / "x.syx"}).error(),
    };
    for (const LibraryError& e : refused) {
        EXPECT_EQ(e.failure, LibraryFailure::ReadOnly) << e.message;
        EXPECT_NE(e.message.find("read-only"), std::string::npos) << e.message;
    }
    // Closed before the bytes are compared, so that anything written on closing would show as
    // well.
    opened->reset();
    EXPECT_EQ(ReadBytes(m_path), before);
    EXPECT_EQ(RawNumber(m_path, "PRAGMA user_version"), kLibraryVersion + 1);
}

// A library as the first Pelorin with a library wrote it (version 1), made by
// hand: opening brings it up to date and keeps everything in it.
TEST_F(Library, OlderLibraryIsBroughtUpToDate) {
    // The names match those the SQL below gives to the sounds with ids 1 and 2.
    const Bytes pad = SoundNamed("Old Pad", 0), bass = SoundNamed("Old Bass", 1);
    // In this version the rows of `sound` have no time and no origin. Opening has to work both out
    // from the sightings, and the text index from the names and notes.
    std::string sql = R"(
        CREATE TABLE sound (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL COLLATE NOCASE,
            starred INTEGER NOT NULL DEFAULT 0 CHECK (starred IN (0, 1)),
            note TEXT NOT NULL DEFAULT '' COLLATE NOCASE);
        CREATE TABLE message (sound_id INTEGER PRIMARY KEY REFERENCES sound (id), bytes BLOB NOT NULL UNIQUE);
        CREATE TABLE sighting (id INTEGER PRIMARY KEY AUTOINCREMENT, sound_id INTEGER NOT NULL REFERENCES sound (id),
            time INTEGER NOT NULL, origin TEXT NOT NULL, seed INTEGER, draw INTEGER, morph TEXT, date_text TEXT,
            path TEXT);
        CREATE INDEX sighting_by_sound ON sighting (sound_id, id);
        INSERT INTO sound (id, name, starred, note) VALUES (1, 'Old Pad', 1, 'the one'), (2, 'Old Bass', 0, '');
        INSERT INTO sighting (sound_id, time, origin, seed, draw, morph, date_text, path) VALUES
            (1, 1000, 'randomized', 99, 4, 'wheel,keyboard', '23/01/02', NULL),
            (2, 2000, 'file', NULL, NULL, NULL, NULL, '/old/bass.syx'),
            (1, 3000, 'received', NULL, NULL, NULL, NULL, NULL);
        PRAGMA user_version = 1;
        PRAGMA application_id = )" +
                      std::to_string(kLibraryApplicationId) + ";";
    RawSql(m_path, sql);
    {
        // The messages are put in through bound parameters, as their raw bytes cannot simply be
        // written into the SQL text.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO message (sound_id, bytes) VALUES (?1, ?2)", -1, &s, nullptr);
        for (const auto& [id, bytes] : {std::pair{1, &pad}, std::pair{2, &bass}}) {
            sqlite3_bind_int(s, 1, id);
            // SQLITE_STATIC tells SQLite not to copy the bytes, so they must stay as they are
            // while the statement uses them. pad and bass outlive it.
            sqlite3_bind_blob(s, 2, bytes->data(), static_cast<int>(bytes->size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
            // A statement that has run must be reset before it can take new values and run again.
            sqlite3_reset(s);
        }
        // sqlite3_close refuses to close while a statement is open, so this has to come first.
        sqlite3_finalize(s);
        sqlite3_close(db);
    }

    auto library = OpenOrDie(m_path);
    // An older library is upgraded and can be written to, unlike a newer one, which is only read.
    EXPECT_FALSE(library->IsReadOnly());
    EXPECT_EQ(RawNumber(m_path, "PRAGMA user_version"), kLibraryVersion);
    const std::vector<SoundRow> rows = library->List({}, nullptr, 10).value();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Old Pad") << "last seen at 3000, after the bass";
    EXPECT_EQ(rows[0].lastSeen, At(3000));
    // The sightings at 1000 and 3000 both belong to this sound.
    EXPECT_EQ(rows[0].timesSeen, 2);
    // The first sighting, the randomized one, gives the origin, not the later 'received'. The text
    // 'wheel,keyboard' becomes the first and the last morph switch.
    EXPECT_EQ(rows[0].origin, Origin::Randomized(99, 4, MorphSwitches{true, false, false, true}, "23/01/02"));
    EXPECT_TRUE(rows[0].starred);
    EXPECT_EQ(rows[0].note, "the one");
    EXPECT_EQ(rows[1].origin, Origin::OpenedFrom("/old/bass.syx"));
    // The sounds kept before the text index came are in it.
    ListQuery byNote;
    // Long enough for the text index, and in another case than the note, so it checks both the
    // index and its handling of case.
    byNote.search = "THE ONE";
    EXPECT_EQ(Ids(library->List(byNote, nullptr, 10).value()), std::vector<SoundId>{1});
    EXPECT_EQ(library->Get(2)->message, bass);
    ListQuery received;
    // The filter must work on the origin filled in by the upgrade: only the bass was opened from a
    // file.
    received.origin = OriginKind::File;
    EXPECT_EQ(Ids(library->List(received, nullptr, 10).value()), std::vector<SoundId>{2});
    // The window's history reaches what was seen before the upgrade.
    EXPECT_EQ(library->RecentlySeen(10).value(), (std::vector<Bytes>{pad, bass, pad}));
    // And it takes new sounds as any library does.
    EXPECT_EQ(StoreOrDie(*library, SoundNamed("New"), Origin::Edited(), At(4000)), 3);
    // The bytes from before the upgrade are recognised, so this is another sighting of sound 1 and
    // not a fourth sound.
    EXPECT_EQ(StoreOrDie(*library, pad, Origin::Edited(), At(5000)), 1);
}

// The window's history: newest first, a sound seen twice in a row once,
// imports left out however many there are.
TEST_F(Library, RecentlySeenIsWhatTheWindowShowedNewestFirst) {
    auto library = OpenOrDie(m_path);
    const Bytes a = SoundNamed("A", 0), b = SoundNamed("B", 1), c = SoundNamed("C", 2);
    // Stores a sound the way the window does, through StoreShown. Plain Store, used below, leaves
    // the window's history alone.
    const auto shown = [&](const Bytes& m, const Origin& o, int ms) { ASSERT_TRUE(library->StoreShown(m, o, At(ms))); };
    shown(a, Origin::Randomized(1, 1, {}, "24/05/17"), 1000);
    shown(b, Origin::Received(), 2000);
    shown(b, Origin::Edited(), 3000);
    // Fifty imports, later than the first three sightings and earlier than the last two. They
    // would fill the ten places asked for if they counted.
    for (std::size_t i = 0; i < 50; ++i)
        StoreOrDie(*library, SoundNamed("Imported", i + 10), Origin::ImportedFrom("/x.syx"), At(4000 + static_cast<int>(i)));
    // What the command-line tool keeps is in the library, not in the window's history.
    StoreOrDie(*library, SoundNamed("From the tool", 3), Origin::Received(), At(4500));
    shown(a, Origin::OpenedFrom("/a.syx"), 5000);
    shown(c, Origin::Edited(), 6000);
    // The window showed a, b, b, a, c. The two b in a row become one, but a stays twice because b
    // was shown between. The imports and the sound stored at 4500 are left out.
    EXPECT_EQ(library->RecentlySeen(10).value(), (std::vector<Bytes>{c, a, b, a}));
    // The limit cuts off the oldest, not the newest.
    EXPECT_EQ(library->RecentlySeen(2).value(), (std::vector<Bytes>{c, a}));
}

// Keeping an Evolve candidate keeps what it needs first: a start sound the
// library did not have goes in with the origin the window gives, a child
// with its facts naming its parents' ids.
TEST_F(Library, KeepingAnEvolvedChildKeepsItsParentsFirst) {
    auto library = OpenOrDie(m_path);
    const Bytes pad = SoundNamed("Pad", 0), lead = SoundNamed("Lead", 1);
    const SoundId padId = StoreOrDie(*library, pad, Origin::Received(), At(1000));
    // Evolve works on sounds and the library on messages, so the stored bytes are turned back into
    // a sound here.
    const auto soundOf = [](const Bytes& b) { return Sound::FromMessage(b.data(), b.size()).value(); };

    BreedSettings settings;
    settings.amount = 20;
    settings.dateText = "26/12/15";
    // 33 is the seed of the run, and the kept child must carry it in its origin.
    EvolveRun run(33);
    // The lead starts without a library id and the pad with the one it has, so the run knows which
    // of its parents still has to be kept.
    ASSERT_TRUE(run.StartFrom({soundOf(lead), soundOf(pad)}, {std::nullopt, padId}, settings));
    // A place in the run is a generation and a tile, both from 0, and generation 0 holds the start
    // sounds. The child at {1, 3} has no origin yet because its facts must name both parents by
    // id, and the lead has none.
    EXPECT_FALSE(CandidateOrigin(run, {0, 0})) << "a start sound came from outside the run";
    EXPECT_FALSE(CandidateOrigin(run, {1, 3})) << "its parents are not kept yet";

    // The origin passed here goes to the missing start sound, the lead. The child gets its own
    // from the facts of the run.
    const LibraryResult<SoundId> child = KeepCandidate(*library, run, {1, 3}, Origin::OpenedFrom("/lead.syx"));
    ASSERT_TRUE(child) << child.error().message;
    // Keeping the child also told the run the lead's new id, so later children of it need not
    // store it again.
    const SoundId leadId = run.LibraryId({0, 0}).value();
    EXPECT_EQ(library->Get(leadId)->row.origin, Origin::OpenedFrom("/lead.syx"));
    EXPECT_EQ(library->Get(leadId)->message, lead);
    EXPECT_EQ(run.LibraryId({1, 0}), leadId) << "the kept-parent tile is the lead";

    const LibrarySound kept = library->Get(*child).value();
    // The library must hold the bytes of the candidate itself, not those of a sound bred a second
    // time.
    const Sound::Message bred = run.At({1, 3}).sound.ToMessage();
    EXPECT_EQ(kept.message, Bytes(bred.begin(), bred.end()));
    EXPECT_EQ(kept.row.origin.kind, OriginKind::Evolved);
    // The parents stand in the order the run was started with, lead and then pad, though the pad
    // was stored first and has the lower id.
    EXPECT_EQ(kept.row.origin.parents, (std::vector<std::int64_t>{leadId, padId}));
    // Now that both parents have ids, the run can give the origin it refused above, and it must
    // equal the stored one.
    EXPECT_EQ(kept.row.origin, *CandidateOrigin(run, {1, 3}));
    EXPECT_EQ(kept.row.origin.draw, 3);
    EXPECT_EQ(kept.row.origin.seed, 33);

    // The kept-parent tile is the lead, kept already: nothing more is stored.
    EXPECT_EQ(KeepCandidate(*library, run, {1, 0}, Origin::Edited()).value(), leadId);
    // The pad, the lead and the child.
    EXPECT_EQ(library->Count({}).value(), 3);
}

}  // namespace
