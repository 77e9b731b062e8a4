// Qt's own tray icon, the XEmbed one on X11 and the shell's on Windows.
#include "platform/tray/trayicon.h"

#include <QSystemTrayIcon>

namespace zelvanta::tray
{

void TrayIcon::showQtIcon()
{
    if (!m_xembed) {
        m_xembed = std::make_unique<QSystemTrayIcon>(m_icon);
        m_xembed->setToolTip(m_tip);
        // No context menu for Qt: it would pop one up by itself besides the owner's.
        connect(m_xembed.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    Q_EMIT activated(reason, Host::XEmbed);
                });
    }
    // Shown even without a tray: one that comes up later docks it.
    m_xembed->show();
}

} // namespace zelvanta::tray
