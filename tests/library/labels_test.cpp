// Tags, categories, features and lists in a real library file.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LibraryTestSupport.h"
#include "NL3Patch.h"
#include "Randomize.h"
#include "Schema.h"
#include "SoundFeatures.h"
#include "SoundLibrary.h"

namespace {

// Random sounds as Randomize draws them: their features vary.
Bytes RandomSound(std::time_t seed, const std::string& name = "") {
    // The seed and the optional name are the only inputs that vary, so a test picks its sounds by
    // picking seeds.
    Generator generator = Generator::Started(static_cast<std::uint32_t>(seed));
    Sound sound = Randomize(Sound(), {{}, {}, "24/05/17"}, generator);
    // The name goes on after the draw and replaces the drawn one. Left empty, the drawn name
    // stays, and the search for "24/05" further down counts on that.
    if (!name.empty()) sound.SetName(name);
    return MessageBytes(sound);
}

// Works the features out from the message bytes alone, without asking the library, so the tests
// have an independent answer to hold against what the library stored.
nl3::FeatureSet FeaturesOf(const Bytes& message) {
    NL3Patch patch;
    patch.Decode(message.data(), message.size(), true);
    return nl3::ReadFeatures(patch.ToSound().Values());
}

// Keeps the order of the rows, so comparing the result checks the order as well as the members.
std::vector<SoundId> Ids(const std::vector<SoundRow>& rows) {
    std::vector<SoundId> ids;
    for (const SoundRow& r : rows) ids.push_back(r.id);
    return ids;
}

// Gives each test a library of 40 random sounds. m_sounds[i] holds the bytes of the sound whose id
// is m_ids[i], and the tests lean on that pairing.
class Labels : public ::testing::Test {
protected:
    // Sound i is stored with time i ms, so going by time from the oldest gives the same order as
    // going by id.
    void SetUp() override {
        m_library = OpenOrDie(m_path);
        for (int i = 0; i < 40; ++i) m_sounds.push_back(RandomSound(1000 + i));
        for (std::size_t i = 0; i < m_sounds.size(); ++i)
            m_ids.push_back(
                m_library->Store(m_sounds[i], Origin::Received(), LibraryTime(std::chrono::milliseconds(i)))->id);
    }

    // Asks for the oldest first, which here is ids ascending. The limit of 1000 is far above what
    // these tests store, so one page holds the whole answer, and Count has to agree with it.
    std::vector<SoundId> Matching(const std::vector<std::string>& labels, const std::string& search = "") {
        ListQuery query;
        query.labels = labels;
        query.search = search;
        query.descending = false;
        std::vector<SoundId> ids = Ids(m_library->List(query, nullptr, 1000).value());
        EXPECT_EQ(m_library->Count(query).value(), static_cast<std::int64_t>(ids.size()));
        return ids;
    }

    // The sounds whose values have the feature, ids ascending.
    std::vector<SoundId> WithFeature(nl3::Feature f) const {
        // Walks the sounds in the order SetUp stored them, so the result can be compared with
        // Matching without sorting.
        std::vector<SoundId> ids;
        for (std::size_t i = 0; i < m_sounds.size(); ++i)
            if (FeaturesOf(m_sounds[i]).Has(f)) ids.push_back(m_ids[i]);
        return ids;
    }

    // Order matters here: m_path is built from m_folder, and since members are destroyed in
    // reverse, the library goes before the folder that holds its file.
    TempDir m_folder;
    std::string m_path = m_folder / "library.sqlite";
    std::unique_ptr<SoundLibrary> m_library;
    std::vector<Bytes> m_sounds;
    std::vector<SoundId> m_ids;
};

TEST_F(Labels, TagsAreTrimmedAndTheSameInAnyCase) {
    const SoundId a = m_ids[0], b = m_ids[1];
    // The second argument lists tags to add, the third tags to take off.
    ASSERT_TRUE(m_library->Tag({a}, {"  Warm ", "dark"}, {}));
    ASSERT_TRUE(m_library->Tag({b}, {"WARM", "Bright"}, {}));
    // Tags come back sorted without regard to case: by byte value "Warm" would come before "dark",
    // because capitals sort below small letters.
    EXPECT_EQ(m_library->Labels(a)->tags, (std::vector<std::string>{"dark", "Warm"}));
    // The spelling first kept stays.
    EXPECT_EQ(m_library->Labels(b)->tags, (std::vector<std::string>{"Bright", "Warm"}));
    // Taking off follows the same rules as adding: "warm " with its trailing space removes "Warm"
    // from both sounds.
    ASSERT_TRUE(m_library->Tag({a, b}, {}, {"warm "}));
    EXPECT_EQ(m_library->Labels(a)->tags, std::vector<std::string>{"dark"});
    EXPECT_EQ(m_library->Labels(b)->tags, std::vector<std::string>{"Bright"});

    // One refused call: what it returned, the kind of failure expected and a piece of the message
    // it must contain.
    struct Refused {
        LibraryResult<void> result;
        LibraryFailure failure;
        const char* says;
    };
    // The calls run while this list is built, from top to bottom. Feature names are reserved for
    // tags and categories alike, in any case: "Mono" is refused though the feature is spelled
    // "mono". With 40 sounds stored, 999 is no id.
    const std::vector<Refused> refused{
        {m_library->Tag({a}, {"  "}, {}), LibraryFailure::BadLabel, "empty"},
        {m_library->Tag({a}, {"Mono"}, {}), LibraryFailure::BadLabel, "is a feature"},
        {m_library->Tag({a, 999}, {"lost"}, {}), LibraryFailure::NotFound, "no sound 999"},
        {m_library->SetCategory({a}, "pitch-lfo"), LibraryFailure::BadLabel, "is a feature"},
    };
    // The ASSERT comes first so that error() is read only from a result that failed.
    for (const Refused& r : refused) {
        ASSERT_FALSE(r.result);
        EXPECT_EQ(r.result.error().failure, r.failure) << r.result.error().message;
        EXPECT_NE(r.result.error().message.find(r.says), std::string::npos) << r.result.error().message;
    }
    // All or nothing: sound a did not get the tag before 999 was found missing.
    EXPECT_EQ(m_library->Labels(a)->tags, std::vector<std::string>{"dark"});
}

// What the trigger keeps for the filter is what the values say, for every
// feature over random sounds.
TEST_F(Labels, FeatureFilterIsTheValues) {
    // A feature's name is given to the query as a label, just as a tag would be, and the answer
    // must equal the one worked out from the bytes.
    for (const nl3::FeatureDef& def : nl3::kFeatures)
        EXPECT_EQ(Matching({std::string(def.name)}), WithFeature(def.feature)) << def.name;
    // Labels must also list the features in the order FeatureNames gives them, so this compares
    // the whole list for one sound.
    EXPECT_EQ(m_library->Labels(m_ids[3])->features, nl3::FeatureNames(FeaturesOf(m_sounds[3])));
}

TEST_F(Labels, FiltersCombineWithEachOtherAndTheSearch) {
    const std::vector<SoundId> sustained = WithFeature(nl3::Feature::Sustained);
    // Two sustained sounds get the tag below. A third makes sure that "sustained" alone and
    // "sustained" with "Keeper" are different answers.
    ASSERT_GE(sustained.size(), 3u);
    // A sound that does not sustain.
    const SoundId held = *std::find_if(m_ids.begin(), m_ids.end(), [&](SoundId id) {
        return std::find(sustained.begin(), sustained.end(), id) == sustained.end();
    });
    // Two sounds that sustain and one that does not. With the category on the second and third,
    // each combination of labels below picks a different set.
    const std::vector<SoundId> tagged{sustained[0], sustained[1], held};
    ASSERT_TRUE(m_library->Tag(tagged, {"Keeper"}, {}));
    ASSERT_TRUE(m_library->SetCategory({sustained[1], tagged[2]}, " Pad "));

    // Matching returns ids ascending, so the expected ids are put in that order too.
    std::vector<SoundId> both{sustained[0], sustained[1]};
    std::sort(both.begin(), both.end());
    // A sound must carry each label asked for, whatever its kind: here a tag and a feature, both
    // written in another case than they are kept in.
    EXPECT_EQ(Matching({"keeper", "SUSTAINED"}), both);
    std::vector<SoundId> padKeepers{sustained[1], tagged[2]};
    // This sort is needed: the sound that does not sustain may have a lower id than sustained[1].
    std::sort(padKeepers.begin(), padKeepers.end());
    EXPECT_EQ(Matching({"pad", "Keeper"}), padKeepers);
    EXPECT_EQ(Matching({"Pad", "keeper", "sustained"}), std::vector<SoundId>{sustained[1]});
    // A label that no sound has gives an empty list, not an error.
    EXPECT_EQ(Matching({"nothing"}), std::vector<SoundId>{});
    // With the search: the names are all "24/05/17-1 RND" and so on.
    ASSERT_TRUE(m_library->Tag({m_ids[5]}, {"x"}, {}));
    // Labels and search must both hold. The tag "x" is on one sound, so the search text alone
    // decides whether it is found.
    EXPECT_EQ(Matching({"x"}, "24/05"), std::vector<SoundId>{m_ids[5]});
    EXPECT_EQ(Matching({"x"}, "no such name"), std::vector<SoundId>{});

    // Taken before the category is cleared below, so "Pad" still counts two sounds.
    const std::vector<LabelCount> counts = m_library->LabelCounts().value();
    // Returns -1 for a label that is not in the list, which keeps it apart from a count of 0.
    const auto count = [&](LabelKind kind, const std::string& name) -> std::int64_t {
        for (const LabelCount& c : counts)
            if (c.kind == kind && c.name == name) return c.count;
        return -1;
    };
    EXPECT_EQ(count(LabelKind::Tag, "Keeper"), 3);
    EXPECT_EQ(count(LabelKind::Tag, "x"), 1);
    EXPECT_EQ(count(LabelKind::Category, "Pad"), 2);
    // Features are counted over the whole library, not just over the sounds tagged in this test.
    EXPECT_EQ(count(LabelKind::Feature, "sustained"), static_cast<std::int64_t>(sustained.size()));
    // An empty category clears the one the sound has, whereas an empty tag is refused as a bad
    // label.
    ASSERT_TRUE(m_library->SetCategory({sustained[1]}, ""));
    EXPECT_EQ(m_library->Labels(sustained[1])->category, "");
    EXPECT_EQ(Matching({"pad"}), std::vector<SoundId>{tagged[2]});
}

TEST_F(Labels, ListsKeepTheirOwnOrder) {
    const SoundId a = m_ids[0], b = m_ids[1], c = m_ids[2], d = m_ids[3];
    // Adding to a list that does not exist yet creates it, with the sounds in the order given
    // rather than by id.
    ASSERT_TRUE(m_library->AddToList("Live set", {c, a}));
    // The list holds c, a at this point. b and d go to the end in the order given, and a is not
    // added twice, which makes c, a, b, d.
    ASSERT_TRUE(m_library->AddToList("live SET ", {b, a, d}));  // the same list; a stays where it is
    ASSERT_TRUE(m_library->AddToList("Other", {a}));
    EXPECT_EQ(m_library->ListSounds("Live Set").value(), (std::vector<SoundId>{c, a, b, d}));

    // Positions count from 1, and `after` is the whole list once the sound has moved.
    struct Move {
        SoundId sound;
        std::int64_t to;
        std::vector<SoundId> after;
    };
    // Each move starts from the result of the one before. From c, a, b, d, moving d to 1 gives d,
    // c, a, b. A position past the end, such as 99, means last, and 0 means first. Moving a to 2,
    // where it already is, changes nothing.
    for (const Move& m : std::vector<Move>{{d, 1, {d, c, a, b}},
                                           {d, 4, {c, a, b, d}},
                                           {c, 99, {a, b, d, c}},
                                           {b, 0, {b, a, d, c}},
                                           {a, 2, {b, a, d, c}}}) {
        ASSERT_TRUE(m_library->MoveInList("Live set", m.sound, m.to));
        EXPECT_EQ(m_library->ListSounds("Live set").value(), m.after) << m.sound << " to " << m.to;
    }
    ASSERT_TRUE(m_library->RemoveFromList("Live set", {a, c}));
    EXPECT_EQ(m_library->ListSounds("Live set").value(), (std::vector<SoundId>{b, d}));
    EXPECT_TRUE(m_library->Get(a)) << "a sound taken off a list stays in the library";

    // The export is the list's order, byte for byte.
    const std::string file = m_folder / "set.syx";
    // The list is down to b and d, which are m_sounds[1] and m_sounds[3], so the file must be
    // these two messages joined in that order.
    ASSERT_EQ(m_library->ExportSyx(m_library->ListSounds("Live set").value(), file).value(), 2u);
    Bytes expected = m_sounds[1];
    expected.insert(expected.end(), m_sounds[3].begin(), m_sounds[3].end());
    EXPECT_EQ(ReadBytes(file), expected);

    // The list keeps the spelling it was created with, though later calls wrote it as "live SET "
    // and "Live Set".
    const std::vector<SoundListInfo> lists = m_library->Lists().value();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].name, "Live set");
    EXPECT_EQ(lists[0].count, 2);
    EXPECT_EQ(lists[1].name, "Other");

    // Sound a is still in the library but was taken off this list, so NotFound also covers a sound
    // that is not on the list.
    EXPECT_EQ(m_library->MoveInList("Live set", a, 1).error().failure, LibraryFailure::NotFound);
    EXPECT_EQ(m_library->RemoveFromList("Live set", {a}).error().failure, LibraryFailure::NotFound);
    EXPECT_EQ(m_library->AddToList("Live set", {999}).error().failure, LibraryFailure::NotFound);
    EXPECT_EQ(m_library->AddToList(" ", {a}).error().failure, LibraryFailure::BadLabel);
    // Deleting takes the name in any case. Afterwards the list can be neither read nor deleted
    // again.
    ASSERT_TRUE(m_library->DeleteList("other"));
    EXPECT_EQ(m_library->ListSounds("Other").error().failure, LibraryFailure::NotFound);
    EXPECT_EQ(m_library->DeleteList("Other").error().failure, LibraryFailure::NotFound);
    // Read straight from the file: the entries of b and d are left, and the one "Other" had for a
    // went with its list.
    EXPECT_EQ(RawNumber(m_path, "SELECT count(*) FROM list_entry"), 2);
}

// Remove and Undo: the sound comes back with its tags, its category and its
// places in lists.
TEST_F(Labels, RemoveAndRestoreKeepEverything) {
    const SoundId a = m_ids[0], b = m_ids[1], c = m_ids[2];
    ASSERT_TRUE(m_library->Tag({b}, {"solo", "dark"}, {}));
    ASSERT_TRUE(m_library->SetCategory({b}, "Lead"));
    ASSERT_TRUE(m_library->AddToList("Set", {a, b, c}));
    ASSERT_TRUE(m_library->AddToList("Favourites", {b}));

    // Remove hands back what Restore needs, so the caller has to keep it for as long as undo
    // should work.
    const std::vector<RemovedSound> removed = m_library->Remove({b}).value();
    EXPECT_EQ(m_library->ListSounds("Set").value(), (std::vector<SoundId>{a, c}));
    // Only b had tags, so a row left here would belong to a sound that is gone.
    EXPECT_EQ(RawNumber(m_path, "SELECT count(*) FROM tag"), 0);
    EXPECT_EQ(Matching({"lead"}), std::vector<SoundId>{});
    // A list that loses its last sound stays as an empty list. Were it gone, this would be a
    // NotFound error.
    EXPECT_EQ(m_library->ListSounds("Favourites").value(), std::vector<SoundId>{});

    ASSERT_TRUE(m_library->Restore(removed));
    const SoundLabels labels = m_library->Labels(b).value();
    EXPECT_EQ(labels.tags, (std::vector<std::string>{"dark", "solo"}));
    EXPECT_EQ(labels.category, "Lead");
    EXPECT_EQ(labels.features, nl3::FeatureNames(FeaturesOf(m_sounds[1])));
    // b returns between a and c, not at the end, so its position was kept along with its
    // membership.
    EXPECT_EQ(m_library->ListSounds("Set").value(), (std::vector<SoundId>{a, b, c}));
    EXPECT_EQ(m_library->ListSounds("Favourites").value(), std::vector<SoundId>{b});
    EXPECT_EQ(Matching({"solo", "lead"}), std::vector<SoundId>{b});
}

TEST_F(Labels, MergeCarriesTagsCategoriesAndLists) {
    const std::string otherPath = m_folder / "other.sqlite";
    {
        // The inner scope closes the other library before it is merged from its path.
        auto other = OpenOrDie(otherPath);
        // The same bytes as m_sounds[2], so merging must put its labels on m_ids[2] instead of
        // adding a sound.
        const SoundId shared = other->Store(m_sounds[2], Origin::Received())->id;  // also in this library
        // Seed 5 lies outside the 1000 to 1039 that SetUp used, so this sound is new to the
        // library under test.
        const SoundId fresh = other->Store(RandomSound(5), Origin::Received())->id;
        ASSERT_TRUE(other->Tag({shared, fresh}, {"gig"}, {}));
        ASSERT_TRUE(other->SetCategory({shared}, "Bass"));
        ASSERT_TRUE(other->SetCategory({fresh}, "Pad"));
        ASSERT_TRUE(other->AddToList("Set", {fresh, shared}));
    }
    // Sets up the conflict: the shared sound is "Lead" here and "Bass" in the other library.
    ASSERT_TRUE(m_library->SetCategory({m_ids[2]}, "Lead"));
    ASSERT_TRUE(m_library->AddToList("Set", {m_ids[0]}));

    ASSERT_TRUE(m_library->Merge(otherPath));
    const std::vector<SoundId> gig = Matching({"GIG"});
    ASSERT_EQ(gig.size(), 2u);
    // The merge chose the new sound's id, so it is found as the one of the two that is not
    // m_ids[2].
    const SoundId fresh = gig[0] == m_ids[2] ? gig[1] : gig[0];
    EXPECT_EQ(m_library->Labels(m_ids[2])->category, "Lead") << "a category given here stays";
    EXPECT_EQ(m_library->Labels(fresh)->category, "Pad");
    // The list's own sound stays first, and the other library's sounds follow in the order they
    // had there: fresh, then shared.
    EXPECT_EQ(m_library->ListSounds("Set").value(), (std::vector<SoundId>{m_ids[0], fresh, m_ids[2]}));

    // Merging the same library a second time must add no labels and no list entries.
    ASSERT_TRUE(m_library->Merge(otherPath));
    EXPECT_EQ(Matching({"gig"}), gig);
    EXPECT_EQ(m_library->ListSounds("Set").value(), (std::vector<SoundId>{m_ids[0], fresh, m_ids[2]}));
}

// Tags and categories that many sounds have are filtered while the list
// walks its order, rarer ones by reading their sounds first: the same
// answers either way, page after page.
TEST(LabelsAtScale, ManyAndFewGiveTheSameAnswers) {
    TempDir folder;
    auto library = OpenOrDie(folder / "library.sqlite");
    std::vector<NewSound> sounds;
    for (int i = 0; i < 6500; ++i) {
        std::string name = "S";
        name += std::to_string(i);
        sounds.push_back({SoundNamed(name, static_cast<std::size_t>(i)), Origin::Received(),
                          LibraryTime(std::chrono::milliseconds(i))});
    }
    // The results are taken to be in the order of the input, so stored[i] belongs to sound i.
    const std::vector<Stored> stored = library->StoreAll(sounds).value();
    std::vector<SoundId> many, few, pads;
    // Of 6500 sounds, 3250 become "many", 13 become "few" (3, 503, up to 6003) and 2167 get the
    // category.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (i % 2 == 0) many.push_back(stored[i].id);
        if (i % 500 == 3) few.push_back(stored[i].id);
        if (i % 3 == 0) pads.push_back(stored[i].id);
    }
    ASSERT_TRUE(library->Tag(many, {"many"}, {}));
    ASSERT_TRUE(library->Tag(few, {"few"}, {}));
    ASSERT_TRUE(library->SetCategory(pads, "Pad"));

    // Reads the answer in pages of 300, handing the last row of each page back to get the next. A
    // full page may have more after it, so the loop ends at the first short one: 3250 ids take ten
    // full pages and one of 250.
    const auto all = [&](std::vector<std::string> labels) {
        ListQuery query;
        query.labels = std::move(labels);
        std::vector<SoundId> ids;
        std::vector<SoundRow> page;
        do {
            page = library->List(query, ids.empty() ? nullptr : &page.back(), 300).value();
            for (const SoundRow& row : page) ids.push_back(row.id);
        } while (page.size() == 300);
        // Sorted to compare with the lists built above. Sorting does not hide a row that came
        // twice, since the id would still be there twice.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(library->Count(query).value(), static_cast<std::int64_t>(ids.size()));
        return ids;
    };
    EXPECT_EQ(all({"many"}), many);
    EXPECT_EQ(all({"few"}), few);
    EXPECT_EQ(all({"pad"}), pads);
    std::vector<SoundId> both;
    // set_intersection needs both ranges sorted; they are, as ids grow in the order the sounds
    // were stored.
    std::set_intersection(many.begin(), many.end(), pads.begin(), pads.end(), std::back_inserter(both));
    EXPECT_EQ(all({"Pad", "MANY"}), both);
    std::vector<SoundId> fewPads;
    std::set_intersection(few.begin(), few.end(), pads.begin(), pads.end(), std::back_inserter(fewPads));
    // A rare tag with a common category: of the 13 sounds, numbers 3, 1503, 3003, 4503 and 6003
    // divide by 3, so five remain.
    EXPECT_EQ(all({"few", "pad"}), fewPads);
}

// A library of version 6, as the Pelorin before tags left it: opening it
// adds the tables and reads the features of the sounds it holds.
TEST(LabelsMigration, FromVersionSix) {
    TempDir folder;
    const std::string path = folder / "library.sqlite";
    std::vector<Bytes> sounds;
    for (int i = 0; i < 30; ++i) sounds.push_back(RandomSound(77 + i));
    {
        auto library = OpenOrDie(path);
        // Stored in order into a new library, so sound i gets id i + 1. The expected ids below are
        // built on that.
        for (const Bytes& s : sounds) ASSERT_TRUE(library->Store(s, Origin::Received()));
    }
    // Turns the closed file back into version 6 by dropping the label tables and the feature
    // triggers, then setting the version number back.
    RawSql(path,
           "DROP TRIGGER feature_insert; DROP TRIGGER feature_delete; DROP TABLE list_entry; DROP TABLE sound_list;"
           " DROP TABLE feature_rules; DROP TABLE feature; DROP TABLE category; DROP TABLE tag;"
           " PRAGMA user_version = 6;");
    // Makes sure the tables are really gone, so that finding them later proves that opening made
    // them.
    ASSERT_EQ(RawNumber(path, "SELECT count(*) FROM sqlite_schema WHERE name IN ('tag', 'feature')"), 0);

    auto library = OpenOrDie(path);
    EXPECT_EQ(RawNumber(path, "PRAGMA user_version"), 7);
    ListQuery mono;
    mono.labels = {"mono"};
    mono.descending = false;
    std::vector<SoundId> expected;
    for (std::size_t i = 0; i < sounds.size(); ++i)
        if (FeaturesOf(sounds[i]).Has(nl3::Feature::Mono)) expected.push_back(static_cast<SoundId>(i + 1));
    // Without a mono sound among the thirty, an empty answer would pass without showing anything.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Ids(library->List(mono, nullptr, 100).value()), expected);
    // The tables made on opening must take new labels too, not just hold the features read from
    // old sounds.
    ASSERT_TRUE(library->Tag({1}, {"old"}, {}));
    EXPECT_EQ(library->Labels(1)->tags, std::vector<std::string>{"old"});
}

// Features kept by other rules (an older Pelorin's thresholds) are read
// again when the library is opened.
TEST(LabelsMigration, FeaturesFollowTheRules) {
    TempDir folder;
    const std::string path = folder / "library.sqlite";
    const Bytes sound = RandomSound(3);
    {
        auto library = OpenOrDie(path);
        ASSERT_TRUE(library->Store(sound, Origin::Received()));
    }
    // One row for each feature of the only sound, which is why it can be compared with the number
    // of names.
    const std::int64_t kept = RawNumber(path, "SELECT count(*) FROM feature");
    ASSERT_EQ(kept, static_cast<std::int64_t>(nl3::FeatureNames(FeaturesOf(sound)).size()));
    // Puts a wrong row in place of the real ones and sets the rules' version to 0, so that opening
    // finds features kept by other rules than its own.
    RawSql(path, "DELETE FROM feature; INSERT INTO feature VALUES (1, 'stale'); UPDATE feature_rules SET version = 0;");
    auto library = OpenOrDie(path);
    EXPECT_EQ(RawNumber(path, "SELECT count(*) FROM feature WHERE name = 'stale'"), 0);
    // The same number as before: the real features were read again, not merely the wrong one
    // cleared away.
    EXPECT_EQ(RawNumber(path, "SELECT count(*) FROM feature"), kept);
}

}  // namespace
