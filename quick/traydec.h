// The tray record and the shell routine that adds and removes the notification-area icon.
#pragma once

#include "platform/tray/trayhost.h"
#include "platform/tray/trayicon.h"

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>

class QMenu;

namespace zelvanta::quick
{

namespace TrayDec
{

// Shell messages and record flags.
inline constexpr std::uint32_t NIM_ADD = 0;
inline constexpr std::uint32_t NIM_DELETE = 2;
inline constexpr std::uint32_t NIF_MESSAGE = 1;
inline constexpr std::uint32_t NIF_ICON = 2;
inline constexpr std::uint32_t NIF_TIP = 4;

// The callback message the record names: the window system's mouse-move message.
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x200;

inline constexpr std::size_t TipLength = 64;

// The record as the window keeps it; toBytes() gives the 88-byte layout handed to the shell.
struct NOTIFYICONDATA {
    std::uint32_t cbSize = 88;
    std::uint32_t hWnd = 0;
    std::uint32_t uID = 1;
    std::uint32_t uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    std::uint32_t uCallbackMessage = WM_MOUSEMOVE;
    std::uint32_t hIcon = 0;
    std::array<char, TipLength> szTip{};

    QByteArray toBytes() const; // little-endian, 88 bytes
    QString tip() const;        // up to the NUL
};

// The designed record for a window and its icon: tip "Zelvanta menu", NUL, then spaces.
NOTIFYICONDATA makeRecord(std::uint32_t window, std::uint32_t icon);

// The window a record names: the icon's gestures go to it.
class TrayTarget
{
public:
    virtual ~TrayTarget() = default;
    virtual void trayGesture(tray::Gesture gesture) = 0;
    // The menu the window pops up on OpenMenu; a host that draws menus itself gets it too.
    virtual QMenu* trayMenu() const = 0;
};

// How long a program that starts before its panel, or whose panel went away, waits for a
// notification area before it shows its window instead; at login, started by the session,
// longer: the session starts panels and their extensions late and slowly.
inline constexpr int NotificationAreaWaitMs = ZELVANTA_NOTIFICATION_AREA_WAIT_MS;
inline constexpr int LoginNotificationAreaWaitMs = ZELVANTA_LOGIN_NOTIFICATION_AREA_WAIT_MS;

// The notification area as the program's shell: the icons and windows records name by handle,
// the icons it shows, and which kind of area the desktop offers, followed for the whole run.
class Shell : public QObject
{
    Q_OBJECT
public:
    explicit Shell(int notificationAreaWaitMs = NotificationAreaWaitMs, QObject* parent = nullptr);
    ~Shell() override;

    // Icons are handed to the shell by handle.
    std::uint32_t iconHandle(const QIcon& icon);
    // The handle a record names its window by; that window's tray messages go to `target` until
    // forgetWindow().
    std::uint32_t windowHandle(TrayTarget& target);
    void forgetWindow(std::uint32_t window);

    // Adds (NIM_ADD) or removes (NIM_DELETE) the icon. Its gestures go to the record's window,
    // whichever kind of notification area holds it. Returns false when there was nothing to do
    // (adding twice, removing an icon that is gone). The icons shown are the shell's children.
    bool Shell_NotifyIcon(std::uint32_t message, const NOTIFYICONDATA& record);

    // A notification area is there to hold an icon now.
    bool notificationAreaAvailable();

    // Shows `fallback` once no notification area has come up within the wait: from now when
    // there is none now (at once when the wait is 0), and again whenever the one that held the
    // icon goes and none is there a wait later. When one comes while the window it showed is
    // still up and the user has not touched it, the window goes back: a panel that comes late
    // at login gets the program as if it had been in time.
    void awaitNotificationArea(QWidget* fallback);
    // The user asked for the fallback window another way than in it (a start by hand): it counts
    // as touched, and stays when a notification area comes.
    void fallbackAskedFor() { m_fallbackUntouched = false; }

Q_SIGNALS:
    // While the fallback stands in for the icon, a window hid and left none shown: nothing but
    // a new start could bring one back.
    void noWindowLeft();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void areasChanged();
    void checkLater();
    void check();
    // The fallback window stands in for the icon: no notification area, and the wait for one
    // is over.
    void standIn(bool on);
    void keepAWindow();

    int m_waitMs;
    tray::NotificationAreas m_areas;
    QHash<std::uint32_t, QIcon> m_icons;
    QHash<std::uint32_t, TrayTarget*> m_windows;
    std::uint32_t m_lastWindow = 0;
    QHash<quint64, tray::TrayIcon*> m_shown;
    QPointer<QWidget> m_fallback;
    // The fallback window is up because no notification area was, and nobody has used it.
    bool m_fallbackUntouched = false;
    bool m_standingIn = false;
    bool m_keepQueued = false;
    QTimer m_noAreaTimer;
    bool m_hadArea = false;
};

} // namespace TrayDec

} // namespace zelvanta::quick
