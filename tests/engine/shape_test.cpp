// Locks and Vary against golden sounds: the Randomize cases of
// GoldenRandomize.h and the Vary cases that the separate reference
// implementation computed (GoldenShape.h).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GoldenRandomize.h"
#include "GoldenShape.h"
#include "Locks.h"
#include "PatchBytes.h"
#include "Random.h"
#include "Randomize.h"
#include "Sound.h"

namespace {

Sound SoundOf(const char* hex) {
    const Bytes message = FromHex(hex);
    return *Sound::FromMessage(message.data(), message.size());
}

DrawSettings Dated(MorphSwitches morph, const char* date, nl3::Locks locks = {}) { return {morph, locks, date}; }

const MorphSwitches kAll{};


nl3::Locks LocksOf(const std::string& list) {
    if (list.empty()) return {};
    const nl3::LockList parsed = nl3::ParseLockList(list);
    EXPECT_EQ(parsed.error, "") << list;
    return parsed.locks;
}

std::string EverySection() {
    std::string list;
    for (const nl3::SectionDef& def : nl3::kSections) {
        list += def.name;
        list += ',';
    }
    list.pop_back();
    return list;
}

}  // namespace

// A locked row keeps its value through Randomize; every other row, the name
// and the generator end exactly where the golden sound without locks has
// them, also with a second call in a row.
TEST(Locks, RandomizeKeepsLockedRowsAndDrawsTheRestAsWithoutLocks) {
    // A received sound with some values outside the table's ranges: locked,
    // they must survive as they are.
    const Sound current = SoundOf(golden::kVaryFromOdd);
    const std::vector<std::string> lockLists = {
        "",                       // byte for byte today's Randomize
        "amp-env",                // one section
        "0-99",                   // 100 rows
        "wheel-morph,kbd-morph",  // morph rows, some of them held at 0 by a switch
        "97,233",                 // rows of no section
        EverySection(),           // only the rows of no section are drawn
        "0-233",                  // everything
    };
    for (const golden::RandomizeCase& c : golden::kRandomizeCases) {
        const Sound drawn = SoundOf(c.message);
        for (const std::string& list : lockLists) {
            const nl3::Locks locks = LocksOf(list);
            Generator generator = Generator::Started(c.seedTime);
            Sound sound = current;
            const DrawSettings settings = Dated({c.wheel, c.aftertouch, c.velocity, c.keyboard}, c.date, locks);
            for (int i = 0; i < c.calls; ++i) sound = Randomize(sound, settings, generator);

            Sound expected = drawn;
            for (int row = 0; row < nl3::kParamCount; ++row)
                if (locks.test(static_cast<std::size_t>(row))) expected.SetValue(row, current.Value(row));
            const std::string where = "seed " + std::to_string(c.seedTime) + ", calls " + std::to_string(c.calls) +
                                      ", locks \"" + list + "\"";
            // Row by row first, for a readable failure; the checksum row's
            // value is never sent, so the message below judges it.
            for (int row = 0; row + 1 < nl3::kParamCount; ++row)
                EXPECT_EQ(sound.Value(row), expected.Value(row)) << where << ", row " << row;
            EXPECT_EQ(Build(sound), MessageBytes(expected)) << where;
            EXPECT_EQ(generator.state, c.stateAfter) << where;
        }
    }
}

TEST(Vary, GoldenSounds) {
    for (const golden::VaryCase& c : golden::kVaryCases) {
        const std::string where = "seed " + std::to_string(c.seedTime) + ", " + std::to_string(c.percent) + " %";
        const Sound current = SoundOf(c.from);
        const nl3::Locks locks = LocksOf(c.locks);
        Generator generator = Generator::Started(c.seedTime);
        const std::optional<Sound> varied =
            Vary(current, c.percent, Dated({c.wheel, c.aftertouch, c.velocity, c.keyboard}, c.date, locks), generator);
        ASSERT_TRUE(varied) << where;
        EXPECT_EQ(Build(*varied), FromHex(c.message)) << where;
        EXPECT_EQ(generator.state, c.stateAfter) << where;
        for (int row = 0; row < nl3::kParamCount; ++row) {
            if (locks.test(static_cast<std::size_t>(row))) {
                EXPECT_EQ(varied->Value(row), current.Value(row)) << where << ", locked row " << row;
            }
        }
    }
}

// Each step is cut toward the current value: down where the drawn value lies
// above it, up where it lies below, also for negative morph amounts.
TEST(Vary, CutsEachStepTowardTheCurrentValue) {
    const golden::VaryCase& c = golden::kVaryCases[0];
    const Sound current = SoundOf(c.from);
    const Sound drawn = SoundOf(golden::kRandomizeCases[0].message);
    ASSERT_EQ(c.seedTime, golden::kRandomizeCases[0].seedTime);
    Generator generator = Generator::Started(c.seedTime);
    const std::optional<Sound> varied =
        Vary(current, c.percent, Dated({c.wheel, c.aftertouch, c.velocity, c.keyboard}, c.date), generator);
    ASSERT_TRUE(varied);
    for (const golden::VaryStep& step : golden::kVarySteps) {
        ASSERT_EQ(current.Value(step.row), step.current) << "row " << step.row;
        ASSERT_EQ(drawn.Value(step.row), step.drawn) << "row " << step.row;
        EXPECT_EQ(varied->Value(step.row), step.varied) << "row " << step.row;
    }
}

// A value set from outside may lie anywhere in 32 bits; the step from it
// must neither overflow nor leave the span between it and the drawn value.
TEST(Vary, StepsFromAValueFarOutsideItsField) {
    Generator generator = Generator::Started(1);
    Sound from;
    from.SetValue(1, -2147483647 - 1);  // row 1 draws 62 from this seed
    const std::optional<Sound> varied = Vary(from, 50, Dated(kAll, "24/05/17"), generator);
    ASSERT_TRUE(varied);
    EXPECT_EQ(varied->Value(1), -1073741793);  // -2^31 + (62 + 2^31) / 2, cut toward -2^31
}

// 100 % is Randomize, 0 % is the current sound; either way the generator
// moves on exactly as Randomize moves it.
TEST(Vary, EndsAreRandomizeAndTheCurrentSound) {
    for (const Sound& current : {SoundOf(golden::kVaryFromOdd), SoundOf(golden::kVaryFromRandom)}) {
        for (const golden::RandomizeCase& c : golden::kRandomizeCases) {
            if (c.calls != 1) continue;
            const std::string where = "seed " + std::to_string(c.seedTime);

            const DrawSettings settings = Dated({c.wheel, c.aftertouch, c.velocity, c.keyboard}, c.date);

            Generator forFull = Generator::Started(c.seedTime);
            const std::optional<Sound> full = Vary(current, 100, settings, forFull);
            ASSERT_TRUE(full) << where;
            EXPECT_EQ(Build(*full), FromHex(c.message)) << where;
            EXPECT_EQ(forFull.state, c.stateAfter) << where;
            Generator forRandom = Generator::Started(c.seedTime);
            const Sound randomized = Randomize(Sound(), settings, forRandom);
            EXPECT_EQ(*full, randomized) << where << ": every row, the checksum row too";

            Generator forNone = Generator::Started(c.seedTime);
            const std::optional<Sound> none = Vary(current, 0, settings, forNone);
            ASSERT_TRUE(none) << where;
            EXPECT_EQ(none->Values(), current.Values()) << where;
            EXPECT_EQ(none->Name(), randomized.Name().substr(0, 13) + "VAR") << where;
            EXPECT_EQ(forNone.state, c.stateAfter) << where;
        }
    }
}

TEST(Vary, NameSaysVarBelowAHundredPercent) {
    const struct {
        int percent;
        const char* name;
    } cases[] = {{0, "24/05/17-556 VAR"}, {1, "24/05/17-556 VAR"}, {99, "24/05/17-556 VAR"}, {100, "24/05/17-556 RND"}};
    for (const auto& c : cases) {
        Generator generator = Generator::Started(1);
        const std::optional<Sound> varied = Vary(Sound(), c.percent, Dated(kAll, "24/05/17"), generator);
        ASSERT_TRUE(varied);
        EXPECT_EQ(varied->Name(), c.name) << c.percent << " %";
    }
}

TEST(Vary, RefusesAnAmountOutsideZeroToAHundred) {
    for (const int percent : {-1, 101, -2147483647 - 1, 2147483647}) {
        Generator generator = Generator::Started(1);
        EXPECT_FALSE(Vary(Sound(), percent, Dated(kAll, "24/05/17"), generator)) << percent;
        EXPECT_EQ(generator, Generator::Started(1)) << percent << ": nothing drawn";
    }
}
