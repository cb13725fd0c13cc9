#include <gtest/gtest.h>

#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "GoldenRandomize.h"
#include "LocalDate.h"
#include "PatchBytes.h"
#include "NL3Patch.h"
#include "Random.h"

namespace {

bool IsMorphRow(int i) { return i >= 103 && i <= 206; }

struct Switches {
    bool wheel, aftertouch, velocity, keyboard;
};

// Which rows each switch holds at 0 when it is off.
bool HeldBy(int row, Switches s) {
    return (row >= 103 && row <= 128 && !s.wheel) || (row >= 129 && row <= 154 && !s.aftertouch) ||
           (row >= 155 && row <= 180 && !s.velocity) || (row >= 181 && row <= 206 && !s.keyboard);
}

}  // namespace

// Exact bytes, from a seed, switches and a date, as computed by the separate
// reference implementation; the generator state afterwards pins the number
// of draws consumed.
TEST(Randomize, GoldenSounds) {
    for (const WalkEngine engine : {WalkEngine::Lanes, WalkEngine::Stepwise}) {
        SetWalkEngine(engine);
        for (const golden::RandomizeCase& c : golden::kRandomizeCases) {
            NL3Patch patch(static_cast<std::time_t>(c.seedTime));
            for (int i = 0; i < c.calls; ++i) patch.Randomize(c.wheel, c.aftertouch, c.velocity, c.keyboard, c.date);
            EXPECT_EQ(Build(patch), FromHex(c.message)) << "seed " << c.seedTime << ", call " << c.calls;
            EXPECT_EQ(RandomState(), c.stateAfter) << "seed " << c.seedTime << ", call " << c.calls;
        }
    }
    SetWalkEngine(WalkEngine::Lanes);
}

TEST(Randomize, GoldenDrawSequence) {
    SeedRandom(7);
    std::vector<int> draws;
    for (int i = 0; i < 5; ++i) draws.push_back(DrawCentred(-128, 127, 0));
    for (int i = 0; i < 3; ++i) draws.push_back(DrawCentred(0, 127, 64));
    for (int i = 0; i < 3; ++i) draws.push_back(DrawCentred(0, 127, 127));
    for (int i = 0; i < 5; ++i) draws.push_back(DrawUniform(0, 1, 0));
    for (int i = 0; i < 5; ++i) draws.push_back(DrawCentred(0, 1, 0));
    draws.push_back(DrawSpread(0));
    draws.push_back(DrawSpread(1000));
    EXPECT_EQ(draws, std::vector<int>(std::begin(golden::kSeed7Draws), std::end(golden::kSeed7Draws)));
    EXPECT_EQ(RandomState(), golden::kSeed7StateAfter);
}

TEST(Panic, GoldenPanicOfARandomSound) {
    const Bytes random = FromHex(golden::kRandomizeCases[0].message);
    NL3Patch patch(0);
    ASSERT_TRUE(patch.Decode(random.data(), random.size(), true));
    patch.ApplyPanic();
    EXPECT_EQ(Build(patch), FromHex(golden::kPanicOfFirstCase));
}

TEST(Randomize, SwitchesHoldTheirMorphGroupsAtZero) {
    const std::vector<Switches> cases = {
        {false, false, false, false}, {true, true, true, true}, {true, false, false, false},
        {false, true, false, true},   {false, false, true, false},
    };
    for (const Switches s : cases) {
        NL3Patch patch(1000);
        // Morph amounts from a received sound must not survive a switch that is off.
        for (int i = 103; i <= 206; ++i) *patch.GetParam(i)->value = -77;
        patch.Randomize(s.wheel, s.aftertouch, s.velocity, s.keyboard, "24/05/17");
        int drawnNonZero = 0;
        for (int i = 103; i <= 206; ++i) {
            const int v = *patch.GetParam(i)->value;
            if (HeldBy(i, s))
                EXPECT_EQ(v, 0) << "row " << i;
            else
                drawnNonZero += v != 0 ? 1 : 0;
        }
        int drawnRows = 0;
        for (int i = 103; i <= 206; ++i) drawnRows += HeldBy(i, s) ? 0 : 1;
        // Drawn morph rows cluster at 0 but not all of them land there.
        if (drawnRows > 0) {
            EXPECT_GT(drawnNonZero, drawnRows / 2);
        }
    }
}

TEST(Randomize, EveryValueLiesInItsRange) {
    NL3Patch patch(7);
    for (int round = 0; round < 20; ++round) {
        patch.Randomize(true, true, true, true, "24/05/17");
        for (int i = 0; i < patch.GetParamCount(); ++i) {
            const PatchParam* p = patch.GetParam(i);
            EXPECT_TRUE(*p->value >= p->minValue && *p->value <= p->maxValue) << "row " << i << " " << *p->value;
        }
        EXPECT_EQ(*patch.GetParam(0)->value, 120);  // "OS Version number"
        EXPECT_EQ(*patch.GetParam(48)->value, 48);  // "Transpose"
    }
}

TEST(Randomize, SameStateSameSwitchesSameSound) {
    NL3Patch a(1234567);
    a.Randomize(true, false, true, false, "24/05/17");
    NL3Patch b(1234567);
    b.Randomize(true, false, true, false, "24/05/17");
    EXPECT_EQ(Values(a), Values(b));
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(Build(a), Build(b));
}

TEST(Randomize, NameIsDateDashNumber) {
    NL3Patch patch(31337);
    for (int round = 0; round < 200; ++round) {
        patch.Randomize(false, false, false, false, "24/05/17");
        const std::string name = patch.GetName();
        ASSERT_EQ(name.size(), 16u);
        ASSERT_EQ(name.substr(0, 9), "24/05/17-");
        ASSERT_EQ(name.substr(12), " RND");
        const int number = std::stoi(name.substr(9, 3));
        ASSERT_TRUE(number >= 1 && number <= 999) << name;
        ASSERT_EQ(name.substr(9, 3).find_first_not_of("0123456789 "), std::string::npos) << name;
        ASSERT_NE(name[9], '0') << "no leading zeros: " << name;
    }
}

TEST(Randomize, WithoutDateUsesTheLocalDate) {
    NL3Patch patch(5);
    const std::time_t before = std::time(nullptr);
    patch.Randomize(true, true, true, true);
    const std::time_t after = std::time(nullptr);
    const std::string date = patch.GetName().substr(0, 8);
    EXPECT_TRUE(date == LocalDateText(before) || date == LocalDateText(after)) << patch.GetName();
}

TEST(Randomize, FastAndPlainWalksGiveTheSameSounds) {
    for (const std::time_t seed : {0, 1, 99, 1700000000}) {
        SetWalkEngine(WalkEngine::Stepwise);
        NL3Patch plain(seed);
        plain.Randomize(true, true, true, true, "26/12/15");
        const std::uint32_t plainState = RandomState();
        SetWalkEngine(WalkEngine::Lanes);
        NL3Patch fast(seed);
        fast.Randomize(true, true, true, true, "26/12/15");
        EXPECT_EQ(Build(plain), Build(fast)) << "seed " << seed;
        EXPECT_EQ(plainState, RandomState()) << "seed " << seed;
    }
}

TEST(Panic, QuietensTheInitialSound) {
    NL3Patch patch(0);
    const std::vector<int> before = Values(patch);
    patch.ApplyPanic();
    EXPECT_EQ(patch.GetName(), "!Panic!      RND");
    const std::vector<std::pair<int, int>> changed = {
        {14, 0},   // "Amp Release" 100 -> 0
        {15, 10},  // "Output Level" 88 -> 10
        {19, 0},   // "Filter Release" 98 -> 0
        {90, 0},   // "Mono" 1 -> 0
        {101, 0},  // "Legato"
        {91, 0},   // "Arpeggio Run"
    };
    std::vector<int> expected = before;
    for (const auto& [row, value] : changed) expected[static_cast<std::size_t>(row)] = value;
    for (int i = 103; i <= 206; ++i) expected[static_cast<std::size_t>(i)] = 0;
    EXPECT_EQ(Values(patch), expected);
    EXPECT_EQ(before[104], -18);  // "Wheel Morph LFO1_Amount" was not 0 before
    EXPECT_EQ(*patch.GetParam(13)->value, 127);  // "Amp Sustain" untouched
}

TEST(Panic, AppliesToAnySoundAndTwiceIsOnce) {
    NL3Patch patch(77);
    patch.Randomize(true, true, true, true, "24/05/17");
    const std::vector<int> random = Values(patch);
    const std::uint32_t state = RandomState();
    patch.ApplyPanic();
    EXPECT_EQ(RandomState(), state) << "panic draws nothing";
    const Bytes once = Build(patch);
    patch.ApplyPanic();
    EXPECT_EQ(Build(patch), once);
    const std::vector<int> panicked = Values(patch);
    for (int i = 0; i < patch.GetParamCount(); ++i) {
        const bool touched = i == 14 || i == 15 || i == 19 || i == 90 || i == 101 || i == 91 || IsMorphRow(i);
        if (!touched) {
            EXPECT_EQ(panicked[static_cast<std::size_t>(i)], random[static_cast<std::size_t>(i)]) << "row " << i;
        }
    }
}
