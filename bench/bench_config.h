// The HotSync configuration that the start-up and refresh benchmarks read.
#pragma once

#include "platform/palmcntl/store/store.h"
#include "settings/roster.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One user, `n` conduits ("b000", ...), each with a permanent action, so that loading has nothing
// to write; one transaction.
inline void writeBenchConfiguration(const QString& path, int n)
{
    using namespace zelvanta::palmcntl;
    HotSyncStore store(path);
    HotSyncStore::Writes writes = store.beginWrites();
    const Snapshot defaults = store.snapshot();
    for (const StoredConduit& c : defaults.conduits)
        store.removeConduit(c.creator);
    const std::int32_t user = defaults.users.front().id;
    for (int i = 0; i < n; ++i) {
        const QString creator = QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0'));
        store.addConduit(creator, "Bench Conduit " + QByteArray::number(i));
        store.setAction(user, zelvanta::settings::packCreatorId(creator.toStdString()),
                        ActionKind::Permanent, i % 4 == 3 ? 3 : 0);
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
