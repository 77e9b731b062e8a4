// What a check of every page at open would cost: the store opened and read as every process opens
// it (hotsyncctl, Zelvanta's start, a store put in the place of another), beside SQLite's quick
// check of the same store on a connection of its own.
#include "bench/bench_config.h"
#include "platform/palmcntl/store/sqlite.h"
#include "platform/palmcntl/store/store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <memory>
#include <stdexcept>

#include <sqlite3.h>

using namespace zelvanta::palmcntl;

namespace
{

// A store with n conduits, written once per size and kept for the whole run.
QString storeFor(int n)
{
    struct Desktop {
        QTemporaryDir dir;
        QString path;
    };
    static std::map<int, std::unique_ptr<Desktop>> made;
    auto& d = made[n];
    if (!d) {
        d = std::make_unique<Desktop>();
        d->path = d->dir.path() + QStringLiteral("/hotsync/hotsync.db");
        writeBenchConfiguration(d->path, n);
    }
    return d->path;
}

// A new store object: the file found, checked and opened, its whole content read.
void BM_OpenAndRead(benchmark::State& state)
{
    const QString path = storeFor(int(state.range(0)));
    for (auto _ : state) {
        HotSyncStore store(path);
        benchmark::DoNotOptimize(store.snapshot().conduits.size());
    }
}

// A connection of its own and PRAGMA quick_check: every page and every row's constraints, without
// the indexes' agreement with their tables.
void BM_QuickCheck(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(storeFor(int(state.range(0))));
    for (auto _ : state) {
        sql::Database db(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        sql::Statement check = db.prepare("PRAGMA quick_check");
        if (!check.step() || check.bytes(0) != "ok")
            throw std::runtime_error("the benchmark store is not whole");
    }
}

} // namespace

BENCHMARK(BM_OpenAndRead)->Arg(8)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuickCheck)->Arg(8)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!initializeBenchmarks({argv, argv + argc}))
        return 1;
    return runInEventLoop();
}
