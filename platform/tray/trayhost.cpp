#include "platform/tray/trayhost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>

namespace zelvanta::tray
{

bool statusNotifierHostRegistered()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusInterface w(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    return w.isValid() && w.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace zelvanta::tray
