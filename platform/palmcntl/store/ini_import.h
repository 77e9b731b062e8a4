// The INI file that earlier versions kept through QSettings, imported once into a new store.
#pragma once

#include "platform/palmcntl/store/snapshot.h"

#include <QString>

namespace zelvanta::palmcntl
{

// The content of the INI file at `iniPath`. A file that cannot be taken whole (unreadable,
// unparsable, no desktop user, a name that is not a text) is refused with the reason, naming it.
Snapshot readIni(const QString& iniPath);

// Makes the store at `storePath` from the INI file at `iniPath` and renames that to
// "hotsync.ini.imported"; false when there is no INI file. A refused INI stays where it is, and
// no store is made from it.
bool importIni(const QString& iniPath, const QString& storePath, int busyTimeoutMs);

} // namespace zelvanta::palmcntl
