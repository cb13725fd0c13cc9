// The Library window over 100,000 sounds, offscreen: from construction until
// the first rows are painted, and one search-as-you-type step (a keystroke
// until the list is painted anew).
// Run: build/bench/library/bench_library_window

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTableView>
#include <QUndoStack>
#include <array>
#include <memory>

#include "BigLibrary.h"
#include "LibraryModel.h"
#include "LibraryService.h"
#include "LibraryWindow.h"

namespace {

std::unique_ptr<BigLibrary> g_big;

// The big library as the windows get it: through the service.
std::unique_ptr<LibraryService> OpenBig() {
    auto opened = SoundLibrary::Open(g_big->Path());
    if (!opened) std::abort();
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

}  // namespace

BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchStep)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    g_big = std::make_unique<BigLibrary>();  // made before the clock runs
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_big.reset();
}
