// The XDG autostart entry behind autostart.h: where it lies and what it holds.
#pragma once

#include <QByteArray>
#include <QString>

namespace zelvanta::autostart
{

// $XDG_CONFIG_HOME/autostart/zelvanta.desktop (~/.config when unset or not absolute).
QString entryPath();

// The entry that starts `program` (an absolute path) with --autostart once the panel is up.
QByteArray entryText(const QString& program);

// Why `program` cannot be named by an entry (not absolute, bytes that are not UTF-8, a control
// character without an escape, an equals sign); empty when it can.
QString unwritableReason(const QString& program);

// The Exec value, as the file holds it, that runs `program` with no arguments: quoted where the
// path needs it, with the string escapes on top.
QString execValue(const QString& program);

} // namespace zelvanta::autostart
