#pragma once

#include <cstdint>

// The pseudo-random generator and the draws built on it. The generator is
// the classic 32-bit LCG (state * 214013 + 2531011) returning bits 16..30;
// every value below depends on the exact number of draws each call
// consumes, so none of them may take a shortcut that changes it.
//
// The generator is a plain value that its owner passes to every draw: the
// session holds the window's, and a run drawn from a seed of its own
// (Evolve's generations, `pelorin-cli randomize --seed`) makes its own, so
// no run disturbs another's numbers.

// How the walk's 25000 steps are counted. Both give the same results and
// consume the same draws; the step-by-step one is the reference.
enum class WalkEngine { Lanes, Stepwise };

struct Generator {
    std::uint32_t state = 1;
    // The seed it started from: with the number of sounds drawn since, it
    // names a random sound for `pelorin-cli randomize --seed SEED --count N`.
    std::uint32_t seed = 1;
    WalkEngine walk = WalkEngine::Lanes;

    // State and seed both `seed`.
    static Generator Seeded(std::uint32_t seed);
    // How the program starts its random sounds from a seed (the calendar
    // time in seconds): seeded, with the first number thrown away. Sound n
    // drawn from here is what `--seed SEED --count n` makes.
    static Generator Started(std::uint32_t seed);

    bool operator==(const Generator&) const = default;
};

// Advances the state and returns 0..32767.
int NextRandom(Generator& generator);

// Anywhere in min..max; a two-value range keeps `centre` three times in four.
int DrawUniform(Generator& generator, int min, int max, int centre);
// Clustered around `centre`; a range of one or two values flips once in ten.
int DrawCentred(Generator& generator, int min, int max, int centre);
// A bounded random walk's end point scaled to 0..n.
int DrawSpread(Generator& generator, int n);

// The walk's core: how many of the next `count` draws exceed 16383, with the
// state moved past them.
int CountHighDrawsStepwise(std::uint32_t& state, int count);
int CountHighDrawsLanes(std::uint32_t& state, int count);
