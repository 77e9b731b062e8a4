// The roster load and a window's write pass through the stand-in library, with what SQLite alone
// costs on the same store beside them as the floor: one query reading the same rows, and one bare
// write transaction of the same row.
#include "bench/bench_config.h"
#include "bench/floor.h"
#include "platform/palmcntl/palmcntl.h"
#include "platform/palmcntl/store/store.h"
#include "settings/hotsync.h"
#include "settings/roster.h"
#include "tests/support/roster_steps.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

using namespace zelvanta;
using namespace zelvanta::settings;
using namespace zelvanta::palmcntl;

namespace
{

// A store with n conduits, permanent actions 0..3 and a next-sync action on every third, written
// once per size and purpose and kept for the whole run.
QString storeFor(int n, const char* purpose)
{
    struct Desktop {
        QTemporaryDir dir;
        QString path;
    };
    static std::map<std::pair<int, std::string>, std::unique_ptr<Desktop>> made;
    auto& d = made[{n, purpose}];
    if (!d) {
        d = std::make_unique<Desktop>();
        d->path = d->dir.path() + QStringLiteral("/hotsync/hotsync.db");
        writeBenchConfiguration(
            d->path, n, {[](int i) { return i % 4; }, [](int i) { return i % 3 ? -1 : 1; }});
    }
    return d->path;
}

// In the program every load runs in an event handler. Between two handlers the event loop turns
// (and only then can the library notice what others wrote): one turn passes here, untimed.
void nextTurn(benchmark::State& state)
{
    state.PauseTiming();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    state.ResumeTiming();
}

void loadOnce(LibraryObjects& lib)
{
    RosterHooks hooks;
    hooks.presentRow = [](const ConduitRow& row) {
        benchmark::DoNotOptimize(row.displayName.data());
    };
    benchmark::DoNotOptimize(LoadRoster(lib, hooks));
}

// Another process commits between two loads: the store is read again every time.
void touch(BareStore& other, int pass)
{
    other.writeAction(1, benchCreator(0), ActionKind::Permanent, pass % 2);
}

// A window opening in the running program: its own library objects over the program's library,
// after another process changed the store.
void BM_LoadRoster(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString path = storeFor(n, "roster");
    PalmCntlLibrary library(path);
    BareStore other(path, false);
    int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch(other, pass++);
        state.ResumeTiming();
        nextTurn(state);
        auto lib = LibraryObjects::create(library);
        loadOnce(lib);
    }
    state.counters["conduits"] = double(n);
}

// The same load when nothing changed since the last one.
void BM_LoadRosterUnchanged(benchmark::State& state)
{
    const int n = int(state.range(0));
    PalmCntlLibrary library(storeFor(n, "roster"));
    auto lib = LibraryObjects::create(library);
    for (auto _ : state) {
        nextTurn(state);
        loadOnce(lib);
    }
    state.counters["conduits"] = double(n);
}

// The floor for a load: one query on an open connection that reads the same rows (the users, the
// conduits in order, their actions) as plain scans, after the same change by another connection.
void BM_QueryFloor(benchmark::State& state)
{
    const int n = int(state.range(0));
    const QString path = storeFor(n, "roster");
    BareStore db(path, true);
    BareStore other(path, false);
    int pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touch(other, pass++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(db.readRoster());
    }
    state.counters["conduits"] = double(n);
}

// One write call as a window makes it: the conduit addressed by index, one action written.
void BM_WriteCall(benchmark::State& state)
{
    const int n = int(state.range(0));
    PalmCntlLibrary library(storeFor(n, "write"));
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, user);
    std::int32_t id = testing::AddressConduit(lib, 0);
    int pass = 0;
    for (auto _ : state) {
        nextTurn(state);
        WriteNextSync(*lib.userData, id,
                      pass++ % 2 ? SyncAction::DoNothing : SyncAction::Synchronize);
    }
    state.counters["conduits"] = double(n);
}

// The floor for a write: one bare write transaction of the same row, with the same durability.
void BM_BareWriteFloor(benchmark::State& state)
{
    const int n = int(state.range(0));
    BareStore db(storeFor(n, "floor"), true);
    int pass = 0;
    for (auto _ : state)
        db.writeAction(1, benchCreator(0), ActionKind::NextSync, pass++ % 2 ? 3 : 0);
    state.counters["conduits"] = double(n);
}

// OK in the Advanced window with "Set as Default" everywhere: address each row again and write
// both of its actions, each write on its own or, with `oneScope`, all in one scope committed once.
void writePass(benchmark::State& state, const char* storeName, bool oneScope)
{
    const int n = int(state.range(0));
    PalmCntlLibrary library(storeFor(n, storeName));
    auto lib = LibraryObjects::create(library);
    std::int32_t user = UserIdAt(*lib.userManager, 0);
    SelectUser(*lib.userData, user);
    int pass = 0;
    for (auto _ : state) {
        nextTurn(state);
        const SyncAction action = pass++ % 2 ? SyncAction::DoNothing : SyncAction::Synchronize;
        std::unique_ptr<WriteScope> scope = oneScope ? library.beginWrites() : nullptr;
        for (int i = 0; i < n; ++i) {
            std::int32_t id = testing::AddressConduit(lib, i);
            WritePermanent(*lib.userData, id, action);
            WriteNextSync(*lib.userData, id, action);
        }
        if (scope)
            scope->commit();
    }
    state.counters["conduits"] = double(n);
    state.counters["per_write"] = benchmark::Counter(
        2.0 * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WritePass(benchmark::State& state)
{
    writePass(state, "pass", false);
}

// The same OK as one decision.
void BM_WritePassOneScope(benchmark::State& state)
{
    writePass(state, "scope", true);
}

} // namespace

BENCHMARK(BM_LoadRoster)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadRosterUnchanged)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryFloor)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
// Writes wait for the disk: wall-clock time is what the user waits for.
BENCHMARK(BM_WriteCall)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareWriteFloor)->Arg(20)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WritePass)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePassOneScope)->Arg(20)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A write waits for the disk, whose pace drifts on a shared machine.
    if (!initializeBenchmarks({argv, argv + argc}))
        return 1;
    return runInEventLoop();
}
