#include "platform/xdg/owned.h"

#include "platform/xdg/xdg.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace zelvanta::xdg
{

namespace
{

QString nameOf(const QByteArray& path)
{
    return QFile::decodeName(path);
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The canonical path, without links, "." or ".."; empty when it cannot be resolved.
QByteArray canonical(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    QByteArray out(real);
    std::free(real);
    return out;
}

// The group is the user's own (user private groups, as with umask 002): it bears the user's name,
// is the user's primary group and lists nobody else.
bool privateGroup(gid_t gid, uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd user = {};
    passwd* pw = nullptr;
    if (::getpwuid_r(uid, &user, buffer.data(), buffer.size(), &pw) != 0 || !pw ||
        pw->pw_gid != gid)
        return false;
    const QByteArray userName(pw->pw_name);
    std::vector<char> groupBuffer(65536);
    group entry = {};
    group* gr = nullptr;
    if (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &gr) != 0 || !gr ||
        userName != gr->gr_name)
        return false;
    for (char** member = gr->gr_mem; member && *member; ++member) {
        if (userName != *member)
            return false;
    }
    return true;
}

QString mode(const struct stat& st)
{
    return QStringLiteral("mode %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// What is wrong with one file or folder, in words; empty when only its user and root can change it.
QString problem(const struct stat& st, const QByteArray& path)
{
    const bool folder = S_ISDIR(st.st_mode);
    const QString what = (folder ? QStringLiteral("the folder %1") : QStringLiteral("the file %1"))
                             .arg(nameOf(path));
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return QStringLiteral("%1 belongs to another user (user ID %2)").arg(what).arg(st.st_uid);
    // In a folder with the sticky bit only an entry's owner may rename or remove it.
    if (folder && (st.st_mode & S_ISVTX))
        return {};
    if (st.st_mode & S_IWOTH)
        return QStringLiteral("%1 is writable by every user (%2)").arg(what, mode(st));
    if ((st.st_mode & S_IWGRP) && !privateGroup(st.st_gid, st.st_uid))
        return QStringLiteral("%1 is writable by the users of group ID %2 (%3)")
            .arg(what)
            .arg(st.st_gid)
            .arg(mode(st));
    return {};
}

// The folders from `folder` up to the home folder (or to the root where it is not under home).
QString foldersProblem(QByteArray folder)
{
    const QByteArray home = canonical(QFile::encodeName(xdg::home()));
    // A folder still to be made: judge the ones that are there.
    QByteArray real = canonical(folder);
    while (real.isEmpty() && folder != "/") {
        folder = parentOf(folder);
        real = canonical(folder);
    }
    for (;;) {
        struct stat st = {};
        if (::stat(real.constData(), &st) != 0)
            return QStringLiteral("the folder %1 cannot be examined: %2")
                .arg(nameOf(real), QString::fromLocal8Bit(std::strerror(errno)));
        if (QString why = problem(st, real); !why.isEmpty())
            return why;
        if (real == home || real == "/")
            return {};
        real = parentOf(real);
    }
}

} // namespace

int makeOwnFolders(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat st = {};
    if (::stat(native.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const qsizetype slash = native.lastIndexOf('/');
    if (slash > 0) {
        if (const int error = makeOwnFolders(QFile::decodeName(native.left(slash))))
            return error;
    }
    if (::mkdir(native.constData(), 0700) != 0)
        return errno == EEXIST ? 0 : errno;
    // A umask that takes the user's own bits away too.
    if (::stat(native.constData(), &st) == 0 && (st.st_mode & 07777) != 0700 &&
        ::chmod(native.constData(), 0700) != 0)
        return errno;
    return 0;
}

QString othersMayChange(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(native.constData(), &st) != 0)
        return foldersProblem(parentOf(native));
    const QByteArray real = canonical(native);
    if (QString why = problem(st, real.isEmpty() ? native : real); !why.isEmpty())
        return why;
    return foldersProblem(parentOf(real.isEmpty() ? native : real));
}

QString othersMayChange(int fd, const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return QStringLiteral("the file %1 cannot be examined: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (QString why = problem(st, native); !why.isEmpty())
        return why;
    return foldersProblem(parentOf(native));
}

} // namespace zelvanta::xdg
