// A StatusNotifier host of our own for the D-Bus tray test: it registers the watcher that KDE,
// XFCE, LXQt and GNOME's AppIndicator extension run, and does what such a host does with an item
// (activate it, read and click its exported menu).
//
//   sni_host watch READY ITEMS   be the watcher; write READY once the name is ours, and one line
//                                "SERVICE PATH" to ITEMS for every item that registers
//   sni_host activate|secondary SERVICE PATH
//   sni_host contextmenu SERVICE PATH
//   sni_host menu SERVICE PATH   the exported menu, one item a line: ID TYPE TOGGLE-STATE LABEL
//   sni_host click SERVICE PATH LABEL
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace
{

// The watcher claims this well-known bus name; items and their menus are addressed through the two
// interface names.
const QString WatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString MenuInterface = QStringLiteral("com.canonical.dbusmenu");

void appendLine(const QString& file, const QString& line)
{
    // The file is opened for each line, so lines pile up across registrations and the reader can
    // watch the file while the watcher runs. A file that fails to open is skipped without notice.
    QFile f(file);
    if (f.open(QIODevice::Append)) {
        f.write((line + QLatin1Char('\n')).toUtf8());
        f.close();
    }
}

} // namespace

// Only the slots, properties and signals declared here are exported. hostRegistered always answers
// true, so items take it that a host is present.
class Watcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit Watcher(QString itemsFile) : m_itemsFile(std::move(itemsFile)) {}
    QStringList items() const { return m_items; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    // ":1.42" gives bus ":1.42" at "/StatusNotifierItem". "/org/x" takes the bus from the caller's
    // unique name, which message() only holds during a D-Bus call. A repeated registration is
    // recorded again.
    void RegisterStatusNotifierItem(const QString& service)
    {
        // An item names either its bus name (object at the usual path) or its object path.
        QString bus = service;
        QString path = QStringLiteral("/StatusNotifierItem");
        if (service.startsWith(QLatin1Char('/'))) {
            bus = message().service();
            path = service;
        }
        // The property list joins bus and path with no separator, while the file line separates
        // them with a space.
        m_items << bus + path;
        appendLine(m_itemsFile, bus + QLatin1Char(' ') + path);
        Q_EMIT StatusNotifierItemRegistered(bus + path);
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    QString m_itemsFile;
    QStringList m_items;
};

namespace
{

// Prints the reason and returns 1, so callers can end with return fail(...) as their exit status.
int fail(const QString& why)
{
    std::fprintf(stderr, "sni_host: %s\n", qPrintable(why));
    return 1;
}

QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    // Blocks for up to 5000 ms; a timeout or remote error comes back as an error message, so
    // callers check type().
    return QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
}

QVariant property(const QString& service, const QString& path, const QString& interface,
                  const QString& name, QString* error)
{
    // Goes through the standard Properties.Get; on error it fills *error, which must not be null,
    // and returns an invalid QVariant.
    const QDBusMessage r = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("Get"), {interface, name});
    if (r.type() != QDBusMessage::ReplyMessage) {
        *error = r.errorMessage();
        return {};
    }
    // The reply's first argument is a variant wrapping the property's value.
    return r.arguments().value(0).value<QDBusVariant>().variant();
}

struct MenuItem {
    int id = 0;
    QVariantMap props;
};

// Reads one (ia{sv}av) node of a dbusmenu layout and its children, depth first.
void readNode(const QDBusArgument& arg, QList<MenuItem>& out, int depth)
{
    MenuItem item;
    arg.beginStructure();
    arg >> item.id;
    arg >> item.props;
    arg.beginArray();
    QList<QDBusVariant> children;
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        children << child;
    }
    arg.endArray();
    arg.endStructure();
    // Depth 0 is the layout root, which is not itself an item, so only its descendants are listed,
    // in preorder.
    if (depth > 0)
        out << item;
    // Children are collected first because the structure and array must be closed before reading
    // the nested arguments each child variant holds.
    for (const QDBusVariant& c : children)
        readNode(c.variant().value<QDBusArgument>(), out, depth + 1);
}

// Returns 0 or fail's 1, and hands back the menu path because Event must be sent to it later.
int menuItems(const QString& service, const QString& path, QList<MenuItem>& items,
              QString& menuPath)
{
    QString error;
    const QVariant menu = property(service, path, ItemInterface, QStringLiteral("Menu"), &error);
    if (!error.isEmpty())
        return fail(QStringLiteral("reading Menu: ") + error);
    menuPath = menu.value<QDBusObjectPath>().path();
    // "/NO_DBUSMENU" is the value an item exports when it has no menu.
    if (menuPath.isEmpty() || menuPath == QStringLiteral("/NO_DBUSMENU"))
        return fail(QStringLiteral("the item exports no menu (Menu is \"%1\")").arg(menuPath));
    // A host tells the menu it is about to be shown before it reads it.
    call(service, menuPath, MenuInterface, QStringLiteral("AboutToShow"), {0});
    const QDBusMessage r =
        call(service, menuPath, MenuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().size() < 2)
        return fail(QStringLiteral("GetLayout: ") + r.errorMessage());
    readNode(r.arguments().at(1).value<QDBusArgument>(), items, 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments().mid(1);
    if (!QDBusConnection::sessionBus().isConnected())
        return fail(QStringLiteral("no session bus"));
    const QString command = a.value(0);

    if (command == QStringLiteral("watch") && a.size() == 3) {
        Watcher watcher(a.at(2));
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object is registered before the name is taken, so it exists as soon as clients can
        // reach the name. "ready" is written only after both succeed.
        if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                                QDBusConnection::ExportAllSlots |
                                    QDBusConnection::ExportAllProperties |
                                    QDBusConnection::ExportAllSignals) ||
            !bus.registerService(WatcherName))
            return fail(QStringLiteral("cannot become ") + WatcherName);
        appendLine(a.at(1), QStringLiteral("ready"));
        // Serves registrations until the process is killed.
        return QCoreApplication::exec();
    }
    // Every other command needs SERVICE and PATH.
    if (a.size() < 3)
        return fail(QStringLiteral("usage: see the head of sni_host.cpp"));
    const QString service = a.at(1);
    const QString path = a.at(2);

    if (command == QStringLiteral("activate") || command == QStringLiteral("secondary") ||
        command == QStringLiteral("contextmenu")) {
        const QString method = command == QStringLiteral("activate") ? QStringLiteral("Activate")
                               : command == QStringLiteral("secondary")
                                   ? QStringLiteral("SecondaryActivate")
                                   : QStringLiteral("ContextMenu");
        // 10, 10 are the x and y coordinates these item methods take.
        const QDBusMessage r = call(service, path, ItemInterface, method, {10, 10});
        return r.type() == QDBusMessage::ReplyMessage
                   ? 0
                   : fail(method + QStringLiteral(": ") + r.errorMessage());
    }
    if (command == QStringLiteral("menu") || command == QStringLiteral("click")) {
        QList<MenuItem> items;
        QString menuPath;
        if (menuItems(service, path, items, menuPath) != 0)
            return 1;
        if (command == QStringLiteral("menu")) {
            QTextStream out(stdout);
            for (const MenuItem& i : items) {
                // Properties an item leaves out print their defaults: type "standard" and
                // toggle-state -1.
                out << i.id << ' '
                    << i.props.value(QStringLiteral("type"), QStringLiteral("standard")).toString()
                    << ' ' << i.props.value(QStringLiteral("toggle-state"), -1).toInt() << ' '
                    << i.props.value(QStringLiteral("label")).toString() << '\n';
            }
            return 0;
        }
        const QString label = a.value(3);
        // Only the first item whose label matches exactly is clicked.
        for (const MenuItem& i : items) {
            if (i.props.value(QStringLiteral("label")).toString() != label)
                continue;
            const QDBusMessage r =
                call(service, menuPath, MenuInterface, QStringLiteral("Event"),
                     {i.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
            return r.type() == QDBusMessage::ReplyMessage
                       ? 0
                       : fail(QStringLiteral("Event: ") + r.errorMessage());
        }
        return fail(QStringLiteral("no menu item labelled \"%1\"").arg(label));
    }
    return fail(QStringLiteral("unknown command ") + command);
}

#include "sni_host.moc"
