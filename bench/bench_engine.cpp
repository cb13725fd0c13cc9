// Engine speed: a randomize with all four morph groups on runs 116 walks of
// 25002 draws; the lane walk must give the same sound as the plain one, only
// faster. Locks and Vary make the same draws, so they should cost what a
// plain randomize costs. A generation of Evolve breeds 16 children, each a
// Vary of a mix of its parents, so it costs about 16 Vary. Morph and
// Differences draw nothing. Run: build/bench/bench_engine

#include <benchmark/benchmark.h>

#include <vector>

#include "Breed.h"
#include "Locks.h"
#include "Morph.h"
#include "NL3Patch.h"
#include "Random.h"
#include "Randomize.h"
#include "Sound.h"

namespace {

void Randomize(benchmark::State& state, WalkEngine engine, bool morph) {
    Generator generator = Generator::Started(1);
    generator.walk = engine;
    const DrawSettings settings{{morph, morph, morph, morph}, {}, "24/05/17"};
    Sound sound;
    for (auto _ : state) {
        sound = ::Randomize(sound, settings, generator);
        benchmark::DoNotOptimize(sound.Value(104));
    }
}

void RandomizeLocked(benchmark::State& state) {
    Generator generator = Generator::Started(1);
    const DrawSettings settings{{}, nl3::ParseLockList("0-99").locks, "24/05/17"};
    Sound sound;
    for (auto _ : state) {
        sound = ::Randomize(sound, settings, generator);
        benchmark::DoNotOptimize(sound.Value(104));
    }
}

void Vary(benchmark::State& state) {
    Generator generator = Generator::Started(1);
    const DrawSettings settings{{}, {}, "24/05/17"};
    Sound sound;
    for (auto _ : state) {
        sound = *::Vary(sound, 25, settings, generator);
        benchmark::DoNotOptimize(sound.Value(104));
    }
}

void DrawSpread(benchmark::State& state, WalkEngine engine) {
    Generator generator = Generator::Seeded(1);
    generator.walk = engine;
    for (auto _ : state) benchmark::DoNotOptimize(::DrawSpread(generator, 256));
    state.SetItemsProcessed(state.iterations() * 25003);
}

// Random sounds far apart, as a musician picks them for parents.
std::vector<Sound> RandomSounds(std::size_t count) {
    Generator generator = Generator::Started(1);
    std::vector<Sound> sounds;
    Sound sound;
    for (std::size_t i = 0; i < count; ++i) {
        sound = ::Randomize(sound, {{}, {}, "24/05/17"}, generator);
        sounds.push_back(sound.Settled());
    }
    return sounds;
}

void BuildMessage(benchmark::State& state) {
    NL3Patch patch;
    patch.LoadSound(RandomSounds(1).front());
    for (auto _ : state) benchmark::DoNotOptimize(patch.BuildMessage());
}

void Decode(benchmark::State& state) {
    const Sound::Message message = RandomSounds(1).front().ToMessage();
    NL3Patch patch;
    for (auto _ : state) benchmark::DoNotOptimize(patch.Decode(message.data(), message.size(), true));
}

// Three parents as a musician picks them: random sounds far apart.
std::vector<Sound> ThreeParents() { return RandomSounds(3); }

void BreedGeneration(benchmark::State& state, bool morph) {
    const std::vector<Sound> parents = ThreeParents();
    BreedSettings settings;
    settings.amount = 25;
    settings.locks = nl3::ParseLockList("amp-env").locks;
    settings.morph = morph ? MorphSwitches{} : MorphSwitches{false, false, false, false};
    settings.dateText = "24/05/17";
    std::uint32_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(BreedRun(parents, settings, seed++, 16));
}

void MorphAndDifferences(benchmark::State& state) {
    const std::vector<Sound> parents = ThreeParents();
    int t = 0;
    for (auto _ : state) {
        const Sound m = Morph(parents[0], parents[1], t).value();
        benchmark::DoNotOptimize(Differences(m, parents[0]).rows.size());
        t = (t + 1) % 101;
    }
}

}  // namespace

BENCHMARK_CAPTURE(BreedGeneration, Children16_AllMorph, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BreedGeneration, Children16_NoMorph, false)->Unit(benchmark::kMillisecond);
BENCHMARK(MorphAndDifferences)->Unit(benchmark::kMicrosecond);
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
