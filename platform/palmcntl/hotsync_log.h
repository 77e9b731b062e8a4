// The HotSync log beside the store: read in a bounded way, appended to by a HotSync, and the way a
// name is written as one field of one of its lines.
#pragma once

#include "platform/palmcntl/store/snapshot.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVector>

#include <cstdio>

namespace zelvanta::palmcntl
{

// What of the log is shown: its last part at most, from the start of a line.
struct HotSyncLog {
    QString text;
    QString path;
    qint64 omitted = 0; // bytes at the start that are not in `text`
    qint64 size = 0;    // of the whole log
};

// How much of a long log is shown.
inline constexpr qint64 LogShownBytes = 1 << 20;

// Reads the HotSync log (empty when there is none yet), at most its last `limit` bytes. Only a
// regular file of this user's is read, never through a link: anything else is reported at once
// (HotSyncError: LogUnreadable, LogExposed).
HotSyncLog readHotSyncLog(const QString& path, qint64 limit = LogShownBytes);
// Copies the whole log to `out`, as long as it was when opened, a piece at a time.
void copyHotSyncLog(const QString& path, std::FILE* out);

// The log opened for a HotSync's lines before the HotSync takes the store's write lock, so that a
// log that is refused (not a regular file, a symbolic link, one that another user could change)
// clears nothing and holds nothing up. The lines are appended once the HotSync is committed: a
// process killed in between loses them, it never logs a HotSync that did not take place.
class LogAppender
{
public:
    explicit LogAppender(const QString& path);
    ~LogAppender();
    LogAppender(const LogAppender&) = delete;
    LogAppender& operator=(const LogAppender&) = delete;

    // Appends and flushes to the disk. On failure, what was written of `bytes` is cut off again
    // and HotSyncError (SyncNotLogged) says why, and whether that failed too.
    void append(const QByteArray& bytes);

private:
    QString m_path;
    int m_fd = -1;
};

// The lines a HotSync logs: time (with its offset from UTC), creator, action applied, name (tab
// separated).
QByteArray hotSyncLogLines(const QVector<AppliedAction>& applied, const QDateTime& when);
QString actionName(std::int32_t code);

// A name or creator as one field of a line: nothing in it can end the field or the line, pass for
// another one, or reorder the line on a terminal. Control characters, line and paragraph
// separators, bidirectional controls, backslashes and bytes that are not UTF-8 are escaped;
// everything else is written as it is.
QByteArray escapedField(QByteArrayView bytes);

} // namespace zelvanta::palmcntl
