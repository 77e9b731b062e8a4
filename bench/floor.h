// SQLite alone on a HotSync store, below everything the store does for a read or a write: the
// floor the benchmarks hold the store's own operations against, and a plain other writer.
#pragma once

#include "platform/palmcntl/store/snapshot.h"
#include "platform/palmcntl/store/sqlite.h"

#include <QString>

#include <cstdint>

namespace zelvanta::palmcntl
{

class BareStore
{
public:
    // `durable`: each commit waits for the disk as the store's own do (synchronous=FULL).
    BareStore(const QString& path, bool durable);

    // One query on the open connection that reads the rows a roster load needs (the users, the
    // conduits in order, their actions) as plain scans; a sum over them, so nothing is skipped.
    std::int64_t readRoster();
    // BEGIN IMMEDIATE, one action row, COMMIT: nothing else.
    void writeAction(std::int32_t userId, const QByteArray& creator, ActionKind kind,
                     std::int32_t value);

private:
    sql::Database m_db;
    sql::Statement m_roster;
    sql::Statement m_write;
};

} // namespace zelvanta::palmcntl
