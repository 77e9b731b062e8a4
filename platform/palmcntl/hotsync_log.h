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
// regular file is read: anything else is reported at once (HotSyncError, LogUnreadable).
HotSyncLog readHotSyncLog(const QString& path, qint64 limit = LogShownBytes);
// Copies the whole log to `out`, as long as it was when opened, a piece at a time.
void copyHotSyncLog(const QString& path, std::FILE* out);

// The log opened for a HotSync's lines: before the HotSync takes the store's write lock, and only
// when it is a regular file, so that nothing done with it holds the lock up.
class LogAppender
{
public:
    explicit LogAppender(const QString& path);
    ~LogAppender();
    LogAppender(const LogAppender&) = delete;
    LogAppender& operator=(const LogAppender&) = delete;

    // Appends and flushes to the disk; throws HotSyncError (LogUnwritable).
    void append(const QByteArray& bytes);
    // Cuts the last append off again.
    void takeBack() noexcept;

private:
    void open(int flags);
    [[noreturn]] void fail(int error) const;

    QString m_path;
    int m_fd = -1;
    qint64 m_before = -1; // the size before the last append
};

// The lines a HotSync logs: time, creator, action applied, name (tab separated).
QByteArray hotSyncLogLines(const QVector<AppliedAction>& applied, const QDateTime& when);
QString actionName(std::int32_t code);

// A name or creator as one field of a line: nothing in it can end the field or the line, pass for
// another one, or reorder the line on a terminal. Control characters, line and paragraph
// separators, bidirectional controls, backslashes and bytes that are not UTF-8 are escaped;
// everything else is written as it is.
QByteArray escapedField(QByteArrayView bytes);

} // namespace zelvanta::palmcntl
