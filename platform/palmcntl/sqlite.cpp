/*
 * Wraps the SQLite C API in move-only owners: a Database owns one connection and a Statement owns
 * one prepared statement on that connection's handle. Every failing call becomes an Error
 * exception through throwError. The exception carries the primary result code, SQLite's message
 * and, when a connection is at hand, the OS errno. Statements are prepared for reuse: callers
 * bind, step until done, then reset, and run does all three in one go. Column readers are valid
 * only while the statement sits on a row.
 */
#include "platform/palmcntl/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace zelvanta::palmcntl::sql
{

// The connection's message describes its last failure, so it is preferred; with no connection only
// the generic text for the code exists. Masking keeps the primary code: an extended
// SQLITE_IOERR_WRITE (778) becomes 778 & 0xff = 10, SQLITE_IOERR.
void throwError(sqlite3* db, int rc)
{
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw Error(rc & 0xff, text ? text : "unknown SQLite error", db ? sqlite3_system_errno(db) : 0);
}

Statement::Statement(sqlite3* db, const char* text) : m_db(db)
{
    // A length of -1 reads the text up to its NUL. Only the first statement in the text is
    // prepared, because the tail is not asked for.
    const int rc = sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throwError(db, rc);
}

Statement::Statement(Statement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // sqlite3_finalize accepts nullptr, so a moved-from target is released without harm.
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(int i, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(m_stmt, i, value);
    if (rc != SQLITE_OK)
        throwError(m_db, rc);
    return *this;
}

// Parameter indices start at 1. SQLITE_TRANSIENT makes SQLite copy the bytes, so the QByteArray
// may go away right after the call.
Statement& Statement::bind(int i, const QByteArray& bytes)
{
    // An empty name is still a name, not NULL.
    const int rc = sqlite3_bind_blob(m_stmt, i, bytes.isEmpty() ? "" : bytes.constData(),
                                     int(bytes.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throwError(m_db, rc);
    return *this;
}

Statement& Statement::bindText(int i, const QByteArray& utf8)
{
    // Bound as TEXT, not as a blob: SQLite never counts a BLOB equal to a TEXT, and SQL such as
    // kind = 'next' compares against text literals.
    const int rc =
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throwError(m_db, rc);
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Resetting releases what the failed step held, such as its implicit read transaction, before
    // the error is thrown.
    sqlite3_reset(m_stmt);
    throwError(m_db, rc);
}

void Statement::run()
{
    // Every row is drained and discarded, so run also serves statements that return rows.
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing the bindings sets every parameter back to NULL, so a parameter the next use forgets
    // to bind does not keep the previous value.
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QByteArray Statement::bytes(int column) const
{
    // The blob pointer is taken before the size, in the order SQLite asks for. The bytes are
    // copied into an owning array.
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return QByteArray(static_cast<const char*>(data), size);
}

QByteArrayView Statement::view(int column) const
{
    // The view points into SQLite's own buffer, which stays valid only until the next step, reset
    // or finalize.
    const void* data = sqlite3_column_blob(m_stmt, column);
    return QByteArrayView(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, column));
}

Database::Database(const QByteArray& path, int flags)
{
    // Before SQLite's first use in the process: no bulk page cache allocation, which is 20 pages
    // on every connection's first read, several times the whole HotSync configuration. Pages
    // then come one at a time as they are read. Too late once SQLite is initialised: harmless.
    [[maybe_unused]] static const int configured =
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The Error is built before closing, because the message belongs to the handle.
        // sqlite3_open_v2 can return a handle even on failure, and that handle still has to be
        // closed.
        const Error e(rc & 0xff, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc),
                      m_db ? sqlite3_system_errno(m_db) : 0);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw e;
    }
    // With extended codes off, results carry primary codes, which the store's switch on e.code()
    // matches.
    sqlite3_extended_result_codes(m_db, 0);
}

Database::Database(Database&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Database::~Database()
{
    sqlite3_close_v2(m_db);
}

void Database::exec(const char* text)
{
    const int rc = sqlite3_exec(m_db, text, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throwError(m_db, rc);
}

std::int64_t Database::integer(const char* text)
{
    Statement s(m_db, text);
    // No row gives 0. The statement is finalized when s leaves scope.
    return s.step() ? s.integer(0) : 0;
}

bool Database::inTransaction() const
{
    // Autocommit is off only between a BEGIN and its COMMIT or ROLLBACK.
    return m_db && !sqlite3_get_autocommit(m_db);
}

void Database::setBusyTimeout(int ms)
{
    // A locked database is retried for up to ms milliseconds before SQLITE_BUSY is returned.
    sqlite3_busy_timeout(m_db, ms);
}

} // namespace zelvanta::palmcntl::sql
