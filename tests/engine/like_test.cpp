// Randomize like these: small sets whose answer is known, so each part of
// the copula (the rows' laws, the correlation, the groups, closeness, locks,
// the seed) shows its fault on its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Breed.h"
#include "LikeModel.h"
#include "ParamTable.h"
#include "Sound.h"

namespace {

constexpr int kLfo1Rate = 7;
constexpr int kLfo2Rate = 9;
constexpr int kAmpDecay = 12;
constexpr int kOsc1Wave = 51;  // a list: 0..5

// Sounds drawn all the way from Init Patch: every row spread over its range.
std::vector<Sound> Wild(std::size_t count, std::uint32_t seed) {
    BreedSettings wild;
    wild.amount = 100;
    wild.dateText = "24/05/17";
    return BreedRun(std::vector<Sound>{Sound()}, wild, seed, count);
}

// Each of `count` sounds `amount` % of the way from `parent` to a random one.
std::vector<Sound> Family(const Sound& parent, std::size_t count, int amount, std::uint32_t seed) {
    BreedSettings near;
    near.amount = amount;
    near.dateText = "24/05/17";
    return BreedRun(std::vector<Sound>{parent}, near, seed, count);
}

LikeModel Learn(const std::vector<Sound>& set, const LikeLearning& how = {}) {
    const LikeLearned learned = LearnLike(set, how);
    EXPECT_TRUE(learned.ok()) << learned.error().message;
    return *learned;
}

LikeSettings Plain() {
    LikeSettings s;
    s.dateText = "26/12/17";
    return s;
}

bool SameSoundRows(const Sound& a, const Sound& b) {
    for (int row = 0; row < nl3::kParamCount; ++row)
        if (IsLikeRow(row) && a.Value(row) != b.Value(row)) return false;
    return true;
}

}  // namespace

TEST(Like, SmallSetsAreRefusedInWords) {
    const std::vector<Sound> sounds = Wild(3, 11);
    for (std::size_t n = 0; n < 3; ++n) {
        const LikeLearned learned = LearnLike(std::vector<Sound>(sounds.begin(), sounds.begin() + static_cast<long>(n)));
        ASSERT_FALSE(learned.ok()) << n;
        EXPECT_EQ(learned.error().message.rfind("needs at least three sounds: ", 0), 0u) << learned.error().message;
    }
    EXPECT_NE(LearnLike(Wild(2, 11)).error().message.find("two"), std::string::npos);
    const LikeLearned three = LearnLike(sounds);
    ASSERT_TRUE(three.ok());
    // Three sounds are enough to draw from, and the draw is a new sound.
    const Sound drawn = DrawLike(*three, Sound(), Plain(), 1, 1);
    for (const Sound& s : sounds) EXPECT_FALSE(SameSoundRows(drawn, s));
}

TEST(Like, ASetOfOneSoundDrawsItWhateverTheCloseness) {
    const Sound one = Wild(1, 5).front();
    const LikeModel model = Learn({one, one, one});
    for (const int closeness : {0, 40, 100})
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            LikeSettings s = Plain();
            s.closeness = closeness;
            EXPECT_TRUE(SameSoundRows(DrawLike(model, Sound(), s, seed, 1), one)) << closeness << " seed " << seed;
        }
}

TEST(Like, ARowTheSetAgreesOnStaysPut) {
    // An amount row and a list row held in an otherwise wild set, and in a
    // set of two unlike families, which is learned as two groups.
    std::vector<Sound> wild = Wild(40, 21);
    std::vector<Sound> twoKinds = Family(Wild(1, 3).front(), 30, 10, 4);
    for (const Sound& s : Family(Wild(1, 8).front(), 30, 10, 9)) twoKinds.push_back(s);
    for (std::vector<Sound>* set : {&wild, &twoKinds}) {
        for (Sound& s : *set) {
            s.SetValue(kAmpDecay, 77);
            s.SetValue(kOsc1Wave, 3);
        }
        const LikeModel model = Learn(*set);
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            const Sound d = DrawLike(model, Sound(), Plain(), seed, 1);
            ASSERT_EQ(d.Value(kAmpDecay), 77) << seed;
            ASSERT_EQ(d.Value(kOsc1Wave), 3) << seed;
        }
    }
}

TEST(Like, RowsEqualInTheSetMoveTogether) {
    // LFO 2's rate copies LFO 1's in every sound. Drawn on their own they
    // would differ by about a third of the range; through the correlation
    // they stay within a few steps of each other.
    std::vector<Sound> set = Wild(300, 31);
    for (Sound& s : set) s.SetValue(kLfo2Rate, s.Value(kLfo1Rate));
    const auto meanGap = [&](const LikeModel& model) {
        double gap = 0;
        for (std::uint64_t seed = 1; seed <= 300; ++seed) {
            const Sound d = DrawLike(model, Sound(), Plain(), seed, 1);
            gap += std::abs(d.Value(kLfo1Rate) - d.Value(kLfo2Rate));
        }
        return gap / 300;
    };
    EXPECT_LT(meanGap(Learn(set)), 8.0);
    LikeLearning alone;
    alone.correlated = false;
    EXPECT_GT(meanGap(Learn(set, alone)), 25.0);
}

TEST(Like, TwoUnlikeFamiliesAreDrawnAsOneOrTheOtherNeverBetween) {
    // Family A holds Amp Decay at 10, family B at 117, with the rest near
    // their own parents. One copula over both would draw decays all across
    // the range; the groups keep each draw in one family.
    std::vector<Sound> set;
    for (Sound s : Family(Wild(1, 40).front(), 40, 15, 41)) {
        s.SetValue(kAmpDecay, 10 + static_cast<int>(set.size() % 3));
        set.push_back(s);
    }
    for (Sound s : Family(Wild(1, 50).front(), 40, 15, 51)) {
        s.SetValue(kAmpDecay, 115 + static_cast<int>(set.size() % 3));
        set.push_back(s);
    }
    const auto between = [&](const LikeModel& model) {
        int count = 0;
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            const int v = DrawLike(model, Sound(), Plain(), seed, 1).Value(kAmpDecay);
            count += (v > 30 && v < 97) ? 1 : 0;
        }
        return count;
    };
    const LikeModel model = Learn(set);
    EXPECT_EQ(model.groups.size(), 2u);
    EXPECT_EQ(between(model), 0);
    LikeLearning oneCopula;
    oneCopula.groups = false;
    EXPECT_GT(between(Learn(set, oneCopula)), 20);
}

TEST(Like, LocksMorphSwitchesAndSoundlessRowsComeFromTheShownSound) {
    const LikeModel model = Learn(Wild(20, 61));
    Sound shown = Wild(1, 62).front();
    shown.SetValue(kAmpDecay, 3);
    const int wheelFirst = nl3::MarkerRow(nl3::Marker::WheelMorphFirst);
    const int wheelLast = nl3::MarkerRow(nl3::Marker::WheelMorphLast);
    LikeSettings s = Plain();
    s.locks.set(kAmpDecay);
    s.morph.wheel = false;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        const Sound d = DrawLike(model, shown, s, seed, 1);
        EXPECT_EQ(d.Value(kAmpDecay), 3);
        for (int row = wheelFirst; row <= wheelLast; ++row) {
            const nl3::RowDef& def = nl3::kRows[static_cast<std::size_t>(row)];
            EXPECT_EQ(d.Value(row), def.centred ? def.centre : 0) << row;
        }
        for (int row = 0; row + 1 < nl3::kParamCount; ++row) {
            if (IsLikeRow(row)) continue;
            EXPECT_EQ(d.Value(row), shown.Value(row)) << row;
        }
        // A lock changes no other row: the same draw without it.
        LikeSettings unlocked = s;
        unlocked.locks.reset();
        const Sound free = DrawLike(model, shown, unlocked, seed, 1);
        for (int row = 0; row < nl3::kParamCount; ++row) {
            if (row == kAmpDecay || row + 1 == nl3::kParamCount) continue;
            EXPECT_EQ(d.Value(row), free.Value(row)) << row;
        }
    }
}

TEST(Like, TheSeedAndIndexMakeTheSoundAgain) {
    const std::vector<Sound> set = Wild(12, 71);
    const Sound shown = Wild(1, 72).front();
    const Sound first = DrawLike(Learn(set), shown, Plain(), 1234, 3);
    // A model learned anew from the same set, and the sound itself as the
    // shown one (as remake gives it), draw it again byte for byte.
    EXPECT_EQ(DrawLike(Learn(set), shown, Plain(), 1234, 3), first);
    EXPECT_EQ(DrawLike(Learn(set), first, Plain(), 1234, 3), first);
    EXPECT_NE(DrawLike(Learn(set), shown, Plain(), 1234, 4), first);
    EXPECT_NE(DrawLike(Learn(set), shown, Plain(), 1235, 3), first);
    // Named as Randomize names: the date, a number, RND.
    const std::string name = first.Name();
    EXPECT_EQ(name.substr(0, 9), "26/12/17-");
    EXPECT_EQ(name.substr(12), " RND");
}

TEST(Like, FullClosenessGivesTheNearestMember) {
    const std::vector<Sound> set = Wild(15, 81);
    const LikeModel model = Learn(set);
    LikeSettings s = Plain();
    s.closeness = 100;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const Sound d = DrawLike(model, Sound(), s, seed, 1);
        bool member = false;
        for (const Sound& m : set) member = member || SameSoundRows(d, m);
        EXPECT_TRUE(member) << seed;
    }
}
