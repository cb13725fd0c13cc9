// Engine speed: a randomize with all four morph groups on runs 116 walks of
// 25002 draws; the lane walk must give the same sound as the plain one, only
// faster. Locks and Vary make the same draws, so they should cost what a
// plain randomize costs. Run: build/bench/bench_engine

#include <benchmark/benchmark.h>

#include "Locks.h"
#include "NL3Patch.h"
#include "Random.h"

namespace {

void Randomize(benchmark::State& state, WalkEngine engine, bool morph) {
    SetWalkEngine(engine);
    NL3Patch patch(1);
    for (auto _ : state) {
        patch.Randomize(morph, morph, morph, morph, "24/05/17");
        benchmark::DoNotOptimize(patch.GetParam(104)->value);
    }
    SetWalkEngine(WalkEngine::Lanes);
}

void RandomizeLocked(benchmark::State& state) {
    const nl3::LockList locks = nl3::ParseLockList("0-99");
    NL3Patch patch(1);
    for (auto _ : state) {
        patch.Randomize(true, true, true, true, "24/05/17", locks.locks);
        benchmark::DoNotOptimize(patch.GetParam(104)->value);
    }
}

void Vary(benchmark::State& state) {
    NL3Patch patch(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(patch.Vary(25, true, true, true, true, "24/05/17"));
        benchmark::DoNotOptimize(patch.GetParam(104)->value);
    }
}

void DrawSpread(benchmark::State& state, WalkEngine engine) {
    SetWalkEngine(engine);
    SeedRandom(1);
    for (auto _ : state) benchmark::DoNotOptimize(::DrawSpread(256));
    state.SetItemsProcessed(state.iterations() * 25003);
    SetWalkEngine(WalkEngine::Lanes);
}

void BuildMessage(benchmark::State& state) {
    NL3Patch patch(1);
    patch.Randomize(true, true, true, true, "24/05/17");
    for (auto _ : state) benchmark::DoNotOptimize(patch.BuildMessage());
}

void Decode(benchmark::State& state) {
    NL3Patch source(1);
    source.Randomize(true, true, true, true, "24/05/17");
    const unsigned char* message = source.BuildMessage();
    NL3Patch patch(2);
    for (auto _ : state) benchmark::DoNotOptimize(patch.Decode(message, source.GetMessageLength(), true));
}

}  // namespace

BENCHMARK_CAPTURE(Randomize, AllMorph_Stepwise, WalkEngine::Stepwise, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Randomize, AllMorph_Lanes, WalkEngine::Lanes, true)->Unit(benchmark::kMillisecond);
BENCHMARK(RandomizeLocked)->Name("Randomize/AllMorph_Lanes_100Locked")->Unit(benchmark::kMillisecond);
BENCHMARK(Vary)->Name("Vary/AllMorph_Lanes_25Percent")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Randomize, NoMorph_Stepwise, WalkEngine::Stepwise, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Randomize, NoMorph_Lanes, WalkEngine::Lanes, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawSpread, Stepwise, WalkEngine::Stepwise)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DrawSpread, Lanes, WalkEngine::Lanes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BuildMessage)->Unit(benchmark::kMicrosecond);
BENCHMARK(Decode)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
