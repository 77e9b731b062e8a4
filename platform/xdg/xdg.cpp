/*
 * Resolves the user's home, configuration, cache and runtime folders from the environment. Each
 * variable passes through absolute(), which accepts only absolute paths and cleans them. home()
 * falls back to the account's entry and then to "/", and the configuration and cache defaults are
 * built on home().
 */
#include "platform/xdg/xdg.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace zelvanta::xdg
{

namespace
{

// The variable's value, cleaned, when it is an absolute path; empty otherwise.
QString absolute(const char* variable)
{
    const QString value = qEnvironmentVariable(variable);
    if (value.isEmpty() || !QDir::isAbsolutePath(value))
        return {};
    // cleanPath drops doubled slashes, "." and "..", so "/home//u/./x/.." becomes "/home/u".
    return QDir::cleanPath(value);
}

} // namespace

QString home()
{
    if (QString set = absolute("HOME"); !set.isEmpty())
        return set;
    std::vector<char> buffer(16384);
    passwd entry = {};
    passwd* found = nullptr;
    // The account's folder is used only when it is absolute, matching the rule for the variables.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return QDir::cleanPath(QFile::decodeName(found->pw_dir));
    // The last resort, when neither HOME nor the account gives an absolute path.
    return QStringLiteral("/");
}

QString configHome()
{
    const QString set = absolute("XDG_CONFIG_HOME");
    return set.isEmpty() ? QDir::cleanPath(home() + QStringLiteral("/.config")) : set;
}

QString cacheHome()
{
    const QString set = absolute("XDG_CACHE_HOME");
    return set.isEmpty() ? QDir::cleanPath(home() + QStringLiteral("/.cache")) : set;
}

QString runtimeDir()
{
    return absolute("XDG_RUNTIME_DIR");
}

} // namespace zelvanta::xdg
