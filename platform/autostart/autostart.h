// Starting with the desktop session: on Linux the XDG autostart entry of the current user, on
// Windows the user's Run registry value.
#pragma once

#include <QString>

namespace zelvanta::autostart
{

// The caption of the menu item that switches it, in the user's language: what the user starts
// with on this platform.
QString menuCaption();

// Whether the session starts the program: our entry exists and is not hidden or switched off. On
// Linux only a regular file of the user's counts, never what a link in its place leads to.
bool isEnabled();

// Writes or removes the entry. Throws std::runtime_error saying what failed and where; a program
// the entry cannot name is refused so, leaving an entry already there as it was. On Linux the entry
// and its folder are the user's only (0600, 0700), whatever the umask; a link in the entry's place
// is never followed, and a folder another user could change is refused before it is written.
void setEnabled(bool on, const QString& program);

} // namespace zelvanta::autostart
