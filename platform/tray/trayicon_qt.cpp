// Qt's own tray icon, the XEmbed one on X11 and the shell's on Windows.
#include "platform/tray/trayicon.h"

#include <QSystemTrayIcon>

namespace zelvanta::tray
{

void TrayIcon::showQtIcon()
{
    if (!m_qtIcon) {
        m_qtIcon = new QSystemTrayIcon(m_icon, this);
        m_qtIcon->setToolTip(m_tip);
        // No context menu for Qt: it would pop one up by itself besides the owner's.
        connect(m_qtIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { qtIconActivated(reason); });
    }
    // Shown even without a tray: one that comes up later docks it.
    m_qtIcon->show();
}

void TrayIcon::qtIconActivated(int reason)
{
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::DoubleClick:
        Q_EMIT gesture(Gesture::OpenWindow);
        break;
    case QSystemTrayIcon::Context: // the right-button press
        Q_EMIT gesture(Gesture::OpenMenu);
        break;
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
}

} // namespace zelvanta::tray
