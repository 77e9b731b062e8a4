// Starting with the desktop session: the XDG autostart entry of the current user.
#pragma once

#include <QByteArray>
#include <QString>

namespace zelvanta::autostart
{

// $XDG_CONFIG_HOME/autostart/zelvanta.desktop (~/.config when unset or not absolute).
QString entryPath();

// The entry that starts `program` (an absolute path) once the panel is up.
QByteArray entryText(const QString& program);

// Why `program` cannot be named by an entry (not absolute, bytes that are not UTF-8, a control
// character without an escape, an equals sign); empty when it can.
QString unwritableReason(const QString& program);

// The Exec value, as the file holds it, that runs `program` with no arguments: quoted where the
// path needs it, with the string escapes on top.
QString execValue(const QString& program);

// Whether the session starts the program: our entry exists and is not hidden.
bool isEnabled();

// Writes or removes the entry. Throws std::runtime_error saying what failed and where; a program
// the entry cannot name is refused so, leaving an entry already there as it was.
void setEnabled(bool on, const QString& program);

} // namespace zelvanta::autostart
