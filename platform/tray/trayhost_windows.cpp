#include "platform/tray/trayhost.h"

#include <QSystemTrayIcon>

namespace zelvanta::tray
{

// Windows has one notification area, the shell's, with no StatusNotifier hosts to follow.
NotificationAreas::NotificationAreas(QObject* parent) : QObject(parent) {}

bool NotificationAreas::qtIconArea()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool NotificationAreas::qtIconUsable()
{
    return true;
}

void NotificationAreas::hostsChanged() {}

} // namespace zelvanta::tray
