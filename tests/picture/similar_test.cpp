// Nearest sounds and sounds with the same values, read from a real SQLite
// library, against a brute-force answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "LibraryTestSupport.h"
#include "NL3Patch.h"
#include "Randomize.h"
#include "Sound.h"
#include "SoundLibrary.h"
#include "SoundSet.h"

namespace {

// Fills a real library file with known relations between sounds, then reads it back into the set
// under test and into a plain map. The tests compare the set's answers with ones worked out by
// simpler means. They name ids outright, so the order in which SetUp stores the sounds is part of
// what they check.
class SimilarInLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = SoundLibrary::Open(m_folder / "library.sqlite");
        ASSERT_TRUE(opened) << opened.error().message;
        m_library = std::move(*opened);
        // Random sounds, some of them again under other names, and some
        // varied only a little from one, so that there are near neighbours.
        Generator generator = Generator::Started(1700000000);
        // The seed is fixed, so every run draws the same sounds and the ids named in the tests
        // hold.
        const DrawSettings settings{{}, {}, "24/05/17"};
        Sound sound;
        std::vector<NewSound> sounds;
        for (int i = 0; i < 80; ++i) {
            // Every tenth sound is varied from the one just before it: i = 9 becomes id 10, a near
            // neighbour of id 9.
            if (i % 10 == 9) {
                const std::optional<Sound> varied = Vary(sound, 3, settings, generator);
                ASSERT_TRUE(varied);
                sound = *varied;
            } else {
                sound = Randomize(sound, settings, generator);
            }
            sounds.push_back({MessageBytes(sound), Origin::Received()});
        }
        // Indices 3, 3, 17 and 42 are ids 4, 4, 18 and 43; their copies become ids 81 to 84. The
        // new name comes from the list's size, so the two copies of id 4 differ: size 80 gives
        // "Cd", 81 gives "Dd".
        for (const int again : {3, 3, 17, 42}) {
            Bytes renamed = sounds[static_cast<std::size_t>(again)].message;
            renamed[NL3Patch::kNameOffset] = static_cast<unsigned char>('A' + sounds.size() % 26);
            renamed[NL3Patch::kNameOffset + 1] = static_cast<unsigned char>('a' + sounds.size() / 26);
            sounds.push_back({renamed, Origin::ImportedFrom("copy.syx")});
        }
        const auto stored = m_library->StoreAll(sounds);
        ASSERT_TRUE(stored) << stored.error().message;
        ASSERT_TRUE(m_library->SetStarred(5, true));
        // After the gap an index is no longer id - 1, so a mix-up of the two shows.
        ASSERT_TRUE(m_library->Remove({7}));  // a gap in the ids

        const auto read = m_library->EachSoundValues([&](const SoundValues& s) {
            m_set.Add(s.id, s.values, s.origin, s.starred);
            m_values[s.id] = s.values;
        });
        ASSERT_TRUE(read) << read.error().message;
        // 80 drawn and 4 copies, less the one removed.
        ASSERT_EQ(*read, 83U);
    }

    // Declared before the library so that it is destroyed after it: the folder outlives the open
    // file.
    TempDir m_folder;
    std::unique_ptr<SoundLibrary> m_library;
    picture::SoundSet m_set;
    std::map<SoundId, nl3::Values> m_values;
};

TEST_F(SimilarInLibrary, ValuesComeWithIdOriginAndStar) {
    ASSERT_EQ(m_set.Size(), 83U);
    EXPECT_EQ(m_set.IndexOf(7), std::nullopt);
    for (const auto& [id, values] : m_values) {
        const LibraryResult<LibrarySound> sound = m_library->Get(id);
        ASSERT_TRUE(sound);
        EXPECT_EQ(values, Sound::FromMessage(sound->message.data(), sound->message.size())->Values());
        const std::size_t index = *m_set.IndexOf(id);
        EXPECT_EQ(m_set.Id(index), id);
        EXPECT_EQ(m_set.Starred(index), id == 5);
        EXPECT_EQ(m_set.Origin(index), id > 80 ? OriginKind::Imported : OriginKind::Received);
    }
}

TEST_F(SimilarInLibrary, NearestAgreesWithSortingEveryDistance) {
    // Ids 4, 43 and 84 have exact copies, which puts ties and zero distances to the test; 10 is a
    // variation.
    for (const SoundId from : {SoundId{1}, SoundId{4}, SoundId{10}, SoundId{43}, SoundId{84}}) {
        SCOPED_TRACE(from);
        const std::size_t index = *m_set.IndexOf(from);
        // Brute force: every other sound, by distance then id.
        std::vector<std::pair<std::uint32_t, SoundId>> all;
        for (std::size_t i = 0; i < m_set.Size(); ++i)
            if (i != index)
                all.emplace_back(picture::SquaredDistance(m_set.Code(index), m_set.Code(i), m_set.Width()), m_set.Id(i));
        std::sort(all.begin(), all.end());
        // 200 is more than the 82 other sounds, so all of them must come back, and no more.
        for (const std::size_t k : {std::size_t{1}, std::size_t{5}, std::size_t{20}, std::size_t{200}}) {
            const std::vector<picture::Neighbour> near = picture::Nearest(m_set, index, k);
            ASSERT_EQ(near.size(), std::min(k, all.size()));
            for (std::size_t j = 0; j < near.size(); ++j) {
                EXPECT_EQ(near[j].id, all[j].second) << "place " << j;
                // The distance is the root of the squared sum over 255: 65025 gives 1.
                EXPECT_DOUBLE_EQ(near[j].distance, std::sqrt(static_cast<double>(all[j].first)) / 255);
            }
        }
    }
    // A copy under another name is at distance 0; a slight variation is near.
    const std::vector<picture::Neighbour> near4 = picture::Nearest(m_set, *m_set.IndexOf(4), 2);
    // Both copies are at distance 0, so the lower id comes first.
    EXPECT_EQ(near4[0], (picture::Neighbour{81, 0}));
    EXPECT_EQ(near4[1].id, 82);
    EXPECT_EQ(picture::Nearest(m_set, *m_set.IndexOf(10), 1)[0].id, 9);
    EXPECT_TRUE(picture::Nearest(m_set, 0, 0).empty());
}

TEST_F(SimilarInLibrary, SameValuesGroupsAgreeWithComparingValues) {
    std::map<nl3::Values, std::vector<SoundId>> byValues;
    for (const auto& [id, values] : m_values) byValues[values].push_back(id);
    std::vector<std::vector<SoundId>> expected;
    for (const auto& [values, ids] : byValues)
        if (ids.size() > 1) expected.push_back(ids);
    // The map runs in order of values; sorting puts the groups in order of their first id. Ids
    // within a group already ascend, as m_values is walked by id.
    std::sort(expected.begin(), expected.end());

    const std::vector<std::vector<SoundId>> groups = picture::SameValues(m_set);
    EXPECT_EQ(groups, expected);
    // Spelled out as well, so that the copies made in SetUp must be found and no other sounds may
    // match.
    EXPECT_EQ(groups, (std::vector<std::vector<SoundId>>{{4, 81, 82}, {18, 83}, {43, 84}}));
    // The sound asked about is left out of its own answer.
    EXPECT_EQ(picture::SameValuesAs(m_set, *m_set.IndexOf(81)), (std::vector<SoundId>{4, 82}));
    EXPECT_TRUE(picture::SameValuesAs(m_set, *m_set.IndexOf(1)).empty());
}

}  // namespace
