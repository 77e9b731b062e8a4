#include "platform/tray/trayicon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace zelvanta::tray
{

TrayIcon::TrayIcon(NotificationAreas& areas, const QIcon& icon, const QString& tip, QMenu* menu,
                   QObject* parent)
    : QObject(parent), m_areas(areas), m_icon(icon), m_tip(tip), m_menu(menu)
{
    follow();
}

TrayIcon::~TrayIcon() = default;

// The shell's icon reports double-clicks and leaves the menu to its owner, as an XEmbed tray does.
void TrayIcon::follow()
{
    showQtIcon();
}

} // namespace zelvanta::tray
