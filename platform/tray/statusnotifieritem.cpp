/*
 * Shows a tray item on the session bus through the StatusNotifierItem and dbusmenu D-Bus
 * interfaces. The sni structs and their QDBusArgument operators spell out the wire signatures, and
 * registerWireTypes() makes them known before anything is exported. StatusNotifierItem opens its
 * own named bus connection and exports ItemAdaptor at /StatusNotifierItem and MenuAdaptor at
 * /MenuBar. It then claims a per-process service name, and registerWith() announces that name to a
 * watcher, retrying a few times. Host calls get their reply first; the actions they ask for run
 * afterwards from zero-delay timers.
 */
#include "platform/tray/statusnotifieritem.h"

#include <QAction>
#include <QActionGroup>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <vector>

// The wire types of the two interfaces, named for the D-Bus type system. What moc sees spells
// lists out: Qt D-Bus does not know a list by another name.
namespace zelvanta::tray::sni
{

// argb holds width × height × 4 bytes, one big-endian 32-bit pixel each.
struct IconPixmap { // (iiay): ARGB32, network byte order
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using IconPixmaps = QList<IconPixmap>;

struct ToolTip { // (sa(iiay)ss)
    QString iconName;
    IconPixmaps icon;
    QString title;
    QString text;
};

struct MenuItem { // (ia{sv})
    int id = 0;
    QVariantMap properties;
};
using MenuItems = QList<MenuItem>;

struct MenuItemKeys { // (ias)
    int id = 0;
    QStringList keys;
};
using MenuItemKeysList = QList<MenuItemKeys>;

// A layout holds layouts of its own type, so the children must be sent as variants.
struct MenuLayout { // (ia{sv}av), children as variants
    int id = 0;
    QVariantMap properties;
    std::vector<MenuLayout> children;
};

struct MenuEvent { // (isvu)
    int id = 0;
    QString event;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEvents = QList<MenuEvent>;

// Each pair of operators streams the fields in the order the signature lists them. Writing and
// reading must stay mirrored.
QDBusArgument& operator<<(QDBusArgument& a, const IconPixmap& p)
{
    a.beginStructure();
    a << p.width << p.height << p.argb;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, IconPixmap& p)
{
    a.beginStructure();
    a >> p.width >> p.height >> p.argb;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const ToolTip& t)
{
    a.beginStructure();
    a << t.iconName << t.icon << t.title << t.text;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ToolTip& t)
{
    a.beginStructure();
    a >> t.iconName >> t.icon >> t.title >> t.text;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const MenuItem& i)
{
    a.beginStructure();
    a << i.id << i.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuItem& i)
{
    a.beginStructure();
    a >> i.id >> i.properties;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const MenuItemKeys& k)
{
    a.beginStructure();
    a << k.id << k.keys;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuItemKeys& k)
{
    a.beginStructure();
    a >> k.id >> k.keys;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const MenuEvent& e)
{
    a.beginStructure();
    a << e.id << e.event << e.data << e.timestamp;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuEvent& e)
{
    a.beginStructure();
    a >> e.id >> e.event >> e.data >> e.timestamp;
    a.endStructure();
    return a;
}

} // namespace zelvanta::tray::sni

// These declarations let the types sit in a QVariant. The MenuLayout operators below and the
// Q_PROPERTY types need that.
Q_DECLARE_METATYPE(zelvanta::tray::sni::IconPixmap)
Q_DECLARE_METATYPE(zelvanta::tray::sni::ToolTip)
Q_DECLARE_METATYPE(zelvanta::tray::sni::MenuItem)
Q_DECLARE_METATYPE(zelvanta::tray::sni::MenuItemKeys)
Q_DECLARE_METATYPE(zelvanta::tray::sni::MenuLayout)
Q_DECLARE_METATYPE(zelvanta::tray::sni::MenuEvent)

namespace zelvanta::tray::sni
{

// After the metatype declaration: children travel as variants holding layouts.
QDBusArgument& operator<<(QDBusArgument& a, const MenuLayout& l)
{
    a.beginStructure();
    a << l.id << l.properties;
    // An array whose elements are QDBusVariant gives the signature av. Each child is wrapped in a
    // variant and streamed through this same operator.
    a.beginArray(qMetaTypeId<QDBusVariant>());
    for (const MenuLayout& child : l.children)
        a << QDBusVariant(QVariant::fromValue(child));
    a.endArray();
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuLayout& l)
{
    a.beginStructure();
    a >> l.id >> l.properties;
    a.beginArray();
    l.children.clear();
    while (!a.atEnd()) {
        QDBusVariant v;
        a >> v;
        MenuLayout child;
        // A struct received inside a variant comes back as a QDBusArgument. It is streamed into
        // the child, which runs this operator again one level down.
        v.variant().value<QDBusArgument>() >> child;
        l.children.push_back(child);
    }
    a.endArray();
    a.endStructure();
    return a;
}

} // namespace zelvanta::tray::sni

namespace zelvanta::tray
{

using namespace sni;

namespace
{

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString ItemPath = QStringLiteral("/StatusNotifierItem");
// The Menu property of the item points hosts to this path.
const QString MenuPath = QStringLiteral("/MenuBar");

// Eight tries 250 ms apart: after eight failed calls, with seven waits, about 1.75 s in all,
// registration stops.
constexpr int RegisterAgainMs = 250;
constexpr int RegisterTries = 8;
// Sizes above this are skipped once one pixmap is in the list, so an icon offered only at 256
// still gets sent once.
constexpr int LargestIcon = 128;

// Both each type and its list are registered, so that Qt D-Bus can marshal property values and
// results such as GetGroupProperties. It must run before registerObject exports the adaptors.
void registerWireTypes()
{
    qDBusRegisterMetaType<IconPixmap>();
    qDBusRegisterMetaType<IconPixmaps>();
    qDBusRegisterMetaType<ToolTip>();
    qDBusRegisterMetaType<MenuItem>();
    qDBusRegisterMetaType<MenuItems>();
    qDBusRegisterMetaType<MenuItemKeys>();
    qDBusRegisterMetaType<MenuItemKeysList>();
    qDBusRegisterMetaType<MenuLayout>();
    qDBusRegisterMetaType<MenuEvent>();
    qDBusRegisterMetaType<MenuEvents>();
}

IconPixmaps pixmapsOf(const QIcon& icon)
{
    // An icon that lists no sizes, such as a scalable one, is rendered at five common sizes.
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        sizes = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}};
    IconPixmaps out;
    for (const QSize& size : sizes) {
        if (size.width() > LargestIcon && !out.isEmpty())
            continue;
        // pixmap() may return a smaller image than asked for, so width and height are taken from
        // the image produced. In ARGB32 each pixel is a host-order 0xAARRGGBB, and qToBigEndian
        // turns opaque red 0xffff0000 into the bytes ff ff 00 00.
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        IconPixmap p{image.width(), image.height(), {}};
        p.argb.resize(qsizetype(image.width()) * image.height() * 4);
        auto* to = reinterpret_cast<quint32*>(p.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto* from = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                *to++ = qToBigEndian(from[x]);
        }
        out << p;
    }
    return out;
}

// "&Simple" as dbusmenu writes it: "_Simple".
QString dbusmenuLabel(const QString& text)
{
    // For example, "&&Save_As" becomes "&Save__As" and "&File" becomes "_File". A lone '&' at the
    // end is kept as it is.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&') && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            out += next == QLatin1Char('&') ? QStringLiteral("&") : QStringLiteral("_") + next;
        } else if (c == QLatin1Char('_')) {
            out += QStringLiteral("__");
        } else {
            out += c;
        }
    }
    return out;
}

class ItemAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ none)
    Q_PROPERTY(QString IconName READ none)
    Q_PROPERTY(QList<zelvanta::tray::sni::IconPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(QList<zelvanta::tray::sni::IconPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(QList<zelvanta::tray::sni::IconPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ none)
    Q_PROPERTY(zelvanta::tray::sni::ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // The pixmaps are built from the item's icon once, here. Both IconPixmap and the tooltip serve
    // them from then on.
    ItemAdaptor(QObject* object, StatusNotifierItem* item)
        : QDBusAbstractAdaptor(object), m_item(item), m_pixmaps(pixmapsOf(item->icon()))
    {
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    // The desktop file name when the application has one, otherwise its name in lower case.
    QString id() const
    {
        const QString desktop = QGuiApplication::desktopFileName();
        return desktop.isEmpty() ? QCoreApplication::applicationName().toLower() : desktop;
    }
    QString title() const { return QGuiApplication::applicationDisplayName(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString none() const { return {}; }
    IconPixmaps iconPixmap() const { return m_pixmaps; }
    IconPixmaps noPixmaps() const { return {}; }
    // The tooltip's title is the item's tip text; its icon is the same set of pixmaps.
    ToolTip toolTip() const { return {QString(), m_pixmaps, m_item->tip(), QString()}; }
    // A click activates; the menu comes with the other button.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(MenuPath); }

public Q_SLOTS:
    // The host gets its answer before the program acts: acting may open a window or end it.
    void Activate(int, int) { later(&StatusNotifierItem::activated); }
    void SecondaryActivate(int, int) {} // a middle click asks for nothing
    void ContextMenu(int, int) { later(&StatusNotifierItem::contextMenuRequested); }
    void Scroll(int, const QString&) {}

private:
    // m_item is the timer's context, so if the item is destroyed before the timer fires, the call
    // is dropped.
    void later(void (StatusNotifierItem::*signal)())
    {
        QTimer::singleShot(0, m_item, [item = m_item, signal] { (item->*signal)(); });
    }

    StatusNotifierItem* m_item;
    IconPixmaps m_pixmaps;
};

// The object the menu is exported on. Qt hands the call in progress to the object, not to its
// adaptor: the adaptor answers with an error through it.
class MenuObject : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Answers the D-Bus call being delivered to this object, so it only makes sense while such a
    // call is being handled.
    void refuseCall(const QString& why) const { sendErrorReply(QDBusError::InvalidArgs, why); }
};

// The menu as dbusmenu sees it: the root is 0, the menu's actions 1, 2, ... in order. Every call
// gets an answer: a host waits for one, and where there is nothing to give, an error says why.
class MenuAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // Ids are given by position as the constructor finds the actions: action i of the menu is id i
    // + 1. With no menu, only the root exists.
    MenuAdaptor(MenuObject* object, QMenu* menu)
        : QDBusAbstractAdaptor(object), m_object(object), m_menu(menu)
    {
        if (!menu)
            return;
        // A host keeps its copy of the menu: a tick that changes is told to it.
        const QList<QAction*> actions = menu->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            QAction* a = actions.at(i);
            connect(a, &QAction::changed, this, [this, a, id = int(i + 1)] {
                Q_EMIT ItemsPropertiesUpdated({{id, propertiesOf(a)}}, {});
            });
        }
    }

    // The dbusmenu protocol version these adaptors answer to.
    uint version() const { return 3; }
    QString textDirection() const
    {
        return QGuiApplication::isRightToLeft() ? QStringLiteral("rtl") : QStringLiteral("ltr");
    }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    // An unknown parent gets an error reply. Otherwise the revision is always 1, because the items
    // never change.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   zelvanta::tray::sni::MenuLayout& layout)
    {
        if (!known(parentId))
            return unknownId(parentId);
        layout = layoutOf(parentId, recursionDepth, propertyNames);
        return Revision;
    }

    // Unknown ids are left out of the answer silently, not refused.
    QList<zelvanta::tray::sni::MenuItem> GetGroupProperties(const QList<int>& ids,
                                                            const QStringList& propertyNames)
    {
        MenuItems items;
        for (int id : ids) {
            if (known(id))
                items << MenuItem{id, filtered(propertiesOf(id), propertyNames)};
        }
        return items;
    }

    // Asking for a property the item does not have, such as toggle-state on an item that cannot be
    // ticked, is refused.
    QDBusVariant GetProperty(int id, const QString& name)
    {
        if (!known(id))
            return QDBusVariant(unknownId(id));
        const QVariant value = propertiesOf(id).value(name);
        if (!value.isValid()) {
            m_object->refuseCall(
                QStringLiteral("Menu item %1 has no property \"%2\"").arg(id).arg(name));
            return QDBusVariant(0);
        }
        return QDBusVariant(value);
    }

    // Only "clicked" triggers the action; other events on a known item are accepted and ignored.
    void Event(int id, const QString& eventId, const QDBusVariant&, uint)
    {
        if (!known(id))
            unknownId(id);
        else
            deliver(id, eventId);
    }

    // Refused only when every id is unknown. With ids 1 and 99, item 1 is delivered and [99] is
    // returned; with 99 alone, the call gets an error.
    QList<int> EventGroup(const QList<zelvanta::tray::sni::MenuEvent>& events)
    {
        QList<int> unknown;
        for (const MenuEvent& e : events) {
            if (known(e.id))
                deliver(e.id, e.event);
            else
                unknown << e.id;
        }
        if (!events.isEmpty() && unknown.size() == events.size())
            unknownId(unknown.front());
        return unknown;
    }

    // Returns false: since the layout never changes, the host need not fetch it again.
    bool AboutToShow(int id)
    {
        if (!known(id))
            return unknownId(id);
        prepare(id);
        return false;
    }

    // Unknown ids go out through idErrors. The list of items needing an update is always empty.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
    {
        for (int id : ids) {
            if (known(id))
                prepare(id);
            else
                idErrors << id;
        }
        if (!ids.isEmpty() && idErrors.size() == ids.size())
            unknownId(idErrors.front());
        return {};
    }

Q_SIGNALS:
    void ItemsPropertiesUpdated(const QList<zelvanta::tray::sni::MenuItem>& updatedProps,
                                const QList<zelvanta::tray::sni::MenuItemKeys>& removedProps);
    void LayoutUpdated(uint revision, int parent);

private:
    // The menu's items are fixed once it is exported; their properties are read afresh.
    static constexpr uint Revision = 1;

    // The root is always known, even with no menu or after the menu is gone.
    bool known(int id) const { return id == 0 || action(id); }

    // Answers the call with an error; what is returned beside it is never sent.
    int unknownId(int id)
    {
        m_object->refuseCall(QStringLiteral("No menu item %1").arg(id));
        return 0;
    }

    void deliver(int id, const QString& eventId)
    {
        QAction* a = action(id);
        // The trigger is queued with the action as context, so it runs after the reply and not at
        // all if the action has been deleted.
        if (a && eventId == QLatin1String("clicked"))
            QTimer::singleShot(0, a, &QAction::trigger);
    }

    // What the program does before it pops the menu up itself, such as reading a tick.
    void prepare(int id)
    {
        // Emitting the menu's aboutToShow lets whatever the program connected to it refresh ticks
        // before the host shows the items.
        if (id == 0 && m_menu)
            Q_EMIT m_menu->aboutToShow();
    }

    QAction* action(int id) const
    {
        // m_menu is a QPointer: once the menu is deleted, every item id gives null and only the
        // root stays known.
        return m_menu && id > 0 && id <= m_menu->actions().size() ? m_menu->actions().at(id - 1)
                                                                  : nullptr;
    }

    static QVariantMap propertiesOf(const QAction* a)
    {
        QVariantMap p;
        if (a->isSeparator()) {
            p.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            p.insert(QStringLiteral("label"), dbusmenuLabel(a->text()));
            if (a->isCheckable()) {
                // A checkable action in an exclusive group is shown as a radio item; any other
                // checkable one gets a checkmark.
                const bool radio = a->actionGroup() && a->actionGroup()->isExclusive();
                p.insert(QStringLiteral("toggle-type"),
                         radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
                p.insert(QStringLiteral("toggle-state"), a->isChecked() ? 1 : 0);
            }
        }
        p.insert(QStringLiteral("enabled"), a->isEnabled());
        p.insert(QStringLiteral("visible"), a->isVisible());
        return p;
    }

    QVariantMap propertiesOf(int id) const
    {
        // children-display "submenu" tells the host the root has items beneath it.
        if (id == 0)
            return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
        const QAction* a = action(id);
        return a ? propertiesOf(a) : QVariantMap();
    }

    static QVariantMap filtered(QVariantMap p, const QStringList& names)
    {
        // An empty list of names asks for every property.
        if (names.isEmpty())
            return p;
        for (auto it = p.begin(); it != p.end();)
            it = names.contains(it.key()) ? std::next(it) : p.erase(it);
        return p;
    }

    MenuLayout layoutOf(int id, int depth, const QStringList& names) const
    {
        MenuLayout l{id, filtered(propertiesOf(id), names), {}};
        // The menu is flat, so only the root has children. Depth 0 gives the root alone, while 1
        // or -1 give the root and all its items; an item asked for directly comes back without
        // children.
        if (id == 0 && depth != 0 && m_menu) {
            for (qsizetype i = 1; i <= m_menu->actions().size(); ++i)
                l.children.push_back(layoutOf(int(i), depth - 1, names));
        }
        return l;
    }

    MenuObject* m_object;
    QPointer<QMenu> m_menu;
};

} // namespace

// The connection is private to this object, named from its address in hex. Unregistering and
// disconnecting it later therefore leave the application's default session connection alone.
StatusNotifierItem::StatusNotifierItem(const QIcon& icon, const QString& tip, QMenu* menu,
                                       QObject* parent)
    : QObject(parent), m_icon(icon), m_tip(tip),
      m_connectionName(QStringLiteral("zelvanta-item-%1").arg(quintptr(this), 0, 16)),
      m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
{
    // Without a bus connection nothing is exported and m_service stays empty.
    if (!m_bus.isConnected())
        return;
    registerWireTypes();
    auto* itemObject = new QObject(this);
    new ItemAdaptor(itemObject, this);
    auto* menuObject = new MenuObject(this);
    new MenuAdaptor(menuObject, menu);
    // If either path cannot be exported, no service name is claimed.
    if (!m_bus.registerObject(ItemPath, itemObject, QDBusConnection::ExportAdaptors) ||
        !m_bus.registerObject(MenuPath, menuObject, QDBusConnection::ExportAdaptors))
        return;
    // The name hosts know items by; another item of this process may hold the first.
    const QString base =
        QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid());
    for (int n = 1; n <= 16 && m_service.isEmpty(); ++n) {
        if (m_bus.registerService(base.arg(n)))
            m_service = base.arg(n);
    }
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The host drops the item when its name goes with the connection.
    m_bus.unregisterObject(ItemPath);
    m_bus.unregisterObject(MenuPath);
    // Its own copy of the connection is released before the named connection is disconnected.
    m_bus = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void StatusNotifierItem::registerWith(const QString& watcher)
{
    // An empty watcher forgets both states, so the next watcher to come is registered with afresh.
    if (watcher.isEmpty()) {
        m_registeredWith.clear();
        m_registering.clear();
        return;
    }
    // A watcher already registered with, or being tried, is not asked again.
    if (!isOnBus() || watcher == m_registeredWith || watcher == m_registering)
        return;
    m_registering = watcher;
    // Each new watcher starts with the full number of tries.
    m_registerTries = RegisterTries;
    tryRegister();
}

void StatusNotifierItem::tryRegister()
{
    // The watcher is captured, so a reply that arrives after another watcher has taken over is
    // ignored.
    const QString watcher = m_registering;
    if (watcher.isEmpty())
        return;
    QDBusMessage m = QDBusMessage::createMethodCall(
        WatcherService, QStringLiteral("/StatusNotifierWatcher"), WatcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    m << m_service;
    // The call is asynchronous, so the event loop keeps running while the watcher answers.
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(m), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, watcher](QDBusPendingCallWatcher* c) {
                c->deleteLater();
                if (m_registering != watcher)
                    return; // another watcher came meanwhile
                if (!c->isError()) {
                    m_registeredWith = watcher;
                    m_registering.clear();
                } else if (--m_registerTries > 0) {
                    // A watcher that has just come up may not serve its object yet.
                    QTimer::singleShot(RegisterAgainMs, this, &StatusNotifierItem::tryRegister);
                } else {
                    m_registering.clear(); // the next change of watcher or host tries again
                }
            });
}

} // namespace zelvanta::tray

#include "statusnotifieritem.moc"
