#include "traydec.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QtEndian>

#include <cstring>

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

quint64 keyOf(const NOTIFYICONDATA& r)
{
    return (quint64(r.hWnd) << 32) | r.uID;
}

void deliver(std::uint32_t window, int code)
{
    // The record names its window by handle, as the shell knows it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (std::uint32_t(w->internalWinId()) == window && w->internalWinId() != 0) {
            if (auto* target = dynamic_cast<TrayTarget*>(w))
                target->trayMessage(code);
            return;
        }
    }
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
        if (record.uFlags & NIF_TIP)
            icon->setToolTip(record.tip());
        const std::uint32_t window = record.hWnd;
        QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                         [window](QSystemTrayIcon::ActivationReason reason) {
                             // The tray reports gestures, not button messages: a double-click,
                             // and the right-button press as the context request.
                             switch (reason) {
                             case QSystemTrayIcon::DoubleClick:
                                 deliver(window, WM_LBUTTONDBLCLK);
                                 break;
                             case QSystemTrayIcon::Context:
                                 deliver(window, WM_RBUTTONDOWN);
                                 break;
                             case QSystemTrayIcon::Trigger:
                                 deliver(window, WM_LBUTTONDOWN);
                                 break;
                             case QSystemTrayIcon::MiddleClick:
                             case QSystemTrayIcon::Unknown:
                                 break;
                             }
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

QSystemTrayIcon* shellIcon(const NOTIFYICONDATA& record)
{
    return shown().value(keyOf(record));
}

} // namespace TrayDec
