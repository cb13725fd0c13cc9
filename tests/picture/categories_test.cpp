// Categories suggested from names and from the nearest categorized sounds.

#include "Categories.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sound.h"

namespace {

using picture::CategorySuggestion;

TEST(Categories, NameRulesGoByWholeWords) {
    const std::vector<std::pair<std::string_view, std::optional<std::string_view>>> cases{
        {"BS Deep", "Bass"},        {"FatBass", "Bass"},
        {"SubBass", "Bass"},        {"bassoon", std::nullopt},
        {"Ld Sync", "Lead"},        {"Padding", std::nullopt},
        {"Pad Arp", "Pad"},         {"Arp-Pad", "Arp"},
        {"E-Piano 2", "Keys"},      {"STR 1", "Strings"},
        {"big_brass", "Brass"},     {"Kick808", std::nullopt},
        {"Kick 808", "Percussion"}, {"24/05/17-123 RND", std::nullopt},
        {"", std::nullopt},         {"sfx:zap", "FX"},
        {"Plk.Harp", "Pluck"},      {"LEADS", std::nullopt},
    };
    for (const auto& [name, category] : cases) EXPECT_EQ(picture::CategoryFromName(name), category) << name;

    EXPECT_EQ(picture::CategoryNamed(" pad "), "Pad");
    EXPECT_EQ(picture::CategoryNamed("fx"), "FX");
    EXPECT_EQ(picture::CategoryNamed("PERCUSSION"), "Percussion");
    EXPECT_EQ(picture::CategoryNamed("Pads"), std::nullopt);
    EXPECT_EQ(picture::CategoryNamed(""), std::nullopt);
}

// Two clusters of sounds far apart: rows 1 to 35 at their lowest or at
// their highest, each member a step apart in one more row.
nl3::Values Member(bool high, int step) {
    nl3::Values v = Sound().Values();
    for (int row = 1; row <= 35; ++row) {
        const nl3::RowDef& def = nl3::kRows[static_cast<std::size_t>(row)];
        v[static_cast<std::size_t>(row)] = high ? def.maxValue : def.minValue;
    }
    v[41] = step;  // "Glide rate"
    return v;
}

TEST(Categories, NeighboursVoteAndNamesComeFirst) {
    picture::CategoryGuide guide;
    for (int i = 0; i < 4; ++i) guide.Add(1 + i, Member(false, i * 10), "pad");
    for (int i = 0; i < 4; ++i) guide.Add(11 + i, Member(true, i * 10), "Bass");
    guide.Add(99, Member(true, 0), "no such category");
    EXPECT_EQ(guide.Size(), 8u);

    const auto suggest = [&](picture::SoundKey id, std::string_view name, OriginKind origin, const nl3::Values& v) {
        return guide.Suggest(id, name, origin, v);
    };
    const auto low = suggest(50, "24/05/17-1 RND", OriginKind::Randomized, Member(false, 5));
    ASSERT_TRUE(low);
    EXPECT_EQ(low->category, "Pad");
    EXPECT_EQ(low->source, CategorySuggestion::Source::Neighbours);
    // A randomized sound's name says nothing, even when it reads "Bass"; an
    // imported one's does.
    EXPECT_EQ(suggest(50, "Bass", OriginKind::Randomized, Member(false, 5))->category, "Pad");
    const auto named = suggest(50, "Bass 1", OriginKind::Imported, Member(false, 5));
    EXPECT_EQ(named->category, "Bass");
    EXPECT_EQ(named->source, CategorySuggestion::Source::Name);
    EXPECT_EQ(suggest(50, "Nothing", OriginKind::Received, Member(true, 5))->category, "Bass");

    // Two votes each with four voters: the nearest voter's category wins.
    picture::CategoryGuide tie;
    tie.Add(1, Member(false, 0), "Pad");
    tie.Add(2, Member(false, 127), "Lead");
    tie.Add(3, Member(true, 0), "Pad");
    tie.Add(4, Member(true, 127), "Lead");
    EXPECT_EQ(tie.Suggest(9, "", OriginKind::Randomized, Member(false, 120))->category, "Lead");
    EXPECT_EQ(tie.Suggest(9, "", OriginKind::Randomized, Member(false, 3))->category, "Pad");

    // A sound is never its own neighbour.
    picture::CategoryGuide one;
    one.Add(7, Member(false, 0), "Pad");
    EXPECT_EQ(one.Suggest(7, "", OriginKind::Randomized, Member(false, 0)), std::nullopt);
    EXPECT_EQ(picture::CategoryGuide().Suggest(1, "Lead", OriginKind::Edited, Member(false, 0)), std::nullopt);
}

TEST(Categories, EvaluationLeavesEachSoundOut) {
    std::vector<picture::CategorizedSound> sounds;
    for (int i = 0; i < 6; ++i) sounds.push_back({1 + i, "x", OriginKind::Randomized, Member(false, i * 7), "Pad"});
    for (int i = 0; i < 6; ++i) sounds.push_back({11 + i, "x", OriginKind::Randomized, Member(true, i * 7), "Bass"});
    // Among the pads, called a bass: its neighbours say Pad.
    sounds.push_back({30, "x", OriginKind::Randomized, Member(false, 20), "Bass"});
    // Its name says Lead, its values Bass.
    sounds.push_back({31, "Ld Saw", OriginKind::Imported, Member(true, 3), "Lead"});
    sounds.push_back({32, "x", OriginKind::Randomized, Member(true, 3), "nothing we know"});

    const picture::CategoryEvaluation e = picture::EvaluateSuggestions(sounds);
    EXPECT_EQ(e.sounds, 14u);
    EXPECT_EQ(e.suggested, 14u);
    EXPECT_EQ(e.right, 13u);
    EXPECT_EQ(e.byName, 1u);
    EXPECT_EQ(e.byNameRight, 1u);
    EXPECT_DOUBLE_EQ(e.Accuracy(), 13.0 / 14.0);
    EXPECT_EQ(picture::EvaluateSuggestions({}).Accuracy(), 0.0);
}

}  // namespace
