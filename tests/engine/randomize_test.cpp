/*
 * Checks the drawing of random sounds and the panic change, partly against stored bytes and
 * generator states, partly against rules on ranges, names and switches. Randomize moves the
 * generator it is given, so a test that expects an exact result starts from a known seed and keeps
 * its draws in order. Several tests feed each drawn sound into the next call, so one run also
 * covers starting sounds other than the initial one. Morph rows are addressed by number, 103 to
 * 206, in four blocks of 26.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "GoldenRandomize.h"
#include "LocalDate.h"
#include "PatchBytes.h"
#include "Random.h"
#include "ParamTable.h"
#include "Randomize.h"

namespace {

bool IsMorphRow(int i) { return i >= 103 && i <= 206; }

// Which rows each switch holds at 0 when it is off.
bool HeldBy(int row, MorphSwitches s) {
    // With only aftertouch off, row 130 is held and row 128 is not. A row outside 103 to 206 meets
    // none of the four ranges, so it is never held.
    return (row >= 103 && row <= 128 && !s.wheel) || (row >= 129 && row <= 154 && !s.aftertouch) ||
           (row >= 155 && row <= 180 && !s.velocity) || (row >= 181 && row <= 206 && !s.keyboard);
}

// The fixed date keeps the drawn name, and so the sound's bytes, the same on whatever day the
// tests run. The middle member stays at its empty default.
DrawSettings Dated(MorphSwitches morph, const char* date = "24/05/17") { return {morph, {}, date}; }

const MorphSwitches kAll{};

}  // namespace

// Exact bytes, from a seed, switches and a date, as computed by the separate
// reference implementation; the generator state afterwards pins the number
// of draws consumed.
TEST(Randomize, GoldenSounds) {
    // Both engines are held to the stored values, which catches an error they share; comparing
    // them only with each other would not.
    for (const WalkEngine engine : {WalkEngine::Lanes, WalkEngine::Stepwise}) {
        for (const golden::RandomizeCase& c : golden::kRandomizeCases) {
            Generator generator = Generator::Started(c.seedTime);
            generator.walk = engine;
            Sound sound;
            // Each call starts from the sound the last one gave while the generator runs on, so a
            // draw too many or too few in an early call still shows in the final state.
            for (int i = 0; i < c.calls; ++i)
                sound = Randomize(sound, Dated({c.wheel, c.aftertouch, c.velocity, c.keyboard}, c.date), generator);
            EXPECT_EQ(Build(sound), FromHex(c.message)) << "seed " << c.seedTime << ", call " << c.calls;
            EXPECT_EQ(generator.state, c.stateAfter) << "seed " << c.seedTime << ", call " << c.calls;
            // Drawing moves the state only; the seed must still name the start of the sequence
            // after the last call.
            EXPECT_EQ(generator.seed, c.seedTime);
        }
    }
}

TEST(Randomize, GoldenDrawSequence) {
    Generator g = Generator::Seeded(7);
    std::vector<int> draws;
    // The order of these loops is part of the expected data: all 23 values come from one running
    // generator, so moving, adding or dropping a draw changes the ones after it.
    for (int i = 0; i < 5; ++i) draws.push_back(DrawCentred(g, -128, 127, 0));
    for (int i = 0; i < 3; ++i) draws.push_back(DrawCentred(g, 0, 127, 64));
    // With the centre at the maximum there is no room above it, so all but the very top draw falls
    // on the lower side.
    for (int i = 0; i < 3; ++i) draws.push_back(DrawCentred(g, 0, 127, 127));
    for (int i = 0; i < 5; ++i) draws.push_back(DrawUniform(g, 0, 1, 0));
    for (int i = 0; i < 5; ++i) draws.push_back(DrawCentred(g, 0, 1, 0));
    draws.push_back(DrawSpread(g, 0));
    draws.push_back(DrawSpread(g, 1000));
    EXPECT_EQ(draws, std::vector<int>(std::begin(golden::kSeed7Draws), std::end(golden::kSeed7Draws)));
    EXPECT_EQ(g.state, golden::kSeed7StateAfter);
}

// Each owner's generator is its own: a copy draws the same sound, and
// drawing from one moves neither the other nor any later draw of it.
TEST(Randomize, GeneratorsAreIndependentValues) {
    Generator a = Generator::Started(golden::kRandomizeCases[0].seedTime);
    Generator b = a;
    const Sound first = Randomize(Sound(), Dated(kAll), a);
    EXPECT_EQ(b, Generator::Started(golden::kRandomizeCases[0].seedTime)) << "the copy did not move";
    // A third generator draws between the two compared ones; if they shared any state, this would
    // change what b gives next.
    Generator other = Generator::Started(99);
    (void)Randomize(Sound(), Dated(kAll), other);
    EXPECT_EQ(Randomize(Sound(), Dated(kAll), b), first);
    EXPECT_EQ(a, b);
}

TEST(Panic, GoldenPanicOfARandomSound) {
    // The stored message is parsed, not drawn again, so a fault in drawing cannot make this test
    // fail.
    const Bytes random = FromHex(golden::kRandomizeCases[0].message);
    const Sound sound = Sound::FromMessage(random.data(), random.size()).value();
    EXPECT_EQ(Build(ApplyPanic(sound)), FromHex(golden::kPanicOfFirstCase));
}

TEST(Randomize, SwitchesHoldTheirMorphGroupsAtZero) {
    const std::vector<MorphSwitches> cases = {
        {false, false, false, false}, {true, true, true, true}, {true, false, false, false},
        {false, true, false, true},   {false, false, true, false},
    };
    for (const MorphSwitches s : cases) {
        Generator generator = Generator::Started(1000);
        Sound from;
        // Morph amounts from a received sound must not survive a switch that is off.
        for (int i = 103; i <= 206; ++i) from.SetValue(i, -77);
        const Sound sound = Randomize(from, Dated(s), generator);
        int drawnNonZero = 0;
        for (int i = 103; i <= 206; ++i) {
            const int v = sound.Value(i);
            if (HeldBy(i, s))
                EXPECT_EQ(v, 0) << "row " << i;
            else
                drawnNonZero += v != 0 ? 1 : 0;
        }
        int drawnRows = 0;
        for (int i = 103; i <= 206; ++i) drawnRows += HeldBy(i, s) ? 0 : 1;
        // Drawn morph rows cluster at 0 but not all of them land there.
        if (drawnRows > 0) {
            // With the wheel switch alone 26 rows are drawn, so at least 14 must be non-zero; with
            // all four on it is 53 of 104. With every switch off nothing is drawn, and the check
            // is skipped because 0 > 0 would fail.
            EXPECT_GT(drawnNonZero, drawnRows / 2);
        }
    }
}

TEST(Randomize, EveryValueLiesInItsRange) {
    Generator generator = Generator::Started(7);
    Sound sound;
    for (int round = 0; round < 20; ++round) {
        sound = Randomize(sound, Dated(kAll), generator);
        for (int i = 0; i < nl3::kParamCount; ++i) {
            const nl3::RowDef& p = nl3::kRows[static_cast<std::size_t>(i)];
            EXPECT_TRUE(sound.Value(i) >= p.minValue && sound.Value(i) <= p.maxValue)
                << "row " << i << " " << sound.Value(i);
        }
        // These two rows are fixed, so they must come out the same in all 20 rounds.
        EXPECT_EQ(sound.Value(0), 120);  // "OS Version number"
        EXPECT_EQ(sound.Value(48), 48);  // "Transpose"
    }
}

TEST(Randomize, NameIsDateDashNumber) {
    Generator generator = Generator::Started(31337);
    Sound sound;
    for (int round = 0; round < 200; ++round) {
        sound = Randomize(sound, Dated({false, false, false, false}), generator);
        const std::string name = sound.Name();
        ASSERT_EQ(name.size(), 16u);
        ASSERT_EQ(name.substr(0, 9), "24/05/17-");
        ASSERT_EQ(name.substr(12), " RND");
        // std::stoi skips leading spaces and stops at the first character that is not a digit, so
        // the padding of a short number does no harm. It would also read 12 from "12x", which is
        // why the characters are checked on their own below.
        const int number = std::stoi(name.substr(9, 3));
        ASSERT_TRUE(number >= 1 && number <= 999) << name;
        ASSERT_EQ(name.substr(9, 3).find_first_not_of("0123456789 "), std::string::npos) << name;
        ASSERT_NE(name[9], '0') << "no leading zeros: " << name;
    }
}

TEST(Randomize, LocalDateTextIsTwoDigitYearMonthDay) {
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 mean May 2024. Noon keeps an hour's
    // shift for summer time from changing the day, and tm_isdst of -1 leaves mktime to work out
    // whether it applies.
    std::tm noon{};
    noon.tm_year = 124;
    noon.tm_mon = 4;
    noon.tm_mday = 7;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    EXPECT_EQ(LocalDateText(std::mktime(&noon)), "24/05/07");
}

TEST(Randomize, FastAndPlainWalksGiveTheSameSounds) {
    for (const std::uint32_t seed : {0u, 1u, 99u, 1700000000u}) {
        Generator plain = Generator::Started(seed);
        plain.walk = WalkEngine::Stepwise;
        Generator fast = Generator::Started(seed);
        const Sound slow = Randomize(Sound(), Dated(kAll, "26/12/15"), plain);
        EXPECT_EQ(Randomize(Sound(), Dated(kAll, "26/12/15"), fast), slow) << "seed " << seed;
        // Equal sounds are not enough: a walk that took a different number of draws at the end
        // would only spoil the next sound.
        EXPECT_EQ(plain.state, fast.state) << "seed " << seed;
    }
}

TEST(Panic, QuietensTheInitialSound) {
    const Sound initial;
    const std::vector<int> before = Values(initial);
    const Sound quiet = ApplyPanic(initial);
    EXPECT_EQ(quiet.Name(), "!Panic!      RND");
    const std::vector<std::pair<int, int>> changed = {
        {14, 0},   // "Amp Release" 100 -> 0
        {15, 10},  // "Output Level" 88 -> 10
        {19, 0},   // "Filter Release" 98 -> 0
        {90, 0},   // "Mono" 1 -> 0
        {101, 0},  // "Legato"
        {91, 0},   // "Arpeggio Run"
    };
    // Starting from the old values makes this a check of every row, so a change to a row not
    // listed here fails too.
    std::vector<int> expected = before;
    for (const auto& [row, value] : changed) expected[static_cast<std::size_t>(row)] = value;
    for (int i = 103; i <= 206; ++i) expected[static_cast<std::size_t>(i)] = 0;
    EXPECT_EQ(Values(quiet), expected);
    // Shows that the zeros expected above come from panic clearing the morph rows, not from their
    // being 0 already.
    EXPECT_EQ(before[104], -18);  // "Wheel Morph LFO1_Amount" was not 0 before
    EXPECT_EQ(quiet.Value(13), 127);  // "Amp Sustain" untouched
}

TEST(Panic, AppliesToAnySoundAndTwiceIsOnce) {
    Generator generator = Generator::Started(77);
    const Sound random = Randomize(Sound(), Dated(kAll), generator);
    const Sound once = ApplyPanic(random);
    EXPECT_EQ(ApplyPanic(once), once);
    const std::vector<int> panicked = Values(once);
    // The start is a random sound, so a panic that reset other rows to their initial values, which
    // the test on the initial sound cannot notice, would show here.
    for (int i = 0; i < nl3::kParamCount; ++i) {
        const bool touched = i == 14 || i == 15 || i == 19 || i == 90 || i == 101 || i == 91 || IsMorphRow(i);
        if (!touched) {
            EXPECT_EQ(panicked[static_cast<std::size_t>(i)], random.Value(i)) << "row " << i;
        }
    }
}
