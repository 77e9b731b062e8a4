// A small RAII layer over SQLite's C interface: a connection, prepared statements, errors.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace zelvanta::palmcntl::sql
{

// What SQLite said, with its primary result code (SQLITE_BUSY, SQLITE_FULL, ...).
class Error : public std::runtime_error
{
public:
    Error(int code, const std::string& message, int systemError = 0)
        : std::runtime_error(message), m_code(code), m_systemError(systemError)
    {
    }
    int code() const { return m_code; }
    // The errno of the system call that failed beneath, where there was one (ENOSPC, EROFS...).
    int systemError() const { return m_systemError; }

private:
    int m_code;
    int m_systemError;
};

class Statement
{
public:
    Statement() = default;
    Statement(sqlite3* db, const char* text);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // False for a default-made statement that was never prepared.
    bool isPrepared() const { return m_stmt != nullptr; }

    Statement& bind(int i, std::int64_t value);
    Statement& bind(int i, const QByteArray& bytes); // as a BLOB: the bytes as they are
    Statement& bindText(int i, const QByteArray& utf8);
    // True while there is a row to read; false once done. Throws on failure.
    bool step();
    // Runs to the end and makes the statement ready to run again.
    void run();
    void reset();

    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL: what the column holds.
    int type(int column) const;
    std::int64_t integer(int column) const;
    QByteArray bytes(int column) const;
    // The same without a copy: valid until the next step or reset.
    QByteArrayView view(int column) const;

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

class Database
{
public:
    Database();
    // `flags` are sqlite3_open_v2's; throws Error when the file cannot be opened. With
    // SQLITE_OPEN_URI, `path` may be a URI made by uri().
    Database(const QByteArray& path, int flags);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    bool isOpen() const { return m_db != nullptr; }
    void exec(const char* text);
    Statement prepare(const char* text) { return Statement(m_db, text); }
    // The first column of the first row of `text`.
    std::int64_t integer(const char* text);
    bool inTransaction() const;
    void setBusyTimeout(int ms);
    sqlite3* handle() const { return m_db; }

private:
    friend class Transaction;
    // BEGIN, BEGIN IMMEDIATE, COMMIT and ROLLBACK, prepared at their first use.
    struct Control;
    Statement& control(int which);

    sqlite3* m_db = nullptr;
    std::unique_ptr<Control> m_control;
};

// One transaction on a connection: begun when made, kept by commit(), rolled back when it ends
// without one (also while an exception passes).
class Transaction
{
public:
    // Read: BEGIN (a snapshot for reading; the first write would need the write lock). Write:
    // BEGIN IMMEDIATE, the write lock at once, waiting up to the busy timeout for it.
    enum class Kind { Read, Write };

    Transaction(Database& db, Kind kind);
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();
    void rollback() noexcept;
    bool isOpen() const { return m_db != nullptr; }

private:
    Database* m_db;
};

// `path` as a URI for sqlite3_open_v2 with SQLITE_OPEN_URI, with the query `parameters`
// ("immutable=1", ...).
QByteArray uri(const QByteArray& path, const char* parameters);

[[noreturn]] void throwError(sqlite3* db, int rc);

} // namespace zelvanta::palmcntl::sql
