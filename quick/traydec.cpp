#include "quick/traydec.h"

#include "platform/tray/trayhost.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <cstring>

namespace zelvanta::quick
{

namespace TrayDec
{

namespace
{

QHash<std::uint32_t, QIcon>& icons()
{
    static QHash<std::uint32_t, QIcon> h;
    return h;
}

QHash<quint64, QPointer<QSystemTrayIcon>>& shown()
{
    static QHash<quint64, QPointer<QSystemTrayIcon>> h;
    return h;
}

// At session start the panel often comes up a little after the programs.
constexpr int NotificationAreaWaitMs = 5000;

int& waitMs()
{
    static int ms = NotificationAreaWaitMs;
    return ms;
}

quint64 keyOf(const NOTIFYICONDATA& r)
{
    return (quint64(r.hWnd) << 32) | r.uID;
}

TrayTarget* targetOf(std::uint32_t window)
{
    // The record names its window by handle, as the shell knows it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (std::uint32_t(w->internalWinId()) == window && w->internalWinId() != 0)
            return dynamic_cast<TrayTarget*>(w);
    }
    return nullptr;
}

void deliver(std::uint32_t window, int code)
{
    if (TrayTarget* target = targetOf(window); target && code != 0)
        target->trayMessage(code);
}

// The fact Qt's tray goes by, and like Qt, decided once per run.
Host currentHost()
{
    static const Host host = tray::statusNotifierHostRegistered() ? Host::DBus : Host::XEmbed;
    return host;
}

} // namespace

QByteArray NOTIFYICONDATA::toBytes() const
{
    QByteArray b(88, '\0');
    char* p = b.data();
    const std::uint32_t fields[] = {cbSize, hWnd, uID, uFlags, uCallbackMessage, hIcon};
    for (std::size_t i = 0; i < 6; ++i)
        qToLittleEndian(fields[i], p + 4 * i);
    std::memcpy(p + 24, szTip.data(), TipLength);
    return b;
}

QString NOTIFYICONDATA::tip() const
{
    const char* end = static_cast<const char*>(std::memchr(szTip.data(), '\0', TipLength));
    return QString::fromLatin1(szTip.data(), end ? end - szTip.data() : qsizetype(TipLength));
}

NOTIFYICONDATA makeRecord(std::uint32_t window, std::uint32_t icon)
{
    NOTIFYICONDATA r;
    r.hWnd = window;
    r.hIcon = icon;
    // A fixed-length text of 64 characters: the tip, a NUL, then spaces.
    r.szTip.fill(' ');
    const char tip[] = "Zelvanta menu";
    std::memcpy(r.szTip.data(), tip, sizeof tip); // the NUL included
    return r;
}

std::uint32_t iconHandle(const QIcon& icon)
{
    const auto handle = std::uint32_t(icons().size() + 1);
    icons().insert(handle, icon);
    return handle;
}

bool Shell_NotifyIcon(std::uint32_t message, const NOTIFYICONDATA& record)
{
    const quint64 key = keyOf(record);
    if (message == NIM_ADD) {
        if (shown().value(key))
            return false;
        auto* icon = new QSystemTrayIcon(icons().value(record.hIcon));
        const Host host = currentHost();
        if (record.uFlags & NIF_TIP)
            icon->setToolTip(record.tip());
        const std::uint32_t window = record.hWnd;
        if (TrayTarget* target = targetOf(window); target && host == Host::DBus) {
            // The host draws the menu from what the icon exports. Under XEmbed Qt would pop a
            // context menu up itself as well, so there the window alone opens it, once.
            icon->setContextMenu(target->trayMenu());
        }
        QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                         [window, host](QSystemTrayIcon::ActivationReason reason) {
                             deliver(window, messageFor(reason, host));
                         });
        // Shown even where no notification area exists yet: one that appears later picks it up.
        icon->show();
        shown().insert(key, icon);
        return true;
    }
    if (message == NIM_DELETE) {
        QPointer<QSystemTrayIcon> icon = shown().take(key);
        if (!icon)
            return false;
        icon->hide();
        delete icon.data();
        return true;
    }
    return false;
}

int messageFor(int activationReason, Host host)
{
    // The tray reports gestures, not button messages.
    switch (QSystemTrayIcon::ActivationReason(activationReason)) {
    case QSystemTrayIcon::DoubleClick:
        return WM_LBUTTONDBLCLK;
    case QSystemTrayIcon::Context:
        // The right-button press under XEmbed; over D-Bus a host that asks the program to show
        // its menu rather than drawing the exported one.
        return WM_RBUTTONDOWN;
    case QSystemTrayIcon::Trigger:
        // Plasma sends one activation per click, GNOME's extension one for a double-click.
        return host == Host::DBus ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    case QSystemTrayIcon::MiddleClick:
    case QSystemTrayIcon::Unknown:
        break;
    }
    return 0;
}

void setNotificationAreaWait(int milliseconds)
{
    waitMs() = milliseconds;
}

void awaitNotificationArea(QObject* context, const std::function<void()>& noArea)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (waitMs() <= 0) {
        noArea();
        return;
    }
    constexpr int PollMs = 250;
    auto* poll = new QTimer(context);
    poll->setInterval(PollMs);
    const int rounds = (waitMs() + PollMs - 1) / PollMs;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, noArea, rounds, n = 0]() mutable {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            poll->deleteLater();
            return;
        }
        if (++n < rounds)
            return;
        poll->deleteLater();
        noArea();
    });
    poll->start();
}

QSystemTrayIcon* shellIcon(const NOTIFYICONDATA& record)
{
    return shown().value(keyOf(record));
}

} // namespace TrayDec

} // namespace zelvanta::quick
