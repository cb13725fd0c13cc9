#pragma once

#include <cstdint>

// The process-wide pseudo-random generator and the draws built on it. The
// generator is the classic 32-bit LCG (state * 214013 + 2531011) returning
// bits 16..30; every value below depends on the exact number of draws each
// call consumes, so none of them may take a shortcut that changes it.

void SeedRandom(std::uint32_t seed);
// The seed given last: with the number of sounds drawn since, it names a
// random sound for `pelorin-cli randomize --seed SEED --count N`.
std::uint32_t LastSeed();
// The generator as it stands (state and last seed), so that a run drawn
// from a seed of its own (Evolve's generations) leaves the window's random
// sounds on the numbers they would have had without it.
struct RandomSnapshot {
    std::uint32_t state;
    std::uint32_t seed;
};
RandomSnapshot SaveRandom();
void RestoreRandom(RandomSnapshot snapshot);

// Advances the state and returns 0..32767.
int NextRandom();
// The generator's state, for tests and for the walk's jump-ahead.
std::uint32_t RandomState();

// Anywhere in min..max; a two-value range keeps `centre` three times in four.
int DrawUniform(int min, int max, int centre);
// Clustered around `centre`; a range of one or two values flips once in ten.
int DrawCentred(int min, int max, int centre);
// A bounded random walk's end point scaled to 0..n.
int DrawSpread(int n);

// How the walk's 25000 steps are counted. Both give the same results and
// consume the same draws; the step-by-step one is the reference.
enum class WalkEngine { Lanes, Stepwise };
void SetWalkEngine(WalkEngine engine);
WalkEngine GetWalkEngine();

// The walk's core: how many of the next `count` draws exceed 16383, with the
// state moved past them.
int CountHighDrawsStepwise(std::uint32_t& state, int count);
int CountHighDrawsLanes(std::uint32_t& state, int count);
