// The roster load and a window's write pass through the stand-in library, with what QSettings
// alone costs on the same file beside them (one parse, one durable write) as the floor.
#include "hotsync.h"
#include "palmcntl.h"
#include "roster.h"
#include "store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace zelvanta;
using namespace zelvanta::palmcntl;

namespace
{

// A configuration with n conduits ("c000", ...), permanent actions 0..3 and a next-sync action
// on every third, written once per size and kept for the whole run.
QString configFor(int n, const char* purpose)
{
    struct Desktop {
        QTemporaryDir dir;
        QString path;
    };
    static std::map<std::pair<int, std::string>, std::unique_ptr<Desktop>> made;
    auto& d = made[{n, purpose}];
    if (!d) {
        d = std::make_unique<Desktop>();
        d->path = d->dir.path() + QStringLiteral("/hotsync/hotsync.ini");
        HotSyncStore store(d->path);
        store.update(
            [n](QSettings& s, const Snapshot& current) {
                const std::int32_t user = current.users.front().id;
                s.beginWriteArray(QStringLiteral("conduits"), n);
                for (int i = 0; i < n; ++i) {
                    const QString creator = QStringLiteral("c%1").arg(i, 3, 10, QLatin1Char('0'));
                    const std::int32_t id = packCreatorId(creator.toStdString());
                    s.setArrayIndex(i);
                    s.setValue(QStringLiteral("creator"), creator);
                    s.setValue(QStringLiteral("name"), QStringLiteral("Conduit %1").arg(i));
                    s.setValue(HotSyncStore::actionKey(user, id, ActionKind::Permanent), i % 4);
                    if (i % 3 == 0)
                        s.setValue(HotSyncStore::actionKey(user, id, ActionKind::NextSync), 1);
                }
                s.endArray();
            },
            true);
    }
    return d->path;
}

// A window opening: its own library objects, a fresh library over the file, the whole load.
void BM_LoadRoster(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString path = configFor(n, "roster");
    for (auto _ : state) {
        PalmCntlLibrary library(path);
        auto lib = LibraryObjects::create(library);
        RosterHooks hooks;
        hooks.presentRow = [](const ConduitRow& row) {
            benchmark::DoNotOptimize(row.displayName.data());
        };
        benchmark::DoNotOptimize(LoadRoster(lib, hooks));
    }
    state.counters["conduits"] = double(n);
}

// The same load on a library that has read the file before (nothing changed since).
void BM_LoadRosterWarm(benchmark::State& state)
{
    const int n = int(state.range(0));
    PalmCntlLibrary library(configFor(n, "roster"));
    auto lib = LibraryObjects::create(library);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadRoster(lib, {}));
    state.counters["conduits"] = double(n);
}

// Floor for the load: QSettings reads the same file and every key in it.
void BM_ParseFloor(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString path = configFor(n, "roster");
    for (auto _ : state) {
        QSettings s(path, QSettings::IniFormat);
        const QStringList keys = s.allKeys();
        for (const QString& key : keys)
            benchmark::DoNotOptimize(s.value(key));
    }
    state.counters["conduits"] = double(n);
}

// The same with a real read each time: QSettings re-reads a file whose time stamp moved, and
// otherwise serves a small file from its own in-process copy, as it does for BM_ParseFloor.
void BM_ParseFloorFresh(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString path = configFor(n, "fresh");
    QFile file(path);
    QDateTime stamp = QFileInfo(path).lastModified();
    for (auto _ : state) {
        state.PauseTiming();
        stamp = stamp.addMSecs(1);
        file.setFileTime(stamp, QFileDevice::FileModificationTime);
        state.ResumeTiming();
        QSettings s(path, QSettings::IniFormat);
        const QStringList keys = s.allKeys();
        for (const QString& key : keys)
            benchmark::DoNotOptimize(s.value(key));
    }
    state.counters["conduits"] = double(n);
}

// OK in the Advanced window with "Set as Default" everywhere: address each row again and write
// both of its actions, alternating the value from pass to pass.
void BM_WritePass(benchmark::State& state)
{
    const int n = int(state.range(0));
    PalmCntlLibrary library(configFor(n, "write"));
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, user);
    int pass = 0;
    for (auto _ : state) {
        const SyncAction action = pass++ % 2 ? SyncAction::DoNothing : SyncAction::Synchronize;
        for (int i = 0; i < n; ++i) {
            std::int32_t id = AddressConduit(lib, i);
            WritePermanent(*lib.userData, id, action);
            WriteNextSync(*lib.userData, id, action);
        }
    }
    state.counters["conduits"] = double(n);
    state.counters["per_write"] = benchmark::Counter(
        2.0 * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Floor for one write: one value set and synced to disk by QSettings, on a file of that size.
void BM_DurableWriteFloor(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString path = configFor(n, "floor");
    QSettings s(path, QSettings::IniFormat);
    const QString key = HotSyncStore::actionKey(1, packCreatorId("c000"), ActionKind::NextSync);
    int pass = 0;
    for (auto _ : state) {
        s.setValue(key, pass++ % 2 ? 3 : 0);
        s.sync();
        if (s.status() != QSettings::NoError) {
            state.SkipWithError("QSettings could not write");
            break;
        }
    }
    state.counters["conduits"] = double(n);
}

} // namespace

BENCHMARK(BM_LoadRoster)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadRosterWarm)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseFloor)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseFloorFresh)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
// Writes wait for the disk: wall-clock time is what the user waits for.
BENCHMARK(BM_WritePass)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DurableWriteFloor)->Arg(20)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    // QSettings posts its update requests to the application's event queue.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
