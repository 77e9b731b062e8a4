// Files and folders that only their user may change: the configuration and everything beside it.
// Another local user who could write one of them could make this user's programs act on a file
// of theirs, so they are made private and refused when someone else could change them.
#pragma once

#include <QString>

namespace zelvanta::xdg
{

// Makes `folder` and the missing folders above it, each readable and writable by this user only
// (0700), whatever the umask. 0, or the errno that stopped it.
int makeOwnFolders(const QString& folder);

// Why another user could change what lies at `path` (followed when a link) or put something else
// in its place: it, or a folder above it up to the home folder, belongs to someone other than this
// user and root, or users other than its owner may write it (a shared folder with the sticky bit,
// such as /tmp, keeps what is in it its owner's). A folder or file writable by the user's own
// private group counts as the user's. Empty when nobody else could.
QString othersMayChange(const QString& path);
// The same for the file open as `fd` whose name is `path`: the file that was opened is judged, not
// whatever bears its name now.
QString othersMayChange(int fd, const QString& path);

} // namespace zelvanta::xdg
