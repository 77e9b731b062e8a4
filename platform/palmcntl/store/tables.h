// The store's tables and every statement on them: the only SQL of the HotSync configuration.
#pragma once

#include "platform/palmcntl/store/snapshot.h"
#include "platform/palmcntl/store/sqlite.h"

#include <cstdint>

namespace zelvanta::palmcntl
{

class Tables
{
public:
    // The layout this program writes; a store with a higher number comes from a newer one.
    static constexpr int SchemaVersion = 1;
    // "HSyn" in the header's application_id: tells our databases from any other.
    static constexpr std::int32_t ApplicationId = 0x4853796e;
    // Where the write-ahead log is cut back to once no reader needs what it holds.
    static constexpr int WalSizeLimit = 1 << 20;

    // What every connection to a store is set up with.
    static void configure(sql::Database& db, int busyTimeoutMs);
    // The schema version in the header; 0 where there is none.
    static std::int64_t schemaVersion(sql::Database& db);
    // Makes the tables in a new, empty database, marks it as ours and stores `content`, in one
    // transaction; then turns on the write-ahead log.
    static void create(sql::Database& db, const Snapshot& content);

    // Prepares the reads; the writes are prepared at the first write (many runs only read).
    explicit Tables(sql::Database& db);

    // SQLite's quick check of every page: damage where no read looks (an index, the free list) is
    // found at open, before a write builds on it. Throws sql::Error (SQLITE_CORRUPT) saying what,
    // in read()'s words where it finds the damage too.
    void quickCheck();

    // Moves with every commit of another connection: a cheap "anything new?".
    std::int64_t dataVersion();
    // The whole content, in the transaction open now. Throws sql::Error (SQLITE_CORRUPT), saying
    // what and where, on content this program never writes: a value that is not a 32-bit whole
    // number, a creator that is not four bytes, an unknown kind, a conduit or action twice.
    Snapshot read();

    void setAction(std::int32_t userId, std::int32_t creatorId, ActionKind kind,
                   std::int32_t value);
    void addConduit(std::int32_t creatorId, const QByteArray& name);
    // With the conduit's actions.
    void removeConduit(std::int32_t creatorId);
    void clearNextSync(std::int32_t userId);

private:
    void prepareWrites();

    sql::Database& m_db;
    sql::Statement m_dataVersion, m_users, m_conduits, m_actions;
    sql::Statement m_setAction, m_addConduit, m_removeActions, m_removeConduit, m_clearNext;
};

} // namespace zelvanta::palmcntl
