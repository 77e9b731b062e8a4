// The quick window's activation refresh with 20 and 200 conduits, in-process on the offscreen
// platform: through the stand-in library over a configuration file (unchanged, and changed
// before every refresh as after a HotSync), and through the recording double, which leaves the
// window's own share.
#include "appicon.h"
#include "controls.h"
#include "palmcntl.h"
#include "recording_library.h"
#include "roster.h"
#include "simple.h"
#include "store.h"
#include "windows.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{

using zelvanta::palmcntl::ActionKind;
using zelvanta::palmcntl::HotSyncStore;
using zelvanta::palmcntl::Snapshot;

enum class Source { StandIn, StandInChangedFile, RecordingDouble };

QString creatorOf(int i)
{
    return QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0'));
}

// One user, `n` conduits, each with a permanent action, so that loading writes nothing.
void writeConfiguration(const QString& path, int n)
{
    HotSyncStore store(path);
    store.update(
        [n](QSettings& settings, const Snapshot& current) {
            const std::int32_t user = current.users.front().id;
            settings.remove(QStringLiteral("conduits"));
            settings.beginWriteArray(QStringLiteral("conduits"), n);
            for (int i = 0; i < n; ++i) {
                settings.setArrayIndex(i);
                settings.setValue(QStringLiteral("creator"), creatorOf(i));
                settings.setValue(QStringLiteral("name"),
                                  QStringLiteral("Bench Conduit %1").arg(i));
            }
            settings.endArray();
            for (int i = 0; i < n; ++i) {
                const std::int32_t id = zelvanta::packCreatorId(creatorOf(i).toStdString());
                settings.setValue(HotSyncStore::actionKey(user, id, ActionKind::Permanent),
                                  i % 4 == 3 ? 3 : 0);
            }
        },
        true);
}

// A new modification time, as another process's write would leave, so the next read re-parses.
// Whole seconds apart: QSettings compares times to the millisecond.
void markChanged(const QString& path, long tick)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000000L + tick, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

void refresh(benchmark::State& state, Source source)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/hotsync/hotsync.ini");
    std::unique_ptr<zelvanta::Library> library;
    zelvanta::testing::RecordingLibrary* recording = nullptr;
    if (source == Source::RecordingDouble) {
        auto double_ = std::make_unique<zelvanta::testing::RecordingLibrary>(
            zelvanta::testing::numberedConduits(n, 0));
        recording = double_.get();
        library = std::move(double_);
    } else {
        writeConfiguration(path, n);
        library = std::make_unique<zelvanta::palmcntl::PalmCntlLibrary>(path);
    }

    forms::registerWindow(QStringLiteral("Simple"), [&library] { return new Simple(*library); });
    auto* simple = qobject_cast<Simple*>(forms::load(QStringLiteral("Simple")));
    if (!simple || simple->conduitCount() != n) {
        state.SkipWithError("the quick window did not load with the expected rows");
    } else {
        long tick = 0;
        try {
            for (auto _ : state) {
                if (source == Source::StandInChangedFile) {
                    state.PauseTiming();
                    markChanged(path, ++tick);
                    state.ResumeTiming();
                }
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
    forms::clearRegistry();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The offscreen platform has no notification area and no window manager; say so once, not on
// every load of the window.
QtMessageHandler previousHandler = nullptr;

void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && (text.contains(QLatin1String("propagateSizeHints")) ||
                                 text.contains(QLatin1String("systemTrayWindowChanged"))))
        return;
    previousHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
        {"activation_refresh/stand_in_file_changed", Source::StandInChangedFile},
        {"activation_refresh/recording_double", Source::RecordingDouble},
    };
    for (const auto& [name, source] : sources) {
        benchmark::RegisterBenchmark(
            name, [source = source](benchmark::State& state) { refresh(state, source); })
            ->Arg(20)
            ->Arg(200)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
