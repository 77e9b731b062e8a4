#include "platform/palmcntl/store/store_file.h"

#include "platform/palmcntl/store/failure.h"
#include "platform/palmcntl/store/sqlite.h"
#include "platform/palmcntl/store/tables.h"

#include "platform/xdg/owned.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace zelvanta::settings;

namespace zelvanta::palmcntl
{

namespace
{

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Flushes a file (or a folder's list of names) to the disk.
bool syncFile(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// What SQLite keeps beside a database while it works on it.
constexpr const char* Beside[] = {"-journal", "-wal", "-shm"};

// Removes a private file of createStore() and what SQLite made beside it; the file last, so that
// SQLite's files without theirs are always leftovers.
void removeTemp(const QByteArray& temp)
{
    for (const char* suffix : Beside)
        ::unlink((temp + suffix).constData());
    ::unlink(temp.constData());
}

constexpr char TempPrefix[] = ".hotsync.db-";
constexpr qsizetype TempNameSize = sizeof TempPrefix - 1 + 6; // mkostemp's XXXXXX

// A write that the system refused, with the reason it gave.
[[noreturn]] void failWrite(int error, const QString& path, const QString& store)
{
    if (error == ENOSPC || error == EDQUOT)
        fail(Reason::DiskFull, store);
    if (error == EROFS || error == EACCES || error == EPERM)
        fail(Reason::ReadOnly, store, {}, whyReadOnly(store, path + ": " + systemError(error)));
    fail(Reason::Unwritable, store, {}, path + ": " + systemError(error));
}

// As this process's user and groups may, not as the user who started it.
bool mayWrite(const QByteArray& path, int mode = W_OK)
{
    return ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0;
}

} // namespace

std::optional<FileIdentity> findStore(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    while (::stat(native.constData(), &st) != 0) {
        const int error = errno;
        if (error != ENOENT)
            fail(Reason::Unreadable, path, {}, systemError(error));
        struct stat link = {};
        if (::lstat(native.constData(), &link) != 0)
            return std::nullopt;
        if (S_ISLNK(link.st_mode))
            fail(Reason::Unreadable, path, {}, QStringLiteral("a link to nothing"));
        // Another process's first store got the name between the two looks: look again.
    }
    if (S_ISDIR(st.st_mode))
        fail(Reason::NotAStore, path, {}, QStringLiteral("a folder"));
    if (!S_ISREG(st.st_mode))
        fail(Reason::NotAStore, path, {}, QStringLiteral("not a regular file"));
    return FileIdentity{st.st_dev, st.st_ino};
}

void checkStoreHeader(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        fail(Reason::Unreadable, path, {}, systemError(errno));
    unsigned char header[100];
    struct stat st = {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const ssize_t n = regular ? ::pread(fd, header, sizeof header, 0) : -1;
    ::close(fd);
    if (!regular)
        fail(Reason::NotAStore, path, {}, QStringLiteral("not a regular file"));
    if (n != ssize_t(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
        fail(Reason::NotAStore, path, {}, QStringLiteral("not an SQLite database"));
    const std::int32_t appId =
        std::int32_t((quint32(header[68]) << 24) | (quint32(header[69]) << 16) |
                     (quint32(header[70]) << 8) | quint32(header[71]));
    if (appId != Tables::ApplicationId)
        fail(Reason::NotAStore, path, {}, QStringLiteral("an SQLite database of another program"));
}

void checkPrivate(const QString& path)
{
    if (const QString why = xdg::othersMayChange(path); !why.isEmpty())
        fail(Reason::Exposed, path, {}, why);
}

void clearLeftovers(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return;
    QSet<QByteArray> temps;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(TempPrefix) && name.size() >= TempNameSize)
            temps.insert(name.left(TempNameSize));
    }
    ::closedir(dir);
    for (const QByteArray& name : std::as_const(temps)) {
        const QByteArray temp = native + '/' + name;
        const int fd = ::open(temp.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            // SQLite's files whose database is gone: its creator died while removing them.
            if (errno == ENOENT)
                removeTemp(temp);
            continue;
        }
        // A creator at work holds its file locked to the end.
        struct stat open = {};
        struct stat named = {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open) == 0 &&
            ::lstat(temp.constData(), &named) == 0 && S_ISREG(open.st_mode) &&
            open.st_ino == named.st_ino && open.st_dev == named.st_dev)
            removeTemp(temp);
        ::close(fd);
    }
}

bool createStore(const QString& path, const Snapshot& content, int busyTimeoutMs)
{
    const QString folder = folderOf(path);
    const QByteArray nativeFolder = QFile::encodeName(folder);
    if (const int error = xdg::makeOwnFolders(folder))
        failWrite(error, folder, path);
    checkPrivate(folder);
    clearLeftovers(folder);
    QByteArray temp;
    int fd = -1;
    // Locked for as long as it is worked on, so that clearLeftovers() in another process keeps
    // its hands off; one that was cleared away before the lock was taken is made anew.
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = nativeFolder + '/' + TempPrefix + "XXXXXX";
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            failWrite(errno, folder, path);
        struct stat open = {};
        struct stat named = {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &open) != 0 ||
            ::stat(temp.constData(), &named) != 0 || open.st_ino != named.st_ino ||
            open.st_dev != named.st_dev) {
            const int error = errno;
            ::close(fd);
            fd = -1;
            if (attempt == 2)
                failWrite(error ? error : ENOENT, QFile::decodeName(temp), path);
        }
    }
    try {
        {
            sql::Database db(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
            Tables::configure(db, busyTimeoutMs);
            Tables::create(db, content);
        }
        if (::fsync(fd) != 0)
            failWrite(errno, QFile::decodeName(temp), path);
        // Only a complete store ever has the name; the first of several first writers wins.
        const bool made = ::link(temp.constData(), QFile::encodeName(path).constData()) == 0;
        const int error = errno;
        removeTemp(temp);
        ::close(fd);
        if (!made && error != EEXIST)
            failWrite(error, path, path);
        if (made)
            syncFile(nativeFolder, O_RDONLY | O_DIRECTORY);
        return made;
    } catch (const sql::Error& e) {
        removeTemp(temp);
        ::close(fd);
        failSql(e, true, path, busyTimeoutMs);
    } catch (...) {
        removeTemp(temp);
        ::close(fd);
        throw;
    }
}

bool readableOnlyInPlace(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(folderOf(path));
    struct stat st = {};
    // SQLite makes its shared-memory file when it can; where there is one, it uses it.
    if (::stat((native + "-shm").constData(), &st) == 0)
        return false;
    struct statvfs fs = {};
    const bool readOnlyMount = ::statvfs(folder.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY);
    if (!readOnlyMount && mayWrite(folder, W_OK | X_OK))
        return false;
    // Committed changes still in the log would be missed by a read of the file alone.
    if (::stat((native + "-wal").constData(), &st) == 0 && st.st_size > 0)
        fail(Reason::Unreadable, path, {},
             QStringLiteral("its write-ahead log %1-wal holds changes that SQLite can read only "
                            "where it may write beside it, in %2")
                 .arg(path, folderOf(path)));
    return true;
}

QString whyReadOnly(const QString& path, const QString& otherwise)
{
    const QString folder = folderOf(path);
    const QByteArray native = QFile::encodeName(path);
    const QByteArray nativeFolder = QFile::encodeName(folder);
    struct statvfs fs = {};
    if (::statvfs(nativeFolder.constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return QStringLiteral("the file system of %1 is mounted read-only").arg(folder);
    QStringList causes;
    if (!mayWrite(native))
        causes << QStringLiteral("the file %1 is not writable for this user").arg(path);
    bool besideMissing = false;
    for (const char* suffix : {"-wal", "-shm"}) {
        const QByteArray beside = native + suffix;
        struct stat st = {};
        if (::stat(beside.constData(), &st) != 0) {
            besideMissing = true;
        } else if (!mayWrite(beside)) {
            causes << QStringLiteral("SQLite's file %1 belongs to another user (user ID %2) and is "
                                     "not writable for this one")
                          .arg(QFile::decodeName(beside))
                          .arg(st.st_uid);
        }
    }
    if (besideMissing && !mayWrite(nativeFolder, W_OK | X_OK))
        causes << QStringLiteral("the folder %1 is not writable for this user, and SQLite needs to "
                                 "make its files there")
                      .arg(folder);
    return causes.isEmpty() ? otherwise : causes.join(QStringLiteral("; "));
}

} // namespace zelvanta::palmcntl
