// The quick window's activation refresh with 20 and 200 conduits, in-process on the offscreen
// platform: through the stand-in library over a configuration file (unchanged, and changed
// before every refresh as after a HotSync), and through the recording double, which leaves the
// window's own share.
#include "bench/bench_config.h"
#include "bench/floor.h"
#include "platform/forms/controls.h"
#include "platform/forms/registry.h"
#include "platform/forms/window_names.h"
#include "platform/palmcntl/palmcntl.h"
#include "platform/session/allocator.h"
#include "quick/simple.h"
#include "resources/appicon.h"
#include "settings/roster.h"
#include "tests/support/form_state.h"
#include "tests/support/recording_library.h"
#include "tests/support/window_fixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <string>

using namespace zelvanta;
using namespace zelvanta::testing;
using namespace zelvanta::resources;
using namespace zelvanta::forms;
using namespace zelvanta::palmcntl;
using namespace zelvanta::settings;
using namespace zelvanta::quick;

namespace
{

enum class Source { StandIn, StandInChanged, RecordingDouble };

// Another process's commit (here another connection's): the next read reads the store again.
void markChanged(BareStore& other, long tick)
{
    other.writeAction(1, benchCreator(0), ActionKind::Permanent, tick % 2 ? 3 : 0);
}

void refresh(benchmark::State& state, Source source)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/hotsync/hotsync.db");
    std::unique_ptr<zelvanta::settings::Library> library;
    zelvanta::testing::RecordingLibrary* recording = nullptr;
    if (source == Source::RecordingDouble) {
        auto double_ = std::make_unique<zelvanta::testing::RecordingLibrary>(
            zelvanta::testing::numberedConduits(n, 0));
        recording = double_.get();
        library = std::move(double_);
    } else {
        writeBenchConfiguration(path, n);
        library = std::make_unique<zelvanta::palmcntl::PalmCntlLibrary>(path);
    }

    zelvanta::quick::TrayDec::Shell shell(0);
    auto windows = std::make_unique<forms::Registry>();
    windows->add(window::Simple, forms::WindowGroup::Main,
                 [&library, &shell](forms::Registry& w) { return new Simple(w, *library, shell); });
    auto* simple = qobject_cast<Simple*>(windows->load(window::Simple));
    if (!simple || conduitCount(*simple) != n) {
        state.SkipWithError("the quick window did not load with the expected rows");
    } else {
        long tick = 0;
        std::optional<BareStore> other;
        if (source == Source::StandInChanged)
            other.emplace(path, true);
        try {
            for (auto _ : state) {
                // Each activation is an event of its own: the event loop turns in between.
                state.PauseTiming();
                if (source == Source::StandInChanged)
                    markChanged(*other, ++tick);
                QEventLoop loop;
                QTimer::singleShot(0, &loop, &QEventLoop::quit);
                loop.exec();
                state.ResumeTiming();
                simple->refresh();
                // The double keeps every call; keep its memory bounded.
                if (recording && recording->calls.size() > 100000) {
                    state.PauseTiming();
                    recording->clearCalls();
                    state.ResumeTiming();
                }
            }
            state.counters["per_conduit"] = benchmark::Counter(
                n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    // The window goes before the library it calls.
    windows.reset();
}

// The offscreen platform has no window manager; say so once, not on every load of the window.
QtMessageHandler previousHandler = nullptr;

void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.contains(QLatin1String("propagateSizeHints")))
        return;
    previousHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    zelvanta::session::setUpAllocator(); // as the program does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    previousHandler = qInstallMessageHandler(quietOffscreenWarnings);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelvanta"));
    QApplication::setWindowIcon(zelvantaIcon());
    forms::installFontSubstitutes();

    const std::pair<const char*, Source> sources[] = {
        {"activation_refresh/stand_in", Source::StandIn},
        {"activation_refresh/stand_in_store_changed", Source::StandInChanged},
        {"activation_refresh/recording_double", Source::RecordingDouble},
    };
    for (const auto& [name, source] : sources) {
        benchmark::RegisterBenchmark(
            name, [source = source](benchmark::State& state) { refresh(state, source); })
            ->Arg(20)
            ->Arg(200)
            ->Unit(benchmark::kMicrosecond);
    }
    return runInEventLoop();
}
