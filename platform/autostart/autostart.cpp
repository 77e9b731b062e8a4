#include "platform/autostart/autostart.h"

#include "platform/xdg/xdg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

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

bool isEnabled()
{
    QFile f(entryPath());
    if (!f.open(QIODevice::ReadOnly))
        return false;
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
    if (!on) {
        QFile f(path);
        if (f.exists() && !f.remove())
            fail(Autostart::tr("Could not remove the autostart entry"), path, f.errorString());
        return;
    }
    if (const QString why = unwritableReason(program); !why.isEmpty())
        fail(Autostart::tr("Could not write the autostart entry"), path, why);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(Autostart::tr("Could not create the autostart folder"), folder,
             Autostart::tr("the folder cannot be made there"));
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        fail(Autostart::tr("Could not write the autostart entry"), path, f.errorString());
    f.write(entryText(program));
    if (!f.commit())
        fail(Autostart::tr("Could not write the autostart entry"), path, f.errorString());
}

} // namespace zelvanta::autostart
