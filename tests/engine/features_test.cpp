// Features read from a sound's values: the switches against their rows, the
// shapes at and beside each threshold.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Randomize.h"
#include "Sound.h"
#include "SoundFeatures.h"

namespace {

using nl3::Feature;

// Found here at run time, apart from the compile-time search of the code
// under test; a label that is not on exactly one row fails the test.
int RowOf(std::string_view label) {
    // The loop goes on after a match, so a label on two rows is noticed; the last of them would
    // then be returned. With no match -1 stays, which the check after the loop reports together
    // with the label.
    int found = -1;
    for (std::size_t i = 0; i < nl3::kRows.size(); ++i) {
        if (label != nl3::kRows[i].name) continue;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // do not compile in a function that returns an int.
        EXPECT_EQ(found, -1) << label << " is on two rows";
        found = static_cast<int>(i);
    }
    EXPECT_GE(found, 0) << label;
    return found;
}

// A sound with none of the shape features: a middling amp envelope, no
// filter movement, no LFO, no resonance, every switch off.
nl3::Values Plain() {
    // Rows not named below keep the values of a default Sound. The LFO destinations are among
    // them, and the threshold cases count on that.
    nl3::Values v = Sound().Values();
    // The numbers have to stay on the quiet side of the thresholds: sustain 30 below
    // kSustainedFrom, release 20 below kLongReleaseFrom. Attack 0 is what a percussive sound may
    // have too, so it is decay and sustain that keep this one from being percussive.
    for (const auto& [label, value] : std::vector<std::pair<const char*, int>>{{"Amp Attack", 0},
                                                                               {"Amp Decay", 100},
                                                                               {"Amp Sustain", 30},
                                                                               {"Amp Release", 20},
                                                                               {"Filter Env Amount", 0},
                                                                               {"Filter Resonance", 0},
                                                                               {"LFO1 Amount", 0},
                                                                               {"LFO2 Amount", 0},
                                                                               {"Mono", 0},
                                                                               {"Legato", 0},
                                                                               {"Glide Mode", 0},
                                                                               {"Unison", 0},
                                                                               {"Arpeggio Run", 0},
                                                                               {"Chord Mem", 0}})
        v[static_cast<std::size_t>(RowOf(label))] = value;
    return v;
}

// The threshold cases start from this sound and change a row or a few. If it already had a
// feature, a case that expects that feature would pass without its own rows doing anything.
TEST(Features, APlainSoundHasNone) {
    EXPECT_EQ(nl3::ReadFeatures(Plain()), nl3::FeatureSet{});
}

// One variation on Plain(): `rows` are laid over it by label, and `holds` is the answer expected
// for `feature` alone. Other features may appear as well and are not looked at.
struct ThresholdCase {
    const char* what;
    std::vector<std::pair<const char*, int>> rows;
    Feature feature;
    bool holds;
};

TEST(Features, ShapesAtAndBesideEachThreshold) {
    // A "From" constant is the first value that has the feature, an "UpTo" constant the last:
    // kSoftAttackFrom - 1 is not soft and kSoftAttackFrom is; kNoSustainUpTo can still be
    // percussive and one more cannot. Written against the constants, the cases move along when a
    // threshold is retuned. The LFO destinations are plain numbers instead: the rows expect 0 to 2
    // to count as pitch, 3 to 5 as the filter, and 6 not as the filter even at amount 127.
    const std::vector<ThresholdCase> cases{
        {"attack just short", {{"Amp Attack", nl3::kSoftAttackFrom - 1}}, Feature::SoftAttack, false},
        {"attack at the edge", {{"Amp Attack", nl3::kSoftAttackFrom}}, Feature::SoftAttack, true},
        {"release just short", {{"Amp Release", nl3::kLongReleaseFrom - 1}}, Feature::LongRelease, false},
        {"release at the edge", {{"Amp Release", nl3::kLongReleaseFrom}}, Feature::LongRelease, true},
        {"sustain just under half", {{"Amp Sustain", nl3::kSustainedFrom - 1}}, Feature::Sustained, false},
        {"sustain at half", {{"Amp Sustain", nl3::kSustainedFrom}}, Feature::Sustained, true},
        {"strike at both edges",
         {{"Amp Sustain", nl3::kNoSustainUpTo}, {"Amp Decay", nl3::kShortDecayUpTo}},
         Feature::Percussive,
         true},
        {"strike that sustains a little",
         {{"Amp Sustain", nl3::kNoSustainUpTo + 1}, {"Amp Decay", 10}},
         Feature::Percussive,
         false},
        {"strike with a long decay",
         {{"Amp Sustain", 0}, {"Amp Decay", nl3::kShortDecayUpTo + 1}},
         Feature::Percussive,
         false},
        {"strike with the longest attack that is not soft",
         {{"Amp Sustain", 0}, {"Amp Decay", 0}, {"Amp Attack", nl3::kSoftAttackFrom - 1}},
         Feature::Percussive,
         true},
        {"strike with a soft attack",
         {{"Amp Sustain", 0}, {"Amp Decay", 0}, {"Amp Attack", nl3::kSoftAttackFrom}},
         Feature::Percussive,
         false},
        {"filter envelope just short",
         {{"Filter Env Amount", nl3::kMovingFilterFrom - 1}},
         Feature::MovingFilter,
         false},
        {"filter envelope at the edge", {{"Filter Env Amount", nl3::kMovingFilterFrom}}, Feature::MovingFilter, true},
        {"LFO 1 on the filter",
         {{"LFO1 Destination", 3}, {"LFO1 Amount", nl3::kMovingFilterFrom}},
         Feature::MovingFilter,
         true},
        {"LFO 2 on the last filter destination",
         {{"LFO2 Destination", 5}, {"LFO2 Amount", nl3::kMovingFilterFrom}},
         Feature::MovingFilter,
         true},
        {"LFO 1 on the filter, weak",
         {{"LFO1 Destination", 4}, {"LFO1 Amount", nl3::kMovingFilterFrom - 1}},
         Feature::MovingFilter,
         false},
        {"LFO 1 on a shape", {{"LFO1 Destination", 6}, {"LFO1 Amount", 127}}, Feature::MovingFilter, false},
        {"LFO 1 on pitch at the edge",
         {{"LFO1 Destination", 0}, {"LFO1 Amount", nl3::kPitchLfoFrom}},
         Feature::PitchLfo,
         true},
        {"LFO 2 on the last oscillator",
         {{"LFO2 Destination", 2}, {"LFO2 Amount", nl3::kPitchLfoFrom}},
         Feature::PitchLfo,
         true},
        {"LFO 1 on pitch, weak",
         {{"LFO1 Destination", 1}, {"LFO1 Amount", nl3::kPitchLfoFrom - 1}},
         Feature::PitchLfo,
         false},
        {"LFO 2 on the filter is not pitch", {{"LFO2 Destination", 3}, {"LFO2 Amount", 127}}, Feature::PitchLfo, false},
        {"resonance just short", {{"Filter Resonance", nl3::kResonantFrom - 1}}, Feature::Resonant, false},
        {"resonance at the edge", {{"Filter Resonance", nl3::kResonantFrom}}, Feature::Resonant, true},
    };
    for (const ThresholdCase& c : cases) {
        // A fresh copy for each case, so that rows set by one case do not leak into the next.
        nl3::Values v = Plain();
        // The LFO destinations of the plain sound are the oscillators: a case
        // about a filter LFO sets its own, and the amount alone moves nothing.
        for (const auto& [label, value] : c.rows) v[static_cast<std::size_t>(RowOf(label))] = value;
        // A failed case does not stop the loop, so one run shows each threshold that is off.
        EXPECT_EQ(nl3::ReadFeatures(v).Has(c.feature), c.holds) << c.what;
    }
}

// The six switches are exactly their rows, whatever else the sound holds:
// over random sounds as Randomize draws them and over every value each
// row's bits can carry (a two-bit "Unison" of 2 is not on).
TEST(Features, SwitchesAreTheirRows) {
    // The row indexes are looked up once here, by label, and used below to read the raw value that
    // each feature is compared with.
    const std::vector<std::pair<Feature, int>> switches{
        {Feature::Mono, RowOf("Mono")},        {Feature::Legato, RowOf("Legato")},
        {Feature::Glide, RowOf("Glide Mode")}, {Feature::Unison, RowOf("Unison")},
        {Feature::Arp, RowOf("Arpeggio Run")}, {Feature::Chord, RowOf("Chord Mem")}};
    // Glide Mode counts as on at any value but 0, so a 2 there is on; the other five are on at
    // exactly 1. This is written out apart from ReadFeatures, so a change of the rule has to be
    // made in both places.
    const auto expected = [](Feature f, std::int32_t value) { return f == Feature::Glide ? value != 0 : value == 1; };

    std::vector<nl3::Values> sounds;
    // A constant start, not one taken from a clock, so that a failure can be met again by running
    // the test again.
    Generator generator = Generator::Started(20240517);
    Sound drawn;
    for (int i = 0; i < 500; ++i) {
        // Each draw takes the sound before it as its input, so the 500 sounds form a chain, and
        // the order of the calls is part of what makes them repeatable.
        drawn = Randomize(drawn, {{}, {}, "24/05/17"}, generator);
        sounds.push_back(drawn.Values());
    }
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        nl3::Values v{};
        for (std::size_t r = 0; r < v.size(); ++r) {
            const nl3::RowDef& row = nl3::kRows[r];
            // For a row without negative values the range is what its bits can hold, not its
            // declared maximum: a width of 2 gives (1 << 2) - 1 = 3, even if the row allows less.
            // A row with negative values keeps its declared range, since the largest bit pattern
            // is no upper bound for it.
            const int high = row.minValue < 0 ? row.maxValue : (1 << row.bitWidth) - 1;
            v[r] = std::uniform_int_distribution<int>(row.minValue, high)(random);
        }
        sounds.push_back(v);
    }
    // Counts, by the same index as `switches`, in how many sounds the feature was reported on.
    std::vector<int> seenOn(switches.size(), 0);
    for (const nl3::Values& v : sounds) {
        const nl3::FeatureSet set = nl3::ReadFeatures(v);
        for (std::size_t s = 0; s < switches.size(); ++s) {
            const auto [feature, row] = switches[s];
            const std::int32_t value = v[static_cast<std::size_t>(row)];
            // ASSERT ends the test at the first mismatch. With 2500 sounds and six switches, one
            // wrong rule could otherwise print thousands of failures.
            ASSERT_EQ(set.Has(feature), expected(feature, value))
                << nl3::FeatureName(feature) << " with " << nl3::kRows[static_cast<std::size_t>(row)].name << " = "
                << value;
            seenOn[s] += set.Has(feature) ? 1 : 0;
        }
    }
    // Both answers were met for every switch, so the comparison was not
    // between two constants.
    for (std::size_t s = 0; s < switches.size(); ++s) {
        // A feature that is on in none of the 2500 sounds fails here, and one that is on in all of
        // them fails on the next line.
        EXPECT_GT(seenOn[s], 0) << nl3::FeatureName(switches[s].first);
        EXPECT_LT(seenOn[s], static_cast<int>(sounds.size())) << nl3::FeatureName(switches[s].first);
    }
}

TEST(Features, NamesGoBothWays) {
    // The features are added in another order than the one expected back: resonant goes in first
    // and comes out last. The list of names therefore does not follow the order of the Add calls.
    nl3::FeatureSet set;
    set.Add(Feature::Resonant);
    set.Add(Feature::Mono);
    set.Add(Feature::SoftAttack);
    EXPECT_EQ(nl3::FeatureNames(set), (std::vector<std::string>{"mono", "soft-attack", "resonant"}));
    // Each name in the table must lead back to its own feature, which also fails if two entries
    // share a name.
    for (const nl3::FeatureDef& def : nl3::kFeatures) EXPECT_EQ(nl3::FeatureByName(def.name), def.feature);
    // Case does not matter in a lookup, but the name has to be whole: "soft" is only the start of
    // "soft-attack" and finds nothing, and neither does an empty string.
    EXPECT_EQ(nl3::FeatureByName("Soft-Attack"), Feature::SoftAttack);
    EXPECT_EQ(nl3::FeatureByName("soft"), std::nullopt);
    EXPECT_EQ(nl3::FeatureByName(""), std::nullopt);
}

}  // namespace
