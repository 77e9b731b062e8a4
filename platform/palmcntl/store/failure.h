// How the store reports a failure: as a HotSyncError naming the file it concerns.
#pragma once

#include "platform/palmcntl/store/sqlite.h"
#include "settings/hotsync_error.h"

#include <QString>

#include <string>
#include <vector>

namespace zelvanta::palmcntl
{

[[noreturn]] void fail(settings::Reason reason, const QString& path,
                       std::vector<std::string> args = {}, const QString& detail = {});
// What SQLite said, as the reason a user can act on: busy, the disk full, read-only, damaged...
[[noreturn]] void failSql(const sql::Error& e, bool writing, const QString& path,
                          int busyTimeoutMs);
// The system's words for an errno.
QString systemError(int error);

} // namespace zelvanta::palmcntl
