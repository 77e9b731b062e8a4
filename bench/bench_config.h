// The HotSync configuration that the start-up and refresh benchmarks read.
#pragma once

#include "platform/palmcntl/store/store.h"
#include "settings/creator_id.h"

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The creator ID of the i-th benchmark conduit: "b000", "b001", ..., "b00z", "b010", ...; four
// characters, as every creator ID has, for up to 36^3 conduits.
inline QByteArray benchCreator(int i)
{
    return 'b' + QByteArray::number(i, 36).rightJustified(3, '0');
}

// The actions of the i-th conduit: its permanent action, and its next-sync action or -1 for none.
struct BenchActions {
    std::function<int(int)> permanent = [](int i) { return i % 4 == 3 ? 3 : 0; };
    std::function<int(int)> nextSync = [](int) { return -1; };
};

// One user and `n` conduits (benchCreator), in one transaction. By default each has a permanent
// action and none for the next sync, so that loading has nothing to write.
inline void writeBenchConfiguration(const QString& path, int n, const BenchActions& actions = {})
{
    using namespace zelvanta::palmcntl;
    HotSyncStore store(path);
    HotSyncStore::Writes writes = store.beginWrites();
    const Snapshot defaults = store.snapshot();
    for (const StoredConduit& c : defaults.conduits)
        store.removeConduit(c.creator);
    const std::int32_t user = defaults.users.front().id;
    for (int i = 0; i < n; ++i) {
        const QByteArray creator = benchCreator(i);
        const std::int32_t id = zelvanta::settings::packCreatorId(creator.toStdString());
        store.addConduit(QString::fromLatin1(creator), "Bench Conduit " + QByteArray::number(i));
        store.setAction(user, id, ActionKind::Permanent, actions.permanent(i));
        if (const int next = actions.nextSync(i); next >= 0)
            store.setAction(user, id, ActionKind::NextSync, next);
    }
    writes.commit();
    if (store.snapshot().conduits.size() != n)
        throw std::runtime_error("the benchmark configuration did not come out with " +
                                 std::to_string(n) + " conduits");
}

// Google Benchmark's own start-up over `args` (the program's name first). Floors and subjects
// take turns unless the command line says otherwise, so that a drift in the machine's pace falls
// on both. False when an argument was not understood.
inline bool initializeBenchmarks(std::vector<char*> args)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
        }))
        args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// Runs the benchmarks the command line names as the program runs its work: inside the event loop
// of the application made before. Its exit status.
inline int runInEventLoop()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        benchmark::RunSpecifiedBenchmarks();
        QCoreApplication::quit();
    });
    const int status = QCoreApplication::exec();
    benchmark::Shutdown();
    return status;
}
