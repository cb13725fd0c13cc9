// The figures of the pictures and of a big library: the map of 100,000
// sounds computed and painted, the map window's first frame from the file,
// one pan frame and one zoom frame, the 20 nearest sounds among
// 100,000 and 1,000,000, and the library window's first rows and a search
// keystroke at 1,000,000; the library file's size and the memory of the
// packed sounds as counters.
//
// Run: build/bench/picture/bench_picture (the libraries are made on the
// first run and kept in build/bench-data; not part of the test command).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "PicturePaint.h"
#include "RandomLibrary.h"
#include "ReadSounds.h"
#include "SoundMap.h"

namespace {

std::unique_ptr<SoundLibrary> OpenLibrary(std::size_t count) {
    auto opened = SoundLibrary::Open(RandomLibrary(count));
    if (!opened) std::abort();
    return std::move(*opened);
}

picture::SoundSet ReadSet(SoundLibrary& library) {
    LibraryResult<picture::SoundSet> sounds = picture::ReadSounds(library);
    if (!sounds) std::abort();
    return std::move(*sounds);
}

// Each library's packed sounds, read once.
const picture::SoundSet& Set(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<picture::SoundSet>> sets;
    auto& set = sets[count];
    if (!set) set = std::make_unique<picture::SoundSet>(ReadSet(*OpenLibrary(count)));
    return *set;
}

// The resident memory of this process, in bytes.
double ResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024;
    return 0;
}

const QSize kWindow(1200, 900);

// Reading every sound's values from the library file into the packed set.
void ReadSounds(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    auto library = OpenLibrary(count);
    for (auto _ : state) benchmark::DoNotOptimize(ReadSet(*library).Size());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(library->Path())) / 1e6;
    const picture::SoundSet& set = Set(count);
    state.counters["packed_MB"] = static_cast<double>(set.Size() * (set.Width() + sizeof(picture::ValuesHash) +
                                                                    sizeof(picture::SoundKey) + 2)) /
                                  1e6;
    state.counters["process_RSS_MB"] = ResidentBytes() / 1e6;
}

// From the packed sounds to the first picture: the axes, every point placed,
// painted into a window-sized image.
void MapComputedAndPainted(benchmark::State& state) {
    const picture::SoundSet& sounds = Set(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const picture::SoundMap map(sounds);
        benchmark::DoNotOptimize(picture::MapImage(map.Points(), sounds, kWindow).constBits());
    }
}

// One frame of a drag: the map moved by a few pixels, painted again.
void MapPanFrame(benchmark::State& state) {
    const picture::SoundSet& sounds = Set(static_cast<std::size_t>(state.range(0)));
    const picture::SoundMap map(sounds);
    picture::MapView view = picture::MapView::Fit(picture::BoundsOf(map.Points()), kWindow.width(), kWindow.height())
                                .Zoomed(1.5, {600, 450});
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view = view.Panned(3, -2);
        QPainter painter(&frame);
        picture::PaintMap(painter, frame.rect(), map.Points(), sounds, view, {.shown = 12345 % sounds.Size()});
    }
}

// What the map window waits for before its first frame: every sound read
// from the file, the axes and the points (on LibrarySounds' worker thread),
// and the painting of a window-sized frame (the window's own share, as long
// as one pan or zoom frame).
void MapWindowFirstPaint(benchmark::State& state) {
    auto library = OpenLibrary(static_cast<std::size_t>(state.range(0)));
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const picture::SoundSet sounds = ReadSet(*library);
        const picture::SoundMap map(sounds);
        const picture::MapView view =
            picture::MapView::Fit(picture::BoundsOf(map.Points()), kWindow.width(), kWindow.height(), 16);
        QPainter painter(&frame);
        picture::PaintMap(painter, frame.rect(), map.Points(), sounds, view, {.shown = sounds.Size() / 2});
    }
}

// One wheel notch: zoomed about the cursor, painted again.
void MapZoomFrame(benchmark::State& state) {
    const picture::SoundSet& sounds = Set(static_cast<std::size_t>(state.range(0)));
    const picture::SoundMap map(sounds);
    const picture::MapView fitted =
        picture::MapView::Fit(picture::BoundsOf(map.Points()), kWindow.width(), kWindow.height(), 16);
    picture::MapView view = fitted;
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        // In and out again, so that the frames stay alike.
        view = ++step % 8 == 0 ? fitted : view.Zoomed(1.25, {700, 400});
        QPainter painter(&frame);
        picture::PaintMap(painter, frame.rect(), map.Points(), sounds, view, {.shown = 12345 % sounds.Size()});
    }
}

void Nearest20(benchmark::State& state) {
    const picture::SoundSet& sounds = Set(static_cast<std::size_t>(state.range(0)));
    std::size_t from = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(picture::Nearest(sounds, from, 20));
        from = (from + 7919) % sounds.Size();
    }
}

// What the Library window asks for first: one page of 100 rows.
void LibraryFirstRows(benchmark::State& state) {
    auto library = OpenLibrary(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        if (auto rows = library->List(ListQuery{}, nullptr, 100); !rows || rows->size() != 100)
            state.SkipWithError("no rows");
}

// One keystroke of a search: the first page of what matches.
void SearchKeystroke(benchmark::State& state, const char* text) {
    auto library = OpenLibrary(static_cast<std::size_t>(state.range(0)));
    ListQuery query;
    query.search = text;
    for (auto _ : state)
        if (auto rows = library->List(query, nullptr, 100); !rows) state.SkipWithError("list failed");
}

}  // namespace

BENCHMARK(ReadSounds)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MapComputedAndPainted)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(MapPanFrame)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(MapWindowFirstPaint)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MapZoomFrame)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(Nearest20)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryFirstRows)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchKeystroke, Note, "warm")->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchKeystroke, Date, "24/03/1")->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchKeystroke, NoMatch, "zzz")->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The map's legend needs fonts; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
