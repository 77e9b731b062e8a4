// The HotSync configuration that the start-up and refresh benchmarks read.
#pragma once

#include "roster.h"
#include "store.h"

#include <QSettings>
#include <QString>

#include <stdexcept>
#include <string>

// One user, `n` conduits, each with a permanent action, so that loading has nothing to write.
inline void writeBenchConfiguration(const QString& path, int n)
{
    using zelvanta::palmcntl::ActionKind;
    using zelvanta::palmcntl::HotSyncStore;
    auto creatorOf = [](int i) { return QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0')); };
    HotSyncStore store(path);
    store.update(
        [n, &creatorOf](QSettings& settings, const zelvanta::palmcntl::Snapshot& current) {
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
    if (store.snapshot().conduits.size() != n)
        throw std::runtime_error("the benchmark configuration did not come out with " +
                                 std::to_string(n) + " conduits");
}
