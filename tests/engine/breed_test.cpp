// Breed, Morph and Differences: each rule on a table of cases, and the list
// column of the parameter table they rely on.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Breed.h"
#include "Locks.h"
#include "Morph.h"
#include "ParamTable.h"
#include "Random.h"
#include "Sound.h"

namespace {

// Rows whose field holds 0..127 and more, where a parent can be told by its value.
bool Telling(int row) {
    const nl3::RowDef& def = nl3::kRows[static_cast<std::size_t>(row)];
    return def.bitWidth >= 7 && row != nl3::kParamCount - 1;
}

// Parent k holds 10 * (k + 1) in every telling row, so a child drawn at 0 %
// shows in each of them which parent it took the row from.
std::vector<Sound> MarkedParents(std::size_t count) {
    std::vector<Sound> parents;
    for (std::size_t k = 0; k < count; ++k) {
        Sound s;
        for (int row = 0; row < nl3::kParamCount; ++row)
            if (Telling(row)) s.SetValue(row, 10 * (static_cast<int>(k) + 1));
        s.SetName("PARENT " + std::to_string(k + 1));
        parents.push_back(s.Settled());
    }
    return parents;
}

// Sounds far apart: children of Init Patch drawn all the way (100 %).
std::vector<Sound> RandomParents(std::size_t count, std::uint32_t seed) {
    BreedSettings wild;
    wild.amount = 100;
    wild.dateText = "24/05/17";
    return BreedRun(std::vector<Sound>{Sound()}, wild, seed, count);
}

nl3::Locks LocksOf(const std::string& list) {
    if (list.empty()) return {};
    const nl3::LockList parsed = nl3::ParseLockList(list);
    EXPECT_EQ(parsed.error, "") << list;
    return parsed.locks;
}

Sound::Message Bytes(const Sound& s) { return s.ToMessage(); }

}  // namespace

TEST(Breed, WeightsByRank) {
    struct Case {
        std::size_t parents;
        std::vector<int> weights;
    };
    const std::vector<Case> cases = {{1, {3}}, {2, {3, 2}}, {3, {3, 2, 1}}, {4, {3, 2, 1, 1}}};
    for (const Case& c : cases) {
        std::vector<int> got;
        for (std::size_t rank = 0; rank < c.parents; ++rank) got.push_back(ParentWeight(c.parents, rank));
        EXPECT_EQ(got, c.weights) << c.parents << " parents";
        EXPECT_EQ(ParentWeight(c.parents, c.parents), 0) << "no rank past the parents";
    }
    EXPECT_EQ(ParentWeight(0, 0), 0);
    EXPECT_EQ(ParentWeight(5, 0), 0) << "five parents are not bred from";

    // The draws are split in runs proportional to the weights.
    struct Choice {
        std::size_t parents;
        int r;
        std::size_t rank;
    };
    const std::vector<Choice> choices = {
        {1, 0, 0},     {1, 32767, 0},  {2, 0, 0},     {2, 19660, 0}, {2, 19661, 1}, {2, 32767, 1},
        {3, 16383, 0}, {3, 16384, 1},  {3, 27306, 1}, {3, 27307, 2}, {3, 32767, 2}, {4, 14043, 0},
        {4, 14044, 1}, {4, 23405, 1},  {4, 23406, 2}, {4, 28086, 2}, {4, 28087, 3}, {4, 32767, 3},
    };
    for (const Choice& c : choices)
        EXPECT_EQ(ChooseParent(c.parents, c.r), c.rank) << c.parents << " parents, draw " << c.r;
}

// The rules, case by case: a locked row is the first parent's; at 0 % every
// other row is one parent's value; the name is the date, a number and EVO.
TEST(Breed, RulesOnATableOfCases) {
    struct Case {
        std::size_t parents;
        int amount;
        std::string locks;
    };
    const std::vector<Case> cases = {
        {1, 0, ""},  {1, 0, "amp-env,15"}, {2, 0, ""},   {3, 0, "osc"},  {4, 0, "0-233"},
        {1, 25, ""}, {3, 25, "filter,lfo1"}, {2, 100, "wheel-morph"}, {4, 60, "11-15"},
    };
    const std::vector<Sound> marked = MarkedParents(4);
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.parents) + " parents, " + std::to_string(c.amount) + " %, locks '" +
                                  c.locks + "'";
        BreedSettings settings;
        settings.amount = c.amount;
        settings.locks = LocksOf(c.locks);
        settings.dateText = "24/05/17";
        const std::vector<Sound> parents(marked.begin(), marked.begin() + static_cast<std::ptrdiff_t>(c.parents));
        Generator generator = Generator::Seeded(42);
        const std::optional<Sound> child = Breed(parents, settings, generator);
        ASSERT_TRUE(child) << where;
        const std::string name = child->Name();
        ASSERT_EQ(name.size(), 16u) << where;
        EXPECT_EQ(name.substr(0, 9), "24/05/17-") << where << ": " << name;
        EXPECT_EQ(name.substr(12), " EVO") << where << ": " << name;
        EXPECT_EQ(child->Settled(), *child) << where << ": given as its message reads back";
        for (int row = 0; row + 1 < nl3::kParamCount; ++row) {
            if (settings.locks.test(static_cast<std::size_t>(row))) {
                EXPECT_EQ(child->Value(row), parents[0].Value(row)) << where << ", locked row " << row;
            } else if (c.amount == 0) {
                bool fromAParent = false;
                for (const Sound& p : parents) fromAParent = fromAParent || child->Value(row) == p.Value(row);
                EXPECT_TRUE(fromAParent) << where << ", row " << row << " = " << child->Value(row);
            }
        }
        if (c.parents == 1 && c.amount == 0) {
            EXPECT_TRUE(Differences(parents[0], *child).rows.empty()) << where;
        }
    }

    const std::vector<Sound> one = MarkedParents(1);
    const std::vector<Sound> five = MarkedParents(5);
    BreedSettings bad;
    Generator generator = Generator::Seeded(9);
    EXPECT_FALSE(Breed({}, bad, generator));
    EXPECT_FALSE(Breed(five, bad, generator));
    for (const int amount : {-1, 101}) {
        bad.amount = amount;
        EXPECT_FALSE(Breed(one, bad, generator)) << amount;
    }
    EXPECT_EQ(generator, Generator::Seeded(9)) << "nothing drawn for a child not made";
}

// A lock changes its own row and nothing else: the draws are the same, so
// every other row of every child is what it is without the lock.
TEST(Breed, LocksNeverMoveAnotherRow) {
    const std::vector<Sound> parents = RandomParents(3, 5);
    BreedSettings open;
    open.amount = 40;
    open.dateText = "24/05/17";
    BreedSettings locked = open;
    locked.locks = LocksOf("amp-env,filter,100-140");
    const std::vector<Sound> free = BreedRun(parents, open, 77, 4);
    const std::vector<Sound> held = BreedRun(parents, locked, 77, 4);
    ASSERT_EQ(free.size(), 4u);
    ASSERT_EQ(held.size(), 4u);
    for (std::size_t k = 0; k < free.size(); ++k) {
        EXPECT_EQ(free[k].NameField(), held[k].NameField()) << "child " << k + 1;
        for (int row = 0; row + 1 < nl3::kParamCount; ++row) {
            if (locked.locks.test(static_cast<std::size_t>(row)))
                EXPECT_EQ(held[k].Value(row), parents[0].Value(row)) << "child " << k + 1 << ", locked row " << row;
            else
                EXPECT_EQ(held[k].Value(row), free[k].Value(row)) << "child " << k + 1 << ", row " << row;
        }
    }
}

// The same seed, parents and settings give the same children byte for byte;
// a longer run starts with the same children; another seed gives other
// children.
TEST(Breed, TheSameSeedGivesTheSameChildren) {
    const std::vector<Sound> parents = RandomParents(2, 11);
    BreedSettings settings;
    settings.amount = 25;
    settings.locks = LocksOf("arp");
    settings.morph = MorphSwitches{true, false, true, false};
    settings.dateText = "26/12/15";

    const std::vector<Sound> first = BreedRun(parents, settings, 99, 5);
    const std::vector<Sound> again = BreedRun(parents, settings, 99, 5);
    const std::vector<Sound> longer = BreedRun(parents, settings, 99, 8);
    const std::vector<Sound> other = BreedRun(parents, settings, 100, 5);
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(longer.size(), 8u);
    for (std::size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(Bytes(first[k]), Bytes(again[k])) << "child " << k + 1;
        EXPECT_EQ(Bytes(first[k]), Bytes(longer[k])) << "child " << k + 1;
        EXPECT_NE(Bytes(first[k]), Bytes(other[k])) << "child " << k + 1;
        for (std::size_t j = 0; j < k; ++j) EXPECT_NE(Bytes(first[k]), Bytes(first[j])) << k + 1 << " and " << j + 1;
        // A morph group whose switch is off moves only towards 0.
        for (int row = 129; row <= 154; ++row) {
            const int from = std::max(std::abs(parents[0].Value(row)), std::abs(parents[1].Value(row)));
            EXPECT_LE(std::abs(first[k].Value(row)), from) << "child " << k + 1 << ", row " << row;
        }
    }
}

// Over many rows with a fixed seed, the parents are chosen about as often as
// their weights say.
TEST(Breed, ParentsAreChosenByTheirWeights) {
    for (const std::size_t count : {2u, 3u, 4u}) {
        const std::vector<Sound> parents = MarkedParents(count);
        BreedSettings settings;
        settings.amount = 0;
        settings.dateText = "24/05/17";
        std::vector<int> taken(count, 0);
        int rows = 0;
        for (const Sound& child : BreedRun(parents, settings, 2024, 40)) {
            for (int row = 0; row < nl3::kParamCount; ++row) {
                if (!Telling(row)) continue;
                ++rows;
                const int k = child.Value(row) / 10 - 1;
                ASSERT_TRUE(k >= 0 && k < static_cast<int>(count)) << child.Value(row);
                ++taken[static_cast<std::size_t>(k)];
            }
        }
        int total = 0;
        for (std::size_t k = 0; k < count; ++k) total += ParentWeight(count, k);
        for (std::size_t k = 0; k < count; ++k) {
            const double share = static_cast<double>(taken[k]) / rows;
            const double expected = static_cast<double>(ParentWeight(count, k)) / total;
            EXPECT_NEAR(share, expected, 0.03) << count << " parents, rank " << k + 1 << " over " << rows << " rows";
        }
    }
}

TEST(Morph, RulesOnATableOfCases) {
    struct Case {
        int row;
        int a, b, t;
        int expected;
    };
    const int osc1Waveform = 51, oscMix = 5, wheelLfo1Rate = 103, noiseType = 36, mono = 90, octave = 93;
    const std::vector<Case> cases = {
        {oscMix, 10, 110, 0, 10},           {oscMix, 10, 110, 100, 110},      {oscMix, 10, 110, 37, 47},
        {oscMix, 0, 10, 15, 1},             {oscMix, 10, 0, 15, 9},           {oscMix, 10, 0, 99, 1},
        {wheelLfo1Rate, -128, 127, 37, -34}, {wheelLfo1Rate, 127, -128, 37, 33}, {wheelLfo1Rate, -5, 5, 50, 0},
        {octave, 0, 4, 60, 2},              {osc1Waveform, 1, 4, 0, 1},       {osc1Waveform, 1, 4, 49, 1},
        {osc1Waveform, 1, 4, 50, 4},        {osc1Waveform, 1, 4, 100, 4},     {noiseType, 10, 120, 49, 10},
        {noiseType, 10, 120, 50, 120},      {mono, 0, 1, 49, 0},              {mono, 0, 1, 50, 1},
    };
    for (const Case& c : cases) {
        Sound a, b;
        a.SetValue(c.row, c.a);
        b.SetValue(c.row, c.b);
        const std::optional<Sound> m = Morph(a.Settled(), b.Settled(), c.t);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->Value(c.row), c.expected) << nl3::RowLabel(c.row) << " " << c.a << " to " << c.b << " at " << c.t;
    }
    EXPECT_FALSE(Morph(Sound(), Sound(), -1));
    EXPECT_FALSE(Morph(Sound(), Sound(), 101));
}

// At 0 it is A, at 100 B, row for row; a list row always comes whole from
// one side; the name says where it stands.
TEST(Morph, EndsAreTheSoundsAndListsComeFromOneSide) {
    const std::vector<Sound> ab = RandomParents(2, 3);
    const Sound& a = ab[0];
    const Sound& b = ab[1];
    ASSERT_GT(Differences(a, b).rows.size(), 100u);
    for (const int t : {0, 1, 25, 49, 50, 51, 99, 100}) {
        const Sound m = *Morph(a, b, t);
        std::string name = "MORPH " + std::to_string(t);
        name.resize(16, ' ');
        EXPECT_EQ(m.Name(), name);
        for (int row = 0; row + 1 < nl3::kParamCount; ++row) {
            const int lo = std::min(a.Value(row), b.Value(row));
            const int hi = std::max(a.Value(row), b.Value(row));
            if (nl3::IsListRow(row))
                EXPECT_EQ(m.Value(row), (t < 50 ? a : b).Value(row)) << "row " << row << " at " << t;
            else
                EXPECT_TRUE(lo <= m.Value(row) && m.Value(row) <= hi) << "row " << row << " at " << t;
        }
        if (t == 0) {
            EXPECT_TRUE(Differences(m, a).rows.empty());
        }
        if (t == 100) {
            EXPECT_TRUE(Differences(m, b).rows.empty());
        }
    }
}

TEST(Differences, RowsAndNames) {
    const Sound base = Sound().Settled();
    struct Case {
        std::vector<std::pair<int, int>> changes;  // row, value
        std::string name;                           // empty: the same name
        std::vector<int> rows;
        bool names;
    };
    const std::vector<Case> cases = {
        {{}, "", {}, false},
        {{{5, 99}}, "", {5}, false},
        {{{200, 7}, {5, 99}, {103, -3}}, "", {5, 103, 200}, false},
        {{}, "OTHER", {}, true},
        {{{232, 1}}, "OTHER", {232}, true},
        {{{233, 17}}, "", {}, false},  // the checksum row alone: the messages are the same
    };
    for (const Case& c : cases) {
        Sound other = base;
        for (const auto& [row, value] : c.changes) other.SetValue(row, value);
        if (!c.name.empty()) other.SetName(c.name);
        const SoundDifferences d = Differences(base, other);
        EXPECT_EQ(d.rows, c.rows);
        EXPECT_EQ(d.name, c.names);
        EXPECT_EQ(Differences(other, base), d) << "either way round";
    }
}

// The list column, on rows whose meaning is plain from their label (the
// table checks the whole column at compile time).
TEST(ParamTable, ListRowsAreTheChoices) {
    const std::vector<std::pair<int, bool>> rows = {
        {51, true},   // OSC1 Waveform
        {52, true},   // OSC1 Sync
        {36, true},   // OSC2 Noise type: LP, BP, HP by range
        {57, true},   // Modulation type
        {59, true},   // LFO1 Destination
        {88, true},   // Glide Mode
        {0, true},    // OS version: no sound
        {233, true},  // checksum
        {5, false},   // OSC Mix
        {14, false},  // Amp Release
        {93, false},  // Octave Shift
        {96, false},  // Arpeggio Range
        {103, false}, // Wheel Morph LFO1_Rate
        {210, false}, // Chord pos3
        {-1, false},  {234, false},
    };
    for (const auto& [row, list] : rows) EXPECT_EQ(nl3::IsListRow(row), list) << "row " << row;
}
