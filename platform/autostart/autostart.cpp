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

QString execValue(const QString& program)
{
    // Exec quoting: a path with reserved characters goes in double quotes, with the characters
    // ", `, $ and backslash escaped by a backslash; a literal % is doubled either way.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString value = program;
    value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool quote = false;
    for (QChar c : program)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString q;
        for (QChar c : value) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\'))
                q += QLatin1Char('\\');
            q += c;
        }
        value = QLatin1Char('"') + q + QLatin1Char('"');
    }
    // The desktop entry's own string escapes come on top: a backslash is written twice.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return value;
}

QByteArray entryText(const QString& program)
{
    QByteArray t;
    t += "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Zelvanta\n"
         "Comment=Choose what the next HotSync does with each conduit\n"
         "Comment[de]=Legt fest, was der nächste HotSync mit jedem Conduit tut\n";
    t += "Exec=" + execValue(program).toUtf8() + '\n';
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
