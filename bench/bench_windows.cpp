// Building and showing the windows that list conduits, for 10 to 10,000 conduits, through the
// recording double so that the figures are the windows' own. The cost of a row should not grow
// with the number of rows: compare the per_row figures of 1,000 and 10,000.
#include "bench/bench_config.h"
#include "detail/detail.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "quick/simple.h"
#include "quick/traydec.h"
#include "tests/support/recording_library.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <malloc.h>

using namespace zelvanta;

namespace
{

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

void buildWindow(benchmark::State& state, const QString& name)
{
    const int n = int(state.range(0));
    testing::RecordingLibrary library(testing::numberedConduits(n, 0));
    quick::TrayDec::Shell shell(0); // offscreen: no notification area to wait for
    std::size_t heapPerRow = 0;
    for (auto _ : state) {
        auto windows = std::make_unique<forms::Registry>();
        windows->add(window::Simple, forms::WindowGroup::Main,
                     [&](forms::Registry& w) { return new quick::Simple(w, library, shell); });
        detail::registerDetailWindows(*windows, library);
        const std::size_t before = heapInUse();
        QWidget* w = windows->show(name);
        QCoreApplication::processEvents();
        state.PauseTiming();
        heapPerRow = (heapInUse() - before) / std::size_t(n);
        if (!w)
            state.SkipWithError("the window did not load");
        library.clearCalls();
        windows.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["per_row"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["heap_per_row"] = double(heapPerRow);
}

void BM_QuickWindow(benchmark::State& state)
{
    buildWindow(state, window::Simple);
}

void BM_AdvancedWindow(benchmark::State& state)
{
    buildWindow(state, window::FrmAdv);
}

// The same row counts and units for every window.
void rowCounts(benchmark::internal::Benchmark* b)
{
    for (int n : {10, 100, 1000, 10000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_QuickWindow)->Apply(rowCounts);
BENCHMARK(BM_AdvancedWindow)->Apply(rowCounts);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on every window would bury the figures.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    forms::installFontSubstitutes();
    if (!initializeBenchmarks({argv, argv + argc}))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
