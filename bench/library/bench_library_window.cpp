// The Library window over 100,000 sounds, offscreen: from construction until
// the first rows are painted, one search-as-you-type step (a keystroke
// until the list is painted anew), and what the window reads after a change
// to the labels: every label's count, and the guide of the suggested
// categories, made from one sound in 1,000 given a category.
// Run: build/bench/library/bench_library_window

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTableView>
#include <QUndoStack>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BigLibrary.h"
#include "LibraryModel.h"
#include "LibraryService.h"
#include "LibraryWindow.h"

namespace {

std::unique_ptr<BigLibrary> g_big;

// The big library as the windows get it: through the service, with the
// verdict of the check the window runs on a thread of its own, taken once:
// searches then use the search index.
std::unique_ptr<LibraryService> OpenBig() {
    static const HealthReport verdict = [] {
        auto checked = SoundLibrary::CheckHealth(g_big->Path());
        if (!checked || !checked->Passed()) std::abort();
        return *checked;
    }();
    auto opened = SoundLibrary::Open(g_big->Path());
    if (!opened) std::abort();
    (*opened)->SetHealth(verdict);
    auto service = std::make_unique<LibraryService>();
    service->Use(std::move(*opened));
    return service;
}

QUndoStack g_steps;

// Notes the first paint of the table's rows.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void OpenWindow(benchmark::State& state) {
    auto library = OpenBig();
    for (auto _ : state) {
        LibraryWindow window(*library, g_steps);
        PaintWatch watch;
        window.Table()->viewport()->installEventFilter(&watch);
        window.show();
        while (!watch.painted) QApplication::processEvents();
        if (window.Model()->rowCount() == 0) state.SkipWithError("no rows");
    }
}

// Typing "24/03/1" and deleting it again, one keystroke per iteration.
void SearchStep(benchmark::State& state) {
    auto library = OpenBig();
    LibraryWindow window(*library, g_steps);
    window.show();
    QApplication::processEvents();
    const QString word = QStringLiteral("24/03/1");
    const auto letters = static_cast<int>(word.size());
    int step = 0;
    for (auto _ : state) {
        const int length = step < letters ? step + 1 : 2 * letters - step - 1;
        step = (step + 1) % (2 * letters);
        window.SearchBox()->setText(word.left(length));
        window.Table()->viewport()->repaint();
    }
}

void LabelsAfterChange(benchmark::State& state) {
    auto library = OpenBig();
    const auto some = library->List({}, nullptr, 100000);
    if (!some) std::abort();
    std::vector<SoundId> categorized;
    for (std::size_t i = 9; i < some->size(); i += 1000) categorized.push_back((*some)[i].id);
    if (!library->SetCategory(categorized, "Pad")) std::abort();
    std::size_t guided = 0;
    for (auto _ : state) {
        const auto counts = library->LabelCounts();
        if (!counts) state.SkipWithError("counts failed");
        const auto guide = BuildCategoryGuide(*library, *counts);
        if (!guide) state.SkipWithError("guide failed");
        guided = guide->Size();
    }
    if (!library->SetCategory(categorized, "")) std::abort();
    state.counters["categorized"] = static_cast<double>(guided);
}

}  // namespace

BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchStep)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsAfterChange)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_big = std::make_unique<BigLibrary>();  // made before the clock runs
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_big.reset();
}
