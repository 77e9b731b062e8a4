// The windows that list conduits, for 10 to 10,000 conduits, through the recording double so that
// the figures are the windows' own: building and showing them, and the clicks that touch every
// row (Clear all, OK), each up to the repaint it causes. The cost of a row should not grow with
// the number of rows: compare the per_row figures of 1,000 and 10,000.
//   heap_per_row  heap in use while the window is up, per row
//   peak_per_row  the process's peak resident memory during the step, above what it had before
//   paints        paint events the step caused (on screen there is room for a few dozen rows)
#include "bench/bench_config.h"
#include "detail/detail.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "platform/session/allocator.h"
#include "quick/simple.h"
#include "quick/traydec.h"
#include "tests/support/recording_library.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>

using namespace zelvanta;

namespace
{

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Kilobytes of a /proc/self/status line ("VmHWM:", "VmRSS:").
long statusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key))
            return std::stol(line.substr(key.size()));
    }
    return 0;
}

// Peak resident memory from here on, as the kernel keeps it.
class PeakMemory
{
public:
    PeakMemory()
    {
        // Freed memory handed back first, so that the step cannot hide in it.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // restarts the peak (VmHWM) from now
        m_start = statusKb("VmRSS:");
    }
    double bytes() const { return double(statusKb("VmHWM:") - m_start) * 1024; }

private:
    long m_start = 0;
};

// Counts paint events, to show what a click repaints.
class PaintCounter : public QObject
{
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Everything the event loop has to do now, repaints included.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void perRow(benchmark::State& state, int n)
{
    state.counters["per_row"] = benchmark::Counter(
        n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// n conduits behind a double that keeps no log of its calls: the heap figures are the windows'.
testing::RecordingLibrary quietDouble(int n)
{
    testing::RecordingLibrary library(testing::numberedConduits(n, 0));
    library.keepCalls = false;
    return library;
}

// The program's windows over `library`.
struct Program {
    explicit Program(testing::RecordingLibrary& library) : shell(0)
    {
        windows->add(window::Simple, forms::WindowGroup::Main,
                     [&](forms::Registry& w) { return new quick::Simple(w, library, shell); });
        detail::registerDetailWindows(*windows, library);
    }
    ~Program()
    {
        windows.reset();
        settle();
    }
    quick::TrayDec::Shell shell; // offscreen: no notification area to wait for
    std::unique_ptr<forms::Registry> windows = std::make_unique<forms::Registry>();
};

void buildWindow(benchmark::State& state, const QString& name)
{
    const int n = int(state.range(0));
    testing::RecordingLibrary library = quietDouble(n);
    double heapPerRow = 0;
    double peakPerRow = 0;
    long paints = 0;
    for (auto _ : state) {
        auto program = std::make_unique<Program>(library);
        state.PauseTiming();
        PaintCounter painted;
        PeakMemory peak;
        const std::size_t before = heapInUse();
        state.ResumeTiming();
        QWidget* w = program->windows->show(name);
        settle();
        state.PauseTiming();
        heapPerRow = double(heapInUse() - before) / n;
        peakPerRow = peak.bytes() / n;
        paints = painted.paints;
        if (!w)
            state.SkipWithError("the window did not load");
        library.clearCalls();
        program.reset();
        state.ResumeTiming();
    }
    perRow(state, n);
    state.counters["heap_per_row"] = heapPerRow;
    state.counters["peak_per_row"] = peakPerRow;
    state.counters["paints"] = double(paints);
}

void BM_QuickWindow(benchmark::State& state)
{
    buildWindow(state, window::Simple);
}

void BM_AdvancedWindow(benchmark::State& state)
{
    buildWindow(state, window::FrmAdv);
}

void BM_InformationWindow(benchmark::State& state)
{
    buildWindow(state, window::FrmInfo);
}

QAbstractButton* button(QWidget* window, const char* name)
{
    return window ? window->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
}

// Clear all in the quick window shown with every row ticked, up to its repaint.
void BM_ClearAll(benchmark::State& state)
{
    const int n = int(state.range(0));
    testing::RecordingLibrary library = quietDouble(n);
    Program program(library);
    QWidget* simple = program.windows->show(window::Simple);
    settle();
    QAbstractButton* clearAll = button(simple, "btnClearAll");
    QAbstractButton* fillAll = button(simple, "btnFillAll");
    if (!clearAll || !fillAll) {
        state.SkipWithError("the quick window did not load");
        return;
    }
    long paints = 0;
    double peakPerRow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillAll->click();
        settle();
        PaintCounter painted;
        PeakMemory peak;
        state.ResumeTiming();
        clearAll->click();
        settle();
        state.PauseTiming();
        paints = painted.paints;
        peakPerRow = peak.bytes() / n;
        state.ResumeTiming();
    }
    perRow(state, n);
    state.counters["paints"] = double(paints);
    state.counters["peak_per_row"] = peakPerRow;
}

// OK in the quick window after Clear all: every row written. Without a notification area OK
// also ends the program, as it does on a desktop without one.
void BM_Ok(benchmark::State& state)
{
    const int n = int(state.range(0));
    testing::RecordingLibrary library = quietDouble(n);
    double peakPerRow = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto program = std::make_unique<Program>(library);
        QWidget* simple = program->windows->show(window::Simple);
        settle();
        QAbstractButton* clearAll = button(simple, "btnClearAll");
        QAbstractButton* ok = button(simple, "btnOK");
        if (!clearAll || !ok) {
            state.SkipWithError("the quick window did not load");
            break;
        }
        clearAll->click();
        settle();
        library.clearCalls();
        PeakMemory peak;
        state.ResumeTiming();
        ok->click();
        settle();
        state.PauseTiming();
        peakPerRow = peak.bytes() / n;
        if (library.calls.empty())
            state.SkipWithError("OK wrote nothing");
        program.reset();
        library.clearCalls();
        state.ResumeTiming();
    }
    perRow(state, n);
    state.counters["peak_per_row"] = peakPerRow;
}

void rowCounts(benchmark::internal::Benchmark* b)
{
    for (int n : {10, 100, 1000, 10000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Clicks: the two sizes whose cost per row is compared.
void clickRowCounts(benchmark::internal::Benchmark* b)
{
    for (int n : {1000, 10000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_QuickWindow)->Apply(rowCounts);
BENCHMARK(BM_AdvancedWindow)->Apply(rowCounts);
BENCHMARK(BM_InformationWindow)->Apply(rowCounts);
BENCHMARK(BM_ClearAll)->Apply(clickRowCounts);
BENCHMARK(BM_Ok)->Apply(clickRowCounts);

} // namespace

int main(int argc, char** argv)
{
    session::setUpAllocator(); // as the program does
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
