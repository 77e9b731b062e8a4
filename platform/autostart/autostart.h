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

// The Exec value that runs `program` with no arguments, quoted where the path needs it.
QString execValue(const QString& program);

// Whether the session starts the program: our entry exists and is not hidden.
bool isEnabled();

// Writes or removes the entry. Throws std::runtime_error saying what failed and where.
void setEnabled(bool on, const QString& program);

} // namespace zelvanta::autostart
