/*
 * Draws pseudo-random numbers and shapes them into values within a range. DrawCentred picks a side
 * of the centre and takes the distance from DrawSpread, whose walk needs only the count of high
 * draws. That count is made one state at a time or in 64 lanes that jump ahead. The caller's
 * generator carries the state, so the order and number of calls decide what later draws give.
 */
#include "Random.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint32_t kMul = 214013u;
constexpr std::uint32_t kAdd = 2531011u;
constexpr int kWalkSteps = 25000;
constexpr int kWalkStart = 500;
constexpr int kWalkLimit = 1000;
constexpr int kHalf = 16383;  // a draw above this is a step up or a ceiling

// s -> mul * s + add (mod 2^32). Composing the step with itself k times
// gives the same kind of map, which lets the walk jump ahead.
struct Affine {
    std::uint32_t mul;
    std::uint32_t add;
    constexpr std::uint32_t operator()(std::uint32_t s) const { return mul * s + add; }
};

// Applies `first`, then `second`: m2 * (m1 * s + a1) + a2 = (m2 * m1) * s + (m2 * a1 + a2).
constexpr Affine Then(Affine first, Affine second) {
    return {second.mul * first.mul, second.mul * first.add + second.add};
}

// Squares f once for each bit of k, so 25000 steps fold into one map in 15 rounds; k = 0 gives the
// map that changes nothing.
constexpr Affine Power(Affine f, unsigned k) {
    Affine result{1u, 0u};
    while (k != 0) {
        if (k & 1u) result = Then(result, f);
        f = Then(f, f);
        k >>= 1;
    }
    return result;
}

constexpr Affine kStep{kMul, kAdd};

// The draw of state s is bit 16..30; it exceeds 16383 exactly when bit 30 is set.
constexpr std::uint32_t High(std::uint32_t s) { return (s >> 30) & 1u; }

constexpr int kLanes = 64;
constexpr Affine kLaneStep = Power(kStep, kLanes);

static_assert(Power(kStep, 3)(7u) == kStep(kStep(kStep(7u))));

// Lane j visits draws j+1, j+1+64, j+1+128, ... of the run; the lanes are
// independent, so the compiler turns the inner loops into vector code.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx512f", "avx2", "sse4.1", "default")))
#endif
int CountLanes(std::uint32_t start, int rounds, int rest) {
    std::uint32_t lane[kLanes];
    std::uint32_t count[kLanes] = {};
    std::uint32_t s = start;
    for (int j = 0; j < kLanes; ++j) {
        s = kStep(s);
        lane[j] = s;
    }
    for (int r = 0; r < rounds; ++r) {
        for (int j = 0; j < kLanes; ++j) {
            count[j] += High(lane[j]);
            lane[j] = kLaneStep(lane[j]);
        }
    }
    // The draws left after the full rounds fall to the first lanes: 25000 is 390 rounds of 64 and
    // a rest of 40.
    for (int j = 0; j < rest; ++j) count[j] += High(lane[j]);
    std::uint32_t total = 0;
    for (int j = 0; j < kLanes; ++j) total += count[j];
    return static_cast<int>(total);
}

int CountHighDraws(Generator& generator, int count) {
    return generator.walk == WalkEngine::Lanes ? CountHighDrawsLanes(generator.state, count)
                                               : CountHighDrawsStepwise(generator.state, count);
}

}  // namespace

Generator Generator::Seeded(std::uint32_t seed) {
    Generator generator;
    generator.state = generator.seed = seed;
    return generator;
}

Generator Generator::Started(std::uint32_t seed) {
    Generator generator = Seeded(seed);
    NextRandom(generator);
    return generator;
}

int NextRandom(Generator& generator) {
    generator.state = kStep(generator.state);
    return static_cast<int>((generator.state >> 16) & 0x7FFFu);
}

int CountHighDrawsStepwise(std::uint32_t& state, int count) {
    int high = 0;
    for (int i = 0; i < count; ++i) {
        state = kStep(state);
        high += static_cast<int>(High(state));
    }
    return high;
}

int CountHighDrawsLanes(std::uint32_t& state, int count) {
    if (count < kLanes) return CountHighDrawsStepwise(state, count);
    const int high = CountLanes(state, count / kLanes, count % kLanes);
    // CountLanes works on a copy, so one jump moves the state to where single steps would leave
    // it.
    state = Power(kStep, static_cast<unsigned>(count))(state);
    return high;
}

int DrawUniform(Generator& generator, int min, int max, int centre) {
    const int span = max - min;
    // A single value uses no draw here, whereas DrawCentred uses one even then.
    if (span <= 0) return centre;
    if (span == 1) {
        const int r = NextRandom(generator) % 4;
        if (r == 0 && centre == max) return min;
        if (r == 0 && centre == min) return max;
        return centre;
    }
    return min + NextRandom(generator) % (span + 1);
}

int DrawCentred(Generator& generator, int min, int max, int centre) {
    if (max - min == 0 || max - min == 1) {
        const int r = NextRandom(generator) % 10;
        if (r == 0 && centre == max) return min;
        if (r == 0 && centre == min) return max;
        return centre;
    }
    const int below = centre - min;
    const int above = max - centre;
    // Each side is picked in proportion to its width: for 0..127 around 64, 64 * 32767 / 127 =
    // 16512, and draws under that go below.
    const int threshold = static_cast<int>((static_cast<long long>(below) * 32767) / (below + above));
    if (NextRandom(generator) < threshold) {
        int e = DrawSpread(generator, 2 * below);
        // Folds the far half back: with below = 64, a spread of 70 becomes 58, so the result never
        // passes the centre.
        if (e > below) e = 2 * below - e;
        return min + e;
    }
    int e = DrawSpread(generator, 2 * above);
    if (e < above) e = 2 * above - e;
    return centre + (e - above);
}

int DrawSpread(Generator& generator, int n) {
    int w = -1;
    // A walk ending outside 0..1000 is thrown away whole and run again, so the number of draws
    // used varies.
    while (w < 0 || w > kWalkLimit) {
        w = kWalkStart;
        for (int i = 0; i < 2; ++i) {
            const int r = NextRandom(generator);
            if (r > 24575)
                --w;
            else if (r < 8191)
                ++w;
        }
        // Each step is +1 above 16383 and -1 otherwise.
        const int high = CountHighDraws(generator, kWalkSteps);
        // Ups minus downs: 12600 high draws give 25200 - 25000 = 200.
        w += 2 * high - kWalkSteps;
    }
    const int r = NextRandom(generator);
    // With w = 333 and n = 10, 3.33 becomes 4 or 3 by one more draw.
    const float x = static_cast<float>(static_cast<long long>(w) * n) / 1000.0f;
    return static_cast<int>(r > kHalf ? std::ceil(x) : std::floor(x));
}
