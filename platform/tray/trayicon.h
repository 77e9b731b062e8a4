// One icon in whichever notification area the desktop offers at the moment: moved to a
// StatusNotifier host whenever one comes up, back to the XEmbed tray (X11) when it goes.
#pragma once

#include "platform/tray/trayhost.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace zelvanta::tray
{

class StatusNotifierItem;

// What the user can ask of the icon: the owner's window (a double-click on Qt's own icon, a
// StatusNotifier host's activation, its left click) or the owner's menu (the right-button press
// on Qt's own icon, a host that asks for the menu rather than drawing it). Single and middle
// clicks ask for nothing.
enum class Gesture { OpenWindow, OpenMenu };

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    // `menu` is exported to a StatusNotifier host, which draws it; an XEmbed tray gets none: its
    // right-button press comes as a gesture, and the owner pops the menu up itself.
    TrayIcon(NotificationAreas& areas, const QIcon& icon, const QString& tip, QMenu* menu,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    QString toolTip() const { return m_tip; }

Q_SIGNALS:
    // A gesture on the icon that means something, whichever notification area holds it.
    void gesture(zelvanta::tray::Gesture g);

private:
    void follow();
    // Qt's own icon, made at the first call and shown: gestures only, no menu of Qt's.
    void showQtIcon();
    void qtIconActivated(int reason);

    NotificationAreas& m_areas;
    QIcon m_icon;
    QString m_tip;
    QPointer<QMenu> m_menu;
#ifndef Q_OS_WIN
    std::unique_ptr<StatusNotifierItem> m_item;
#endif
    QSystemTrayIcon* m_qtIcon = nullptr; // XEmbed on X11, the shell's on Windows
};

} // namespace zelvanta::tray
