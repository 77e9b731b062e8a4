/*
 * Keeps the program starting with the Windows session through a string value under the current
 * user's Run key, and reads the Task Manager's approval mark stored beside it. Writing or removing
 * the value also clears that mark, so a switch-off made earlier does not linger. Failures become
 * std::runtime_error naming the registry place and the system's own message text.
 */
#include "platform/autostart/autostart.h"

#include "platform/autostart/autostart_registry.h"

#include <QCoreApplication>
#include <QDir>

#include <stdexcept>

#include <windows.h>

namespace zelvanta::autostart
{

namespace
{

// Gives the tr calls a translation context, since these free functions belong to no QObject.
struct Autostart {
    Q_DECLARE_TR_FUNCTIONS(Autostart)
};

// FormatMessageW allocates the buffer itself; with no system text, len is 0, and the message falls
// back to the bare numeric code so it is never empty.
QString systemText(LSTATUS code)
{
    wchar_t* buffer = nullptr;
    const DWORD len = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = len ? QString::fromWCharArray(buffer, int(len)).trimmed() : QString();
    LocalFree(buffer);
    return text.isEmpty() ? QStringLiteral("error %1").arg(code) : text;
}

// Builds text such as HKEY_CURRENT_USER\<key>\Zelvanta for error messages.
QString place(const wchar_t* key)
{
    return QStringLiteral("HKEY_CURRENT_USER\\%1\\%2")
        .arg(QString::fromWCharArray(key), QString::fromWCharArray(ValueName));
}

[[noreturn]] void fail(const QString& what, const wchar_t* key, LSTATUS code)
{
    throw std::runtime_error(
        QStringLiteral("%1 %2: %3").arg(what, place(key), systemText(code)).toStdString());
}

// Absent is as good as removed.
LSTATUS removeValue(const wchar_t* key)
{
    const LSTATUS rc = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, ValueName);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

} // namespace

QString runCommand(const QString& program)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(program) + QLatin1Char('"');
}

QString menuCaption()
{
    return Autostart::tr("Start with &Windows");
}

bool isEnabled()
{
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, ValueName,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, nullptr,
                     nullptr) != ERROR_SUCCESS)
        return false;
    // Switched off in the Task Manager, the value stays and a mark beside it says so.
    BYTE approval[12] = {};
    DWORD size = sizeof approval;
    const LSTATUS rc = RegGetValueW(HKEY_CURRENT_USER, ApprovedKey, ValueName, RRF_RT_REG_BINARY,
                                    nullptr, approval, &size);
    // Only an odd first byte means switched off; a missing, unreadable or empty mark leaves the
    // entry on.
    return !(rc == ERROR_SUCCESS && size > 0 && (approval[0] & 1));
}

void setEnabled(bool on, const QString& program)
{
    if (!on) {
        if (const LSTATUS rc = removeValue(RunKey); rc != ERROR_SUCCESS)
            fail(Autostart::tr("Could not remove the autostart entry"), RunKey, rc);
        // Its result is ignored: the Run value is already gone, so a mark left behind switches
        // nothing off.
        removeValue(ApprovedKey);
        return;
    }
    const std::wstring command = runCommand(program).toStdWString();
    // The byte count includes the terminating null, as REG_SZ data needs it.
    const LSTATUS rc =
        RegSetKeyValueW(HKEY_CURRENT_USER, RunKey, ValueName, REG_SZ, command.c_str(),
                        DWORD((command.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS)
        fail(Autostart::tr("Could not write the autostart entry"), RunKey, rc);
    // An entry switched off earlier would stay off.
    if (const LSTATUS approved = removeValue(ApprovedKey); approved != ERROR_SUCCESS)
        fail(Autostart::tr("Could not write the autostart entry"), ApprovedKey, approved);
}

} // namespace zelvanta::autostart
