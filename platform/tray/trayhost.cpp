#include "platform/tray/trayhost.h"

#include "platform/tray/xembed_selection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace zelvanta::tray
{

namespace
{

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

constexpr int AskAgainMs = 250;
constexpr int AsksAfterArrival = 8;
// A watcher that hangs must not hang the program.
constexpr int AnswerTimeoutMs = 2000;

QDBusMessage hostQuestion()
{
    QDBusMessage m = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    m << WatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    return m;
}

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

NotificationAreas::NotificationAreas(QObject* parent) : QObject(parent)
{
    m_askAgain.setInterval(AskAgainMs);
    m_askAgain.setSingleShot(true);
    connect(&m_askAgain, &QTimer::timeout, this, &NotificationAreas::askHost);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return; // no session bus: XEmbed or nothing
    auto* watch = new QDBusServiceWatcher(WatcherService, bus,
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(
        watch, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& owner) { watcherChanged(owner); });
    // From any sender: the watcher of the moment, whoever that is.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus.connect(QString(), WatcherPath, WatcherService, QLatin1String(signal), this,
                    SLOT(hostsChanged()));

    // The icon goes where it belongs from the start, so the first answer is awaited.
    m_watcher = bus.interface()->serviceOwner(WatcherService).value();
    m_host = !m_watcher.isEmpty() && hostRegisteredNow();
}

bool NotificationAreas::hostRegisteredNow() const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(WatcherService))
        return false;
    const QDBusMessage r = bus.call(hostQuestion(), QDBus::Block, AnswerTimeoutMs);
    return r.type() == QDBusMessage::ReplyMessage &&
           r.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

void NotificationAreas::watcherChanged(const QString& owner)
{
    m_watcher = owner;
    if (owner.isEmpty()) {
        m_askAgain.stop();
        m_host = false;
        Q_EMIT changed();
        return;
    }
    // A new watcher knows nothing of the items of the last one.
    Q_EMIT changed();
    m_asksLeft = AsksAfterArrival;
    askHost();
}

void NotificationAreas::hostsChanged()
{
    m_asksLeft = 0;
    askHost();
}

void NotificationAreas::askHost()
{
    if (m_watcher.isEmpty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(hostQuestion(), AnswerTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &NotificationAreas::hostAnswered);
}

void NotificationAreas::hostAnswered(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    const bool host = !m_watcher.isEmpty() && !reply.isError() && reply.value().variant().toBool();
    if (!host && m_asksLeft > 0) {
        --m_asksLeft;
        m_askAgain.start();
    }
    if (host == m_host)
        return;
    m_host = host;
    Q_EMIT changed();
}

bool NotificationAreas::qtIconUsable()
{
    if (m_qtDecided)
        return true;
    // Qt's tray has nothing but D-Bus outside X11. Its question is the one asked here, so the
    // answer it gets just after this one can only differ if a host registers in between.
    if (!onX11() || m_host || hostRegisteredNow())
        return false;
    QSystemTrayIcon::isSystemTrayAvailable(); // Qt decides here
    m_qtDecided = true;
    m_xembedOwner = new XEmbedSelection(this);
    connect(m_xembedOwner, &XEmbedSelection::ownedChanged, this, &NotificationAreas::changed);
    return true;
}

bool NotificationAreas::qtIconArea()
{
    if (!qtIconUsable())
        return false;
    // Qt's own answer may lag the event that told of the change by a few events.
    return m_xembedOwner->following() ? m_xembedOwner->owned()
                                      : QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace zelvanta::tray
