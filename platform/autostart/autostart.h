// Starting with the desktop session: on Linux the XDG autostart entry of the current user, on
// Windows the user's Run registry value.
#pragma once

#include <QByteArray>
#include <QString>

namespace zelvanta::autostart
{

// Whether the session starts the program: our entry exists and is not hidden or switched off.
bool isEnabled();

// Writes or removes the entry. Throws std::runtime_error saying what failed and where; a program
// the entry cannot name is refused so, leaving an entry already there as it was.
void setEnabled(bool on, const QString& program);

#ifdef Q_OS_WIN
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run, value "Zelvanta".
inline constexpr wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where the Task Manager and the Settings app keep an entry switched off (first byte odd).
inline constexpr wchar_t ApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr wchar_t ValueName[] = L"Zelvanta";

// The command the Run value holds for `program` (an absolute path, either kind of slash): the
// path with backslashes, in double quotes.
QString runCommand(const QString& program);
#else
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
#endif

} // namespace zelvanta::autostart
