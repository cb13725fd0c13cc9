// The list filtered by tags, features and categories, at 100,000 and
// 1,000,000 sounds: the first page of 100 rows, as the Library window and
// `library list --tag` ask for it.
// Run: build/bench/library/bench_labels (the libraries are made on the first
// run and kept in build/bench-data).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BigLibrary.h"
#include "SoundLibrary.h"

namespace {

// Being noreturn, it lets callers use a result right after the check that failed into it.
[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "cannot build the benchmark library: %s\n", message.c_str());
    std::exit(1);
}

// `count` sounds of 64 random sounds' data under the window's names (so each
// is a sound of its own), their features as those 64 have them; the tag
// "rare" on 20 sounds, "some" on one in 100, the category Pad on one in 1,000.
std::string LabelledLibrary(std::size_t count) {
    const std::filesystem::path folder = PELORIN_BENCH_DATA;
    const std::filesystem::path path = folder / ("labels-" + std::to_string(count) + ".sqlite");
    // The count is in the file's name, and a file that exists is used as it stands. After a change
    // to the recipe below, the kept files must be deleted by hand to be made anew.
    if (std::filesystem::exists(path)) return path.string();
    std::filesystem::create_directories(folder);
    // Everything is built under a ".part" name and renamed at the end, so a run broken off midway
    // cannot leave a half-made library that later runs would take for whole. A leftover part is
    // removed first, or the new sounds would be added to it.
    const std::filesystem::path part = path.string() + ".part";
    std::filesystem::remove(part);
    std::fprintf(stderr, "making a library of %zu sounds in %s (kept for later runs)...\n", count, path.c_str());
    {
        // This block ends the library's connection before SQLite opens the same file directly
        // below.
        auto opened = SoundLibrary::Open(part.string());
        if (!opened) Die(opened.error().message);
        const std::vector<Bytes> bases = BaseSounds();
        const LibraryTime start = LibraryTime(std::chrono::milliseconds(1704067200000));  // 2024-01-01
        std::vector<NewSound> batch;
        for (std::size_t i = 0; i < count; ++i) {
            const int day = static_cast<int>(i * 336 / count);
            // The number goes up once per 64 sounds, so sounds sharing a name differ in their
            // data. It wraps at sound 640,000, but by then the day has moved from 0 to 215, so the
            // name still differs.
            batch.push_back({NamedSound(bases[i % bases.size()], day, static_cast<int>(i / bases.size() % 10000)),
                             Origin::Received(), start + std::chrono::seconds(30 * static_cast<std::int64_t>(i))});
            // The second condition stores the last, shorter batch, so any count works here.
            if (batch.size() == 20000 || i + 1 == count) {
                if (auto s = (*opened)->StoreAll(batch); !s) Die(s.error().message);
                batch.clear();
            }
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(part.c_str(), &db) != SQLITE_OK) Die("cannot reopen the library");
    // The step grows with the library to keep "rare" at 20 sounds: 100,000 gives 5,000 and ids 7,
    // 5007 up to 95007; 1,000,000 gives 50,000.
    const std::string every = std::to_string(count / 20);
    // These statements write to the tables directly, so they must follow the library's schema, and
    // they count on ids running from 1 without gaps.
    const std::string sql = "INSERT INTO tag SELECT id, 'rare' FROM sound WHERE id % " + every +
                            " = 7; INSERT INTO tag SELECT id, 'some' FROM sound WHERE id % 100 = 5;"
                            " INSERT INTO category SELECT id, 'Pad' FROM sound WHERE id % 1000 = 9;";
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) Die(error != nullptr ? error : "tags");
    // Closing comes before the rename because SQLite's side files are named after the database and
    // would not move with it.
    sqlite3_close(db);
    std::filesystem::rename(part, path);
    return path.string();
}

std::unique_ptr<SoundLibrary> Open(std::size_t count) {
    auto opened = SoundLibrary::Open(LabelledLibrary(count));
    if (!opened) Die(opened.error().message);
    return std::move(*opened);
}

// Opening, and on the first run making, the library happens before the timed loop, so only List is
// measured. The rows counter shows whether the filter filled the page of 100.
void FirstPage(benchmark::State& state, std::vector<std::string> labels) {
    auto library = Open(static_cast<std::size_t>(state.range(0)));
    ListQuery query;
    query.labels = labels;
    std::size_t rows = 0;
    for (auto _ : state) {
        auto page = library->List(query, nullptr, 100);
        if (!page) state.SkipWithError("list failed");
        rows = page->size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK_CAPTURE(FirstPage, None, std::vector<std::string>{})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPage, Feature, std::vector<std::string>{"sustained"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPage, TwoFeatures, std::vector<std::string>{"sustained", "mono"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
// This tag grows with the library, from 1,000 sounds to 10,000, so both sizes can fill the page.
BENCHMARK_CAPTURE(FirstPage, TagOneIn100, std::vector<std::string>{"some"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPage, TagAndFeature, std::vector<std::string>{"some", "sustained"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstPage, Category, std::vector<std::string>{"pad"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
// Only 20 sounds match at either size, so the page stays short while the library around them grows
// tenfold.
BENCHMARK_CAPTURE(FirstPage, RareTag, std::vector<std::string>{"rare"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
// LabelledLibrary gives no sound this tag, which times a search that finds nothing.
BENCHMARK_CAPTURE(FirstPage, NoSuchTag, std::vector<std::string>{"nothing"})
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
