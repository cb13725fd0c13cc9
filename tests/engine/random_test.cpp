#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "Random.h"

namespace {

constexpr std::uint32_t kMul = 214013u;
constexpr std::uint32_t kAdd = 2531011u;

std::uint32_t Step(std::uint32_t s) { return s * kMul + kAdd; }

// The multiplier is odd, so the step can be undone: lets a test pick the
// very draw that comes next.
std::uint32_t Unstep(std::uint32_t s) {
    std::uint32_t inverse = kMul;
    for (int i = 0; i < 5; ++i) inverse *= 2u - kMul * inverse;
    return (s - kAdd) * inverse;
}

// A generator whose next draw is `draw`.
Generator ForNextDraw(int draw, std::uint32_t lowBits = 0x1234) {
    return Generator::Seeded(Unstep((static_cast<std::uint32_t>(draw) << 16) | lowBits));
}

// The walk exactly as a musician's ear depends on it: one generator step at a
// time. The engine's fast walk must match it draw for draw.
struct ReferenceGenerator {
    std::uint32_t state;
    int Next() {
        state = Step(state);
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    int Spread(int n) {
        int w = -1;
        while (w < 0 || w > 1000) {
            w = 500;
            for (int i = 0; i < 2; ++i) {
                const int r = Next();
                if (r > 24575)
                    --w;
                else if (r < 8191)
                    ++w;
            }
            for (int i = 0; i < 25000; ++i) w += Next() > 16383 ? 1 : -1;
        }
        const int r = Next();
        const float x = static_cast<float>(w * n) / 1000.0f;
        return static_cast<int>(r > 16383 ? std::ceil(x) : std::floor(x));
    }
};

// Draws consumed by `f`, measured by stepping a copy of the generator.
int DrawsConsumed(std::uint32_t before, std::uint32_t after) {
    for (int n = 0; n < 200000; ++n) {
        if (before == after) return n;
        before = Step(before);
    }
    return -1;
}

class WalkEngines : public ::testing::TestWithParam<WalkEngine> {
protected:
    Generator Seeded(std::uint32_t seed) const {
        Generator generator = Generator::Seeded(seed);
        generator.walk = GetParam();
        return generator;
    }
};

}  // namespace

TEST(Generator, KnownSequenceAfterSeedOne) {
    Generator g = Generator::Seeded(1);
    std::vector<int> draws;
    for (int i = 0; i < 5; ++i) draws.push_back(NextRandom(g));
    EXPECT_EQ(draws, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
    EXPECT_EQ(g.seed, 1u);
}

struct DrawCase {
    const char* what;
    std::function<int(Generator&)> call;
    int nextDraw;  // the draw the generator will hand out first
    int expected;
    int consumed;
};

TEST(Draws, EdgeCasesPinExactBehaviour) {
    const std::vector<DrawCase> cases = {
        {"one-value uniform range takes no draw", [](Generator& g) { return DrawUniform(g, 48, 48, 48); }, 100, 48, 0},
        {"empty uniform range returns the centre", [](Generator& g) { return DrawUniform(g, 5, 3, 9); }, 100, 9, 0},
        {"switch at 0 flips on a multiple of 4", [](Generator& g) { return DrawUniform(g, 0, 1, 0); }, 32764, 1, 1},
        {"switch at 0 stays otherwise", [](Generator& g) { return DrawUniform(g, 0, 1, 0); }, 32765, 0, 1},
        {"switch at 1 flips to 0", [](Generator& g) { return DrawUniform(g, 0, 1, 1); }, 8, 0, 1},
        {"switch at 1 stays", [](Generator& g) { return DrawUniform(g, 0, 1, 1); }, 9, 1, 1},
        {"two-value range with centre outside keeps it", [](Generator& g) { return DrawUniform(g, 2, 3, 7); }, 0, 7, 1},
        {"wide uniform is min + draw mod span+1", [](Generator& g) { return DrawUniform(g, 1, 999, 0); }, 32767,
         1 + 32767 % 999, 1},
        {"wide uniform lowest", [](Generator& g) { return DrawUniform(g, 1, 999, 0); }, 999, 1, 1},
        {"one-value centred range still takes a draw", [](Generator& g) { return DrawCentred(g, 120, 120, 120); }, 0,
         120, 1},
        {"centred switch flips on a multiple of 10", [](Generator& g) { return DrawCentred(g, 0, 1, 0); }, 32760, 1, 1},
        {"centred switch stays otherwise", [](Generator& g) { return DrawCentred(g, 0, 1, 0); }, 32761, 0, 1},
        {"centred switch at 1 flips to 0", [](Generator& g) { return DrawCentred(g, 0, 1, 1); }, 0, 0, 1},
        // Centre at the top: threshold 32767, only the very top draw goes up,
        // where a walk over 0 gives 0 and the result is the maximum.
        {"centre at the top, top draw", [](Generator& g) { return DrawCentred(g, 0, 127, 127); }, 32767, 127,
         1 + 25003},
        {"spread of 0 walks and returns 0", [](Generator& g) { return DrawSpread(g, 0); }, 16000, 0, 25003},
    };
    for (const DrawCase& c : cases) {
        Generator g = ForNextDraw(c.nextDraw);
        const std::uint32_t before = g.state;
        EXPECT_EQ(c.call(g), c.expected) << c.what;
        EXPECT_EQ(DrawsConsumed(before, g.state), c.consumed) << c.what;
    }
}

// The side of a centred draw is chosen against the threshold
// below * 32767 / (below + above), truncated.
TEST(Draws, CentredSideFollowsThreshold) {
    struct Side {
        int min, max, centre, threshold;
    };
    for (const Side s : {Side{-128, 127, 0, 16447}, Side{0, 127, 64, 16512}, Side{0, 4, 2, 16383}, Side{0, 127, 0, 0}}) {
        for (const int draw : {s.threshold - 1, s.threshold}) {
            if (draw < 0) continue;
            for (std::uint32_t low : {0u, 0x5555u, 0xFFFFu}) {
                Generator g = ForNextDraw(draw, low);
                const int result = DrawCentred(g, s.min, s.max, s.centre);
                if (draw < s.threshold)
                    EXPECT_TRUE(result >= s.min && result <= s.centre) << s.centre << " draw " << draw;
                else
                    EXPECT_TRUE(result >= s.centre && result <= s.max) << s.centre << " draw " << draw;
            }
        }
    }
}

TEST(Draws, CentredStaysInRangeAndClustersAtCentre) {
    Generator g = Generator::Seeded(99);
    int nearCentre = 0;
    const int n = 400;
    for (int i = 0; i < n; ++i) {
        const int v = DrawCentred(g, 0, 127, 64);
        ASSERT_TRUE(v >= 0 && v <= 127) << v;
        nearCentre += std::abs(v - 64) <= 32 ? 1 : 0;
    }
    // A walk's end has a spread of about 158 around 500: the inner half of
    // each side holds about 68 % of the draws; uniform would give 50 %.
    EXPECT_GT(nearCentre, n * 6 / 10);
}

TEST(Walk, LaneCountMatchesStepByStep) {
    for (std::uint32_t seed = 0; seed < 300; ++seed) {
        for (const int count : {0, 1, 63, 64, 65, 127, 128, 129, 1000, 25000, 25001, 100003}) {
            std::uint32_t a = seed * 2654435761u + 17u;
            std::uint32_t b = a;
            ASSERT_EQ(CountHighDrawsLanes(a, count), CountHighDrawsStepwise(b, count)) << seed << " " << count;
            ASSERT_EQ(a, b) << "state after " << count << " draws, seed " << seed;
        }
    }
}

TEST_P(WalkEngines, SpreadMatchesThePlainWalk) {
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        const int n = static_cast<int>(seed % 7) * 43;  // 0 .. 258, the widths a patch asks for
        Generator g = Seeded(seed);
        ReferenceGenerator ref{seed};
        ASSERT_EQ(DrawSpread(g, n), ref.Spread(n)) << "seed " << seed << " n " << n;
        ASSERT_EQ(g.state, ref.state) << "seed " << seed;
    }
}

// About one walk in 600 ends outside 0..1000 and is walked again from 500.
TEST_P(WalkEngines, RejectedWalkIsWalkedAgain) {
    int rejected = 0;
    for (std::uint32_t seed = 1; seed < 20000 && rejected < 2; ++seed) {
        ReferenceGenerator probe{seed * 7919u};
        const std::uint32_t start = probe.state;
        probe.Spread(1000);
        if (DrawsConsumed(start, probe.state) == 25003) continue;
        ++rejected;
        Generator g = Seeded(start);
        ReferenceGenerator ref{start};
        EXPECT_EQ(DrawSpread(g, 256), ref.Spread(256));
        EXPECT_EQ(g.state, ref.state);
        EXPECT_EQ(DrawsConsumed(start, g.state) % 25002, 1);
    }
    EXPECT_EQ(rejected, 2) << "no rejected walk found";
}

INSTANTIATE_TEST_SUITE_P(Both, WalkEngines, ::testing::Values(WalkEngine::Lanes, WalkEngine::Stepwise),
                         [](const auto& p) { return p.param == WalkEngine::Lanes ? "Lanes" : "Stepwise"; });
