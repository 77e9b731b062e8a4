/*
 * Opens an existing SQLite database directly and prepares two statements once: a roster scan over
 * three tables and a single-row action upsert. readRoster steps through every row and resets the
 * statement so it can run again. writeAction binds and runs the upsert inside its own write
 * transaction.
 */
#include "bench/floor.h"

#include <QFile>

#include <sqlite3.h>

namespace zelvanta::palmcntl
{

BareStore::BareStore(const QString& path, bool durable)
    : m_db(QFile::encodeName(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX)
{
    m_db.setBusyTimeout(5000);
    m_db.exec(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    m_roster = m_db.prepare("SELECT 0, id, name, NULL FROM users UNION ALL "
                            "SELECT 1, creator, name, NULL FROM conduits UNION ALL "
                            "SELECT 2, creator, kind, value FROM actions");
    // A second write for the same user, creator and kind replaces the stored value instead of
    // adding a row.
    m_write =
        m_db.prepare("INSERT INTO actions(user_id, creator, kind, value) VALUES (?, ?, ?, ?) "
                     "ON CONFLICT (user_id, creator, kind) DO UPDATE SET value = excluded.value");
}

std::int64_t BareStore::readRoster()
{
    std::int64_t sum = 0;
    while (m_roster.step())
        sum += m_roster.bytes(1).size() + m_roster.bytes(2).size() + m_roster.integer(3);
    // Resetting after the last row lets the next call scan from the start again.
    m_roster.reset();
    return sum;
}

void BareStore::writeAction(std::int32_t userId, const QByteArray& creator, ActionKind kind,
                            std::int32_t value)
{
    sql::Transaction t(m_db, sql::Transaction::Kind::Write);
    m_write.bind(1, userId).bind(2, creator);
    m_write.bindText(3, kind == ActionKind::Permanent ? "permanent" : "next").bind(4, value);
    m_write.run();
    t.commit();
}

} // namespace zelvanta::palmcntl
