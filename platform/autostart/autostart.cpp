#include "platform/autostart/autostart.h"

#include "platform/autostart/autostart_xdg.h"
#include "platform/xdg/owned.h"
#include "platform/xdg/xdg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvanta::autostart
{

namespace
{

struct Autostart {
    Q_DECLARE_TR_FUNCTIONS(Autostart)
};

[[noreturn]] void fail(const QString& what, const QString& path, const QString& why)
{
    throw std::runtime_error(
        QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), why).toStdString());
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of `bytes` to the disk.
bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            return false;
        done += n > 0 ? n : 0;
    }
    return ::fsync(fd) == 0;
}

} // namespace

QString entryPath()
{
    return xdg::configHome() + QStringLiteral("/autostart/zelvanta.desktop");
}

QString unwritableReason(const QString& program)
{
    if (!QDir::isAbsolutePath(program))
        return Autostart::tr("the program's path is not absolute");
    for (QChar c : program) {
        // Where the path had bytes that are not UTF-8, only their replacement is left.
        if (c == QChar::ReplacementCharacter)
            return Autostart::tr("the program's path is not UTF-8");
        // A string value has escapes for tab, newline and carriage return only.
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
             c != QLatin1Char('\r')) ||
            c.unicode() == 0x7f)
            return Autostart::tr("the program's path holds a control character");
        // The executable's path must not hold one, quoted or not.
        if (c == QLatin1Char('='))
            return Autostart::tr("the program's path holds an equals sign");
    }
    return {};
}

QString execValue(const QString& program)
{
    // Exec quoting: a path with reserved characters goes in double quotes, with the characters
    // ", `, $ and backslash escaped by a backslash; a literal % is doubled either way.
    static const QString reserved = QStringLiteral(" \t\n\r\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (QChar c : program)
        quote = quote || reserved.contains(c);
    QString value;
    if (quote)
        value += QLatin1Char('"');
    for (QChar c : program) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                      c == QLatin1Char('\\')))
            value += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            value += QLatin1Char('%');
        value += c;
    }
    if (quote)
        value += QLatin1Char('"');
    // The string escapes of every value come on top, so that the entry stays one line per key.
    QString escaped;
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray entryText(const QString& program)
{
    QByteArray t;
    t += "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Zelvanta\n"
         "Comment=Choose what the next HotSync does with each conduit\n"
         "Comment[de]=Legt fest, was der nächste HotSync mit jedem Conduit tut\n";
    // Told that the session started it: a login brings the panel late.
    t += "Exec=" + execValue(program).toUtf8() + " --autostart\n";
    t += "Icon=zelvanta\n"
         "Terminal=false\n"
         // Panels start tray programs after themselves when told so.
         "X-GNOME-Autostart-enabled=true\n"
         "X-GNOME-Autostart-Delay=5\n"
         "X-KDE-autostart-after=panel\n"
         "X-LXQt-Need-Tray=true\n";
    return t;
}

QString menuCaption()
{
    return Autostart::tr("Start with the &desktop");
}

bool isEnabled()
{
    // Only a regular file of the user's own, never what a link in its place leads to.
    const QString path = entryPath();
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st = {};
    QFile f;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !xdg::othersMayChange(fd, path).isEmpty() ||
        !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // A session manager switches an entry off by hiding it.
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
            return false;
    }
    return true;
}

void setEnabled(bool on, const QString& program)
{
    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (!on) {
        if (::lstat(native.constData(), &st) != 0 && errno == ENOENT)
            return;
        if (const QString why = xdg::othersMayChange(folder); !why.isEmpty())
            fail(Autostart::tr("Could not remove the autostart entry"), path, why);
        // A link goes itself; what it leads to stays.
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            fail(Autostart::tr("Could not remove the autostart entry"), path, systemError(errno));
        return;
    }
    if (const QString why = unwritableReason(program); !why.isEmpty())
        fail(Autostart::tr("Could not write the autostart entry"), path, why);
    if (xdg::makeOwnFolders(folder) != 0)
        fail(Autostart::tr("Could not create the autostart folder"), folder,
             Autostart::tr("the folder cannot be made there"));
    if (const QString why = xdg::othersMayChange(folder); !why.isEmpty())
        fail(Autostart::tr("Could not write the autostart entry"), path, why);
    // Written whole under a name of its own (0600), then given the entry's name: a link in its
    // place is replaced, never written through.
    QByteArray temp = QFile::encodeName(folder) + "/.zelvanta.desktop-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        fail(Autostart::tr("Could not write the autostart entry"), path, systemError(errno));
    const bool written = writeAll(fd, entryText(program));
    const int error = errno;
    ::close(fd);
    if (!written || ::rename(temp.constData(), native.constData()) != 0) {
        const int why = written ? errno : error;
        ::unlink(temp.constData());
        fail(Autostart::tr("Could not write the autostart entry"), path, systemError(why));
    }
}

} // namespace zelvanta::autostart
