/*
 * Wraps the SQLite C API in owning types. Database holds a connection and prepares its
 * transaction-control statements lazily. Statement holds one prepared statement, and every failing
 * call throws Error. Transaction begins when constructed and rolls back when destroyed unless it
 * was committed. Each Error carries the primary result code and the system errno.
 */
#include "platform/palmcntl/store/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace zelvanta::palmcntl::sql
{

void throwError(sqlite3* db, int rc)
{
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // rc & 0xff keeps only the primary code: SQLITE_IOERR_WRITE (778) becomes SQLITE_IOERR (10).
    // Without a connection, only the text for the code is available.
    throw Error(rc & 0xff, text ? text : "unknown SQLite error", db ? sqlite3_system_errno(db) : 0);
}

Statement::Statement(sqlite3* db, const char* text) : m_db(db)
{
    // With a null tail pointer, only the first statement of `text` is prepared. The persistent
    // flag suits statements that are kept and reused.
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
    // The statement is reset before throwing so it can be stepped again later. Its bindings are
    // kept.
    sqlite3_reset(m_stmt);
    throwError(m_db, rc);
}

void Statement::run()
{
    while (step()) {
    }
    // Clearing the bindings means the next use must bind every parameter afresh.
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::type(int column) const
{
    return sqlite3_column_type(m_stmt, column);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QByteArray Statement::bytes(int column) const
{
    const void* data = sqlite3_column_blob(m_stmt, column);
    // The size is asked after the blob, in the order SQLite requires. A NULL column gives an empty
    // array.
    const int size = sqlite3_column_bytes(m_stmt, column);
    return QByteArray(static_cast<const char*>(data), size);
}

QByteArrayView Statement::view(int column) const
{
    const void* data = sqlite3_column_blob(m_stmt, column);
    // The view points into SQLite's memory and is valid only until the next step, reset or
    // finalize of this statement.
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
    // A failed open can still leave a handle holding the message. The message and errno are taken
    // from it before it is closed.
    if (rc != SQLITE_OK) {
        const Error e(rc & 0xff, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc),
                      m_db ? sqlite3_system_errno(m_db) : 0);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw e;
    }
    // Only primary codes are reported, so failSql compares them directly.
    sqlite3_extended_result_codes(m_db, 0);
}

struct Database::Control {
    // Indexed by ControlStatement; each slot is prepared on its first use by control().
    Statement statements[4];
};

namespace
{
enum ControlStatement { Begin, BeginImmediate, Commit, Rollback };
constexpr const char* ControlText[] = {"BEGIN", "BEGIN IMMEDIATE", "COMMIT", "ROLLBACK"};
} // namespace

Database::Database() = default;

Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_control(std::move(other.m_control))
{
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        // Statements first: a connection closes only once they are finalized.
        m_control.reset();
        sqlite3_close_v2(m_db);
        m_db = std::exchange(other.m_db, nullptr);
        m_control = std::move(other.m_control);
    }
    return *this;
}

Database::~Database()
{
    // The same order as in move assignment: statements are finalized before the connection closes.
    m_control.reset();
    sqlite3_close_v2(m_db);
}

Statement& Database::control(int which)
{
    if (!m_control)
        m_control = std::make_unique<Control>();
    Statement& s = m_control->statements[which];
    if (!s.isPrepared())
        s = prepare(ControlText[which]);
    return s;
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
    // A one-shot statement for a single value. It returns 0 when there is no row and is finalized
    // on return.
    return s.step() ? s.integer(0) : 0;
}

bool Database::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

void Database::setBusyTimeout(int ms)
{
    sqlite3_busy_timeout(m_db, ms);
}

Transaction::Transaction(Database& db, Kind kind) : m_db(&db)
{
    // BEGIN IMMEDIATE takes the write lock at once, so a busy store shows at begin rather than
    // partway through a change. Plain BEGIN takes its locks only as it reads.
    db.control(kind == Kind::Write ? BeginImmediate : Begin).run();
}

Transaction::Transaction(Transaction&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::commit()
{
    m_db->control(Commit).run();
    // After a successful commit the destructor's rollback does nothing. If COMMIT throws, m_db
    // stays set, and the destructor rolls back instead.
    m_db = nullptr;
}

void Transaction::rollback() noexcept
{
    Database* db = std::exchange(m_db, nullptr);
    // SQLite may have rolled back by itself already (after a full disk, an I/O error).
    if (!db || !db->inTransaction())
        return;
    try {
        db->control(Rollback).run();
    } catch (const Error&) {
        // Nothing more to do: the connection ends the transaction when it closes.
    }
}

QByteArray uri(const QByteArray& path, const char* parameters)
{
    // Only what a URI gives a meaning to is encoded; everything else passes as it is.
    QByteArray out = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#')
            out += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        else
            out += c;
    }
    // For example, "/a?b" with "mode=ro" gives "file:/a%3f b?mode=ro" without the space, that is,
    // "file:/a%3fb?mode=ro".
    return out + '?' + parameters;
}

} // namespace zelvanta::palmcntl::sql
