// The store as a file: what lies at its path, how a new one comes into being whole, and why it
// cannot be written where it cannot.
#pragma once

#include "platform/palmcntl/store/snapshot.h"

#include <QString>

#include <optional>

#include <sys/types.h>

namespace zelvanta::palmcntl
{

// Which file a store is, so that one put in its place is noticed.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The store at `path`, or nothing when there is none yet. Anything else there (a folder, a FIFO,
// a device, a link to nothing) is reported and left alone.
std::optional<FileIdentity> findStore(const QString& path);
// Reads the header's first 100 bytes without SQLite, so that nothing SQLite would add beside a
// file (a journal, a WAL) is ever made for a file that is not a HotSync store.
void checkStoreHeader(const QString& path);

// Refuses (Reason::Exposed) a file or folder that another user could change, or whose folders
// another user could change: nothing is read from it or written to it.
void checkPrivate(const QString& path);

// Removes what a creator of a first store that died left in `folder`: its private file and
// SQLite's files beside it. The files of a creator at work are left alone.
void clearLeftovers(const QString& folder);

// Makes the store at `path` holding `content`, in a private file beside it that gets the store's
// name only when complete: no process ever sees half a store. The folders it makes and the store
// are this user's only (0700, 0600), whatever the umask; a folder another user could change is
// refused. False when another process made the
// store first; theirs is kept.
bool createStore(const QString& path, const Snapshot& content, int busyTimeoutMs);

// Whether the store at `path` can be read only as it lies: SQLite cannot make the shared-memory
// file that reading beside writers needs (a read-only folder or file system), and there is no
// write-ahead log that would need it. Reported when there is such a log.
bool readableOnlyInPlace(const QString& path);

// Why this process cannot write the store at `path`, in words for the user: the file system, the
// file, its folder, or SQLite's own files beside it. `otherwise` when none of them is the cause.
QString whyReadOnly(const QString& path, const QString& otherwise);

} // namespace zelvanta::palmcntl
