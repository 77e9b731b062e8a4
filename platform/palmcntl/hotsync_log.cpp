#include "platform/palmcntl/hotsync_log.h"

#include "platform/palmcntl/store/failure.h"

#include "settings/sync_action.h"

#include "platform/xdg/owned.h"
#include "settings/hotsync_error.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelvanta::settings;

namespace zelvanta::palmcntl
{

namespace
{

[[noreturn]] void failLog(Reason reason, const QString& path, const QString& detail)
{
    fail(reason, path, {}, detail);
}

QString notRegular()
{
    return QStringLiteral("not a regular file");
}

// Refuses a log at `path` that is not a regular file of this user's: looked at without following
// a link, so that a FIFO or a device is never opened and a link never leads elsewhere.
void checkEntry(const QString& path, Reason reason, const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        failLog(reason, path, QStringLiteral("not a regular file but a symbolic link"));
    if (!S_ISREG(st.st_mode))
        failLog(reason, path, notRegular());
}

// The log at `path` opened with `flags`, never through a link; -1 when there is none and `flags`
// do not make one. What was opened is checked: a regular file only this user (or root) can change.
int openLog(const QString& path, int flags, Reason reason)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) == 0)
        checkEntry(path, reason, st);
    else if (errno != ENOENT)
        failLog(reason, path, QString::fromLocal8Bit(std::strerror(errno)));
    else if (!(flags & O_CREAT))
        return -1;
    const int fd =
        ::open(native.constData(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT && !(flags & O_CREAT))
            return -1;
        if (error == ELOOP)
            failLog(reason, path, QStringLiteral("not a regular file but a symbolic link"));
        failLog(reason, path, QString::fromLocal8Bit(std::strerror(error)));
    }
    // Replaced between the two looks: what was opened counts.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const QString why = regular ? xdg::othersMayChange(fd, path) : QString();
    if (!regular || !why.isEmpty()) {
        ::close(fd);
        if (!regular)
            failLog(reason, path, notRegular());
        failLog(Reason::LogExposed, path, why);
    }
    return fd;
}

// The log opened for reading when it is a regular file; -1 when there is none yet.
int openForReading(const QString& path, struct stat& st)
{
    const int fd = openLog(path, O_RDONLY, Reason::LogUnreadable);
    if (fd >= 0)
        ::fstat(fd, &st);
    return fd;
}

// Reads [offset, offset + size) or up to the end of the file, whichever comes first.
QByteArray readAt(int fd, qint64 offset, qint64 size, const QString& path)
{
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, std::size_t(bytes.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            failLog(Reason::LogUnreadable, path, QString::fromLocal8Bit(std::strerror(error)));
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

// Line and paragraph separators, and the characters that reorder text around them.
bool breaksOrReorders(char32_t cp)
{
    return cp == 0x2028 || cp == 0x2029 || cp == 0x061c || cp == 0x200e || cp == 0x200f ||
           (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

} // namespace

HotSyncLog readHotSyncLog(const QString& path, qint64 limit)
{
    HotSyncLog log;
    log.path = path;
    struct stat st = {};
    const int fd = openForReading(path, st);
    if (fd < 0)
        return log;
    log.size = st.st_size;
    qint64 start = std::max<qint64>(0, st.st_size - limit);
    // One byte before, to see whether the part begins a line.
    QByteArray bytes =
        readAt(fd, start > 0 ? start - 1 : 0, st.st_size - start + (start > 0), path);
    ::close(fd);
    if (start > 0) {
        // A line longer than the whole part is shown from where the part begins.
        const qsizetype newline = bytes.indexOf('\n');
        const qsizetype skip = newline < 0 ? 1 : newline + 1;
        bytes.remove(0, skip);
        start += skip - 1;
    }
    log.omitted = start;
    log.text = QString::fromUtf8(bytes);
    return log;
}

void copyHotSyncLog(const QString& path, std::FILE* out)
{
    struct stat st = {};
    const int fd = openForReading(path, st);
    if (fd < 0)
        return;
    constexpr qint64 Piece = 1 << 16;
    for (qint64 offset = 0; offset < st.st_size; offset += Piece) {
        const QByteArray bytes = readAt(fd, offset, std::min(Piece, st.st_size - offset), path);
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out);
        if (bytes.size() < std::min(Piece, st.st_size - offset))
            break;
    }
    ::close(fd);
}

LogAppender::LogAppender(const QString& path) : m_path(path)
{
    // A log that is not there yet is made at the first append: a HotSync that is refused leaves
    // none behind.
    m_fd = openLog(path, O_WRONLY | O_APPEND, Reason::LogUnwritable);
}

LogAppender::~LogAppender()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void LogAppender::append(const QByteArray& bytes)
{
    if (m_fd < 0)
        m_fd = openLog(m_path, O_WRONLY | O_APPEND | O_CREAT, Reason::SyncNotLogged);
    const off_t before = ::lseek(m_fd, 0, SEEK_END);
    qsizetype done = 0;
    int error = 0;
    while (done < bytes.size() && !error) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += n;
    }
    if (!error && ::fsync(m_fd) != 0)
        error = errno;
    if (!error)
        return;
    QString detail = QString::fromLocal8Bit(std::strerror(error));
    // Half a record is taken back; where even that fails, the user is told what is left.
    if (done > 0 && before >= 0 && (::ftruncate(m_fd, before) != 0 || ::fsync(m_fd) != 0))
        detail += QStringLiteral("; the %1 bytes already written could not be taken back (%2)")
                      .arg(done)
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
    failLog(Reason::SyncNotLogged, m_path, detail);
}

// The HotSync side's own words for what it applied, in its log.
QString actionName(std::int32_t code)
{
    using settings::SyncAction;
    switch (SyncAction(code)) {
    case SyncAction::Synchronize:
        return QStringLiteral("Synchronize");
    case SyncAction::DesktopOverwritesHandheld:
        return QStringLiteral("Desktop overwrites Handheld");
    case SyncAction::HandheldOverwritesDesktop:
        return QStringLiteral("Handheld overwrites Desktop");
    case SyncAction::DoNothing:
        return QStringLiteral("Do nothing");
    case SyncAction::NotSet:
        break;
    }
    return QStringLiteral("action %1").arg(code);
}

QByteArray hotSyncLogLines(const QVector<AppliedAction>& applied, const QDateTime& when)
{
    // With the offset from UTC, so that lines from before and after a clock change (or from
    // another time zone) can be told apart and ordered.
    const QByteArray stamp =
        when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate).toUtf8();
    QByteArray lines;
    for (const AppliedAction& a : applied) {
        lines += stamp + '\t' + escapedField(a.creator.toUtf8()) + '\t' +
                 actionName(a.action).toUtf8() + '\t' + escapedField(a.name) + '\n';
    }
    return lines;
}

QByteArray escapedField(QByteArrayView bytes)
{
    constexpr char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        int len = 0;
        if (c >= 0x20 && c < 0x7f)
            len = 1;
        else if (c >= 0xc2 && c <= 0xdf)
            len = 2;
        else if (c >= 0xe0 && c <= 0xef)
            len = 3;
        else if (c >= 0xf0 && c <= 0xf4)
            len = 4;
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k)
            ok = (p[i + k] & 0xc0) == 0x80;
        if (ok && len == 3) {
            // No overlong forms, no surrogates.
            ok = !(c == 0xe0 && p[i + 1] < 0xa0) && !(c == 0xed && p[i + 1] >= 0xa0);
        } else if (ok && len == 4) {
            ok = !(c == 0xf0 && p[i + 1] < 0x90) && !(c == 0xf4 && p[i + 1] >= 0x90);
        }
        // C1 control characters (U+0080..U+009F) are control characters too.
        if (ok && len == 2 && c == 0xc2 && p[i + 1] < 0xa0)
            ok = false;
        if (ok && len == 2)
            ok = !breaksOrReorders(char32_t(((c & 0x1f) << 6) | (p[i + 1] & 0x3f)));
        if (ok && len == 3)
            ok = !breaksOrReorders(
                char32_t(((c & 0x0f) << 12) | ((p[i + 1] & 0x3f) << 6) | (p[i + 2] & 0x3f)));
        if (ok && c == '\\') {
            out += "\\\\";
            ++i;
        } else if (ok) {
            out.append(bytes.data() + i, len);
            i += len;
        } else if (c == '\t') {
            out += "\\t", ++i;
        } else if (c == '\n') {
            out += "\\n", ++i;
        } else if (c == '\r') {
            out += "\\r", ++i;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
            ++i;
        }
    }
    return out;
}

} // namespace zelvanta::palmcntl
