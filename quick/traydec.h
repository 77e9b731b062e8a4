// The tray record and the shell routine that adds and removes the notification-area icon.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>

class QSystemTrayIcon;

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
};

// Adds (NIM_ADD) or removes (NIM_DELETE) the icon. A double-click and a right-button press on the
// icon reach the record's window as WM_LBUTTONDBLCLK and WM_RBUTTONDOWN. Returns false when
// there was nothing to do (adding twice, removing an icon that is gone).
bool Shell_NotifyIcon(std::uint32_t message, const NOTIFYICONDATA& record);

// The icon that the shell shows for a record, for tests; null when there is none.
QSystemTrayIcon* shellIcon(const NOTIFYICONDATA& record);

} // namespace TrayDec
