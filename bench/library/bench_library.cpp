// The library's speed with 100,000 sounds: opening it, the first page of the
// list, a search-as-you-type step, storing one sound.
// Run: build/bench/library/bench_library

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "BigLibrary.h"

namespace {

BigLibrary& Library() {
    static BigLibrary library;
    return library;
}

// The window checks its library on a thread of its own and hands the
// verdict over; until then a search reads the sounds themselves. These
// benchmarks hand over one verdict, taken once.
const HealthReport& Verdict() {
    static const HealthReport report = [] {
        auto checked = SoundLibrary::CheckHealth(Library().Path());
        if (!checked || !checked->Passed()) std::abort();
        return *checked;
    }();
    return report;
}

std::unique_ptr<SoundLibrary> OpenBig() {
    auto opened = SoundLibrary::Open(Library().Path());
    if (!opened) std::abort();
    (*opened)->SetHealth(Verdict());
    return std::move(*opened);
}

// SQLite's full check and the search index's, on a connection of their own:
// what the window's thread spends once after opening the library.
void CheckHealth(benchmark::State& state) {
    for (auto _ : state) {
        auto report = SoundLibrary::CheckHealth(Library().Path());
        if (!report || !report->Passed()) state.SkipWithError("not passed");
    }
}

constexpr std::size_t kPage = 100;

void Open(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OpenBig());
}

void FirstPage(benchmark::State& state, SortColumn sort) {
    auto library = OpenBig();
    ListQuery query;
    query.sort = sort;
    for (auto _ : state) {
        auto rows = library->List(query, nullptr, kPage);
        if (!rows || rows->size() != kPage) state.SkipWithError("no rows");
    }
}

// One keystroke of a search: the first page of what matches.
void SearchStep(benchmark::State& state, const char* text) {
    auto library = OpenBig();
    ListQuery query;
    query.search = text;
    for (auto _ : state) {
        auto rows = library->List(query, nullptr, kPage);
        if (!rows) state.SkipWithError("list failed");
    }
}

void CountSearch(benchmark::State& state, const char* text) {
    auto library = OpenBig();
    ListQuery query;
    query.search = text;
    for (auto _ : state) benchmark::DoNotOptimize(library->Count(query));
}

void StarredPage(benchmark::State& state) {
    auto library = OpenBig();
    ListQuery query;
    query.starredOnly = true;
    query.sort = SortColumn::Name;
    for (auto _ : state) benchmark::DoNotOptimize(library->List(query, nullptr, kPage));
}

void Store(benchmark::State& state) {
    auto library = OpenBig();
    const Bytes base = BaseSounds().front();
    static int n = 0;  // the benchmark runs this several times on the same library
    for (auto _ : state) {
        // A new sound each time: no name of the big library ends in "NEW".
        Bytes message = NamedSound(base, n / 1000, n % 1000);
        std::copy_n("NEW", 3, message.begin() + NL3Patch::kNameOffset + 13);
        ++n;
        auto s = library->Store(message, Origin::Edited());
        if (!s || !s->isNew) state.SkipWithError(s ? "not new" : s.error().message.c_str());
    }
}

void StoreAgain(benchmark::State& state) {
    auto library = OpenBig();
    const Bytes message = NamedSound(BaseSounds().front(), 0, 0);
    for (auto _ : state)
        if (auto s = library->Store(message, Origin::Received()); !s || s->isNew) state.SkipWithError("not seen");
}

}  // namespace

BENCHMARK(Open)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPage, Time, SortColumn::Time)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPage, Name, SortColumn::Name)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPage, Note, SortColumn::Note)->Unit(benchmark::kMillisecond);
BENCHMARK(StarredPage)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchStep, OneLetter, "r")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchStep, Date, "24/03/1")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchStep, Note, "live")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchStep, NoMatch, "zzz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountSearch, NoMatch, "zzz")->Unit(benchmark::kMillisecond);
BENCHMARK(CheckHealth)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Store)->Unit(benchmark::kMillisecond);
BENCHMARK(StoreAgain)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Library();  // made before the clock runs
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
