/*
 * Turns store failures into HotSyncError exceptions that name the file in native separators.
 * failSql maps an SQLite error to the reason a user can act on by checking, in order: disk full,
 * read-only, busy or locked, damaged, and finally unreadable or unwritable, depending on whether a
 * write was running. The system errno is checked alongside SQLite's code because SQLite reports
 * many such causes only as a generic I/O error.
 */
#include "platform/palmcntl/store/failure.h"

#include "platform/palmcntl/store/store_file.h"

#include <QDir>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

using namespace zelvanta::settings;

namespace zelvanta::palmcntl
{

void fail(Reason reason, const QString& path, std::vector<std::string> args, const QString& detail)
{
    throw HotSyncError(reason, std::move(args), detail.toStdString(),
                       QDir::toNativeSeparators(path).toStdString());
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void failSql(const sql::Error& e, bool writing, const QString& path, int busyTimeoutMs)
{
    const QString words = QString::fromUtf8(e.what());
    // What the system said beneath SQLite's "disk I/O error" is what the user can act on.
    if (e.systemError() == ENOSPC || e.systemError() == EDQUOT || e.code() == SQLITE_FULL)
        fail(Reason::DiskFull, path);
    if (e.systemError() == EROFS || e.code() == SQLITE_READONLY)
        fail(Reason::ReadOnly, path, {}, whyReadOnly(path, words));
    switch (e.code()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // The wait is given in seconds and keeps its fraction: 5000 ms becomes "5", 2500 ms
        // becomes "2.5". No break is needed because fail never returns.
        fail(Reason::Busy, path, {QString::number(busyTimeoutMs / 1000.0).toStdString()});
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        fail(Reason::Damaged, path, {}, words);
    }
    // Any code not matched above lands here, including the cases the switch falls out of.
    fail(writing ? Reason::Unwritable : Reason::Unreadable, path, {}, words);
}

} // namespace zelvanta::palmcntl
