// The tray record and the shell routine that adds and removes the notification-area icon.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

class QMenu;
class QObject;
class QSystemTrayIcon;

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

// Mouse message codes that the icon reports to its window.
inline constexpr int WM_MOUSEMOVE = 0x200;
inline constexpr int WM_LBUTTONDOWN = 0x201;
inline constexpr int WM_LBUTTONUP = 0x202;
inline constexpr int WM_LBUTTONDBLCLK = 0x203;
inline constexpr int WM_RBUTTONDOWN = 0x204;
inline constexpr int WM_RBUTTONUP = 0x205;
inline constexpr int WM_RBUTTONDBLCLK = 0x206;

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

// Icons are handed to the shell by handle.
std::uint32_t iconHandle(const QIcon& icon);

// Receives the icon's mouse messages; the window named by the record's handle implements it.
class TrayTarget
{
public:
    virtual ~TrayTarget() = default;
    virtual void trayMessage(int code) = 0;
    // The menu the window pops up on WM_RBUTTONDOWN; a host that draws menus itself gets it too.
    virtual QMenu* trayMenu() const = 0;
};

// Which kind of notification area hosts the icon. Qt docks it by XEmbed unless a StatusNotifier
// watcher is registered on the session bus when the icon is created; then the host draws it over
// D-Bus, never reports a double-click and shows the menu itself.
enum class Host { XEmbed, DBus };

// The mouse message a tray gesture stands for under a host, or 0 for none. Over D-Bus the host's
// activation (its left click) is the double-click of XEmbed; a middle click is nothing anywhere.
int messageFor(int activationReason, Host host);

// Adds (NIM_ADD) or removes (NIM_DELETE) the icon. A double-click and a right-button press on the
// icon reach the record's window as WM_LBUTTONDBLCLK and WM_RBUTTONDOWN. Returns false when
// there was nothing to do (adding twice, removing an icon that is gone).
bool Shell_NotifyIcon(std::uint32_t message, const NOTIFYICONDATA& record);

// How long a program that starts before its panel waits for a notification area: 5 seconds
// unless changed here (tests make it short).
void setNotificationAreaWait(int milliseconds);

// Calls `noArea` once no notification area has come up within the wait (at once when the wait is
// 0); nothing when there is one. Ends with `context`. An area that comes up later still takes the
// icon.
void awaitNotificationArea(QObject* context, const std::function<void()>& noArea);

// The icon that the shell shows for a record, for tests; null when there is none.
QSystemTrayIcon* shellIcon(const NOTIFYICONDATA& record);

} // namespace TrayDec

} // namespace zelvanta::quick
