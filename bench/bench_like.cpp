// Randomize like these, speed: learning from a set of 1,000 sounds should
// take under 50 ms and drawing one sound under 1 ms, so the window can learn
// when the set changes and draw as fast as the musician clicks.
// Run: build/bench/bench_like

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "LikeModel.h"
#include "ParamTable.h"
#include "Sound.h"

namespace {

// Every row anywhere in its range: as many dimensions as any set can have.
std::vector<Sound> WideSet(std::size_t count) {
    std::mt19937 random(7);
    std::vector<Sound> set(count);
    for (Sound& s : set)
        for (int row = 0; row < nl3::kParamCount; ++row) {
            const nl3::RowDef& def = nl3::kRows[static_cast<std::size_t>(row)];
            s.SetValue(row, std::uniform_int_distribution<int>(def.minValue, def.maxValue)(random));
        }
    return set;
}

// Two kinds of sound, each near a sound of its own, so the set is split.
std::vector<Sound> TwoKinds(std::size_t count) {
    const std::vector<Sound> centres = WideSet(2);
    std::vector<Sound> set = WideSet(count);
    for (std::size_t i = 0; i < set.size(); ++i)
        for (int row = 0; row < nl3::kParamCount; ++row) {
            const int c = centres[i % 2].Value(row);
            set[i].SetValue(row, c + (set[i].Value(row) - c) / 8);
        }
    return set;
}

void Learn(benchmark::State& state, std::vector<Sound> (*make)(std::size_t)) {
    const std::vector<Sound> set = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        LikeLearned model = LearnLike(set);
        benchmark::DoNotOptimize(model);
    }
}

void Draw(benchmark::State& state) {
    const LikeLearned model = LearnLike(WideSet(1000));
    LikeSettings settings;
    settings.closeness = static_cast<int>(state.range(0));
    settings.dateText = "26/12/17";
    std::uint64_t index = 0;
    for (auto _ : state) {
        Sound s = DrawLike(*model, Sound(), settings, 1, ++index);
        benchmark::DoNotOptimize(s);
    }
}

}  // namespace

BENCHMARK_CAPTURE(Learn, wide, WideSet)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Learn, two_kinds, TwoKinds)->Arg(1000)->Unit(benchmark::kMillisecond);
// Closeness 0 draws from the model alone; above it, the nearest of the
// 1,000 sounds is looked for too.
BENCHMARK(Draw)->Arg(0)->Arg(25)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
