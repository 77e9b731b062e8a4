#include "platform/tray/trayicon.h"

#include "platform/tray/statusnotifieritem.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace zelvanta::tray
{

TrayIcon::TrayIcon(NotificationAreas& areas, const QIcon& icon, const QString& tip, QMenu* menu,
                   QObject* parent)
    : QObject(parent), m_areas(areas), m_icon(icon), m_tip(tip), m_menu(menu)
{
    connect(&areas, &NotificationAreas::changed, this, &TrayIcon::follow);
    follow();
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::follow()
{
    if (m_areas.statusNotifierHost() && !m_item) {
        m_item = std::make_unique<StatusNotifierItem>(m_icon, m_tip, m_menu);
        // Plasma and XFCE activate on a click, GNOME's extension on a double-click.
        connect(m_item.get(), &StatusNotifierItem::activated, this,
                [this] { Q_EMIT gesture(Gesture::OpenWindow); });
        connect(m_item.get(), &StatusNotifierItem::contextMenuRequested, this,
                [this] { Q_EMIT gesture(Gesture::OpenMenu); });
    }
    if (m_areas.statusNotifierHost() && m_item->isOnBus()) {
        m_item->registerWith(m_areas.watcher());
        // One icon: out of the XEmbed tray, which the same panel often offers as well.
        if (m_qtIcon)
            m_qtIcon->hide();
        return;
    }
    if (m_item)
        m_item->registerWith(m_areas.watcher()); // a watcher without a host: ready for one
    if (!m_areas.qtIconUsable())
        return; // not X11: only a StatusNotifier host can show the icon
    showQtIcon();
}

} // namespace zelvanta::tray
