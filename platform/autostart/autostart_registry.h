// The Run registry value behind autostart.h on Windows: where it lies and what it holds.
#pragma once

#include <QString>

namespace zelvanta::autostart
{

// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run, value "Zelvanta".
inline constexpr wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Where the Task Manager and the Settings app keep an entry switched off (first byte odd).
inline constexpr wchar_t ApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr wchar_t ValueName[] = L"Zelvanta";

// The command the Run value holds for `program` (an absolute path, either kind of slash): the
// path with backslashes, in double quotes.
QString runCommand(const QString& program);

} // namespace zelvanta::autostart
