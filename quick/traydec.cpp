/*
 * Offers a Shell_NotifyIcon-style interface over tray::TrayIcon. Windows and icons are registered
 * for small integer handles, records carry those handles, and NIM_ADD and NIM_DELETE create and
 * destroy icons keyed by window and ID. Shell also follows the notification areas. Once
 * awaitNotificationArea has named a fallback window, a missing area shows that window after a
 * wait. While that fallback stands in, an application-wide event filter emits noWindowLeft when
 * the last visible window hides.
 */
#include "quick/traydec.h"

#include <QApplication>
#include <QEvent>
#include <QtEndian>

#include <cstring>

namespace zelvanta::quick
{

namespace TrayDec
{

namespace
{

quint64 keyOf(const NOTIFYICONDATA& r)
{
    // The window handle fills the high 32 bits and the ID the low ones, so window 1 with ID 2
    // gives 0x100000002.
    return (quint64(r.hWnd) << 32) | r.uID;
}

} // namespace

QByteArray NOTIFYICONDATA::toBytes() const
{
    // Six 32-bit little-endian fields take bytes 0 to 23, and the 64-character tip fills bytes 24
    // to 87.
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
    // The tip ends at its first NUL, or runs the full TipLength when there is none.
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
    // The padding spaces after the NUL stay in the record, but tip() stops before them.
    std::memcpy(r.szTip.data(), tip, sizeof tip); // the NUL included
    return r;
}

Shell::Shell(int notificationAreaWaitMs, QObject* parent)
    : QObject(parent), m_waitMs(notificationAreaWaitMs)
{
    m_noAreaTimer.setSingleShot(true);
    connect(&m_noAreaTimer, &QTimer::timeout, this, &Shell::check);
    connect(&m_areas, &tray::NotificationAreas::changed, this, &Shell::areasChanged);
    // awaitNotificationArea recomputes this from both kinds of area.
    m_hadArea = m_areas.statusNotifierHost();
}

Shell::~Shell()
{
    standIn(false);
    qDeleteAll(m_shown); // before the notification areas they follow
}

std::uint32_t Shell::iconHandle(const QIcon& icon)
{
    // Handles start at 1 and are never removed, so none is reused.
    const auto handle = std::uint32_t(m_icons.size() + 1);
    m_icons.insert(handle, icon);
    return handle;
}

std::uint32_t Shell::windowHandle(TrayTarget& target)
{
    // Handles are never reused, so a gesture still holding a forgotten handle finds no window.
    const std::uint32_t handle = ++m_lastWindow;
    m_windows.insert(handle, &target);
    return handle;
}

void Shell::forgetWindow(std::uint32_t window)
{
    m_windows.remove(window);
}

bool Shell::Shell_NotifyIcon(std::uint32_t message, const NOTIFYICONDATA& record)
{
    const quint64 key = keyOf(record);
    if (message == NIM_ADD) {
        // A second add for the same window and ID fails and keeps the icon already shown.
        if (m_shown.contains(key))
            return false;
        TrayTarget* target = m_windows.value(record.hWnd);
        // The tip is used only with NIF_TIP. An unregistered window gets no menu and no gestures.
        auto* icon = new tray::TrayIcon(m_areas, m_icons.value(record.hIcon),
                                        (record.uFlags & NIF_TIP) ? record.tip() : QString(),
                                        target ? target->trayMenu() : nullptr, this);
        if (target) {
            const std::uint32_t window = record.hWnd;
            connect(icon, &tray::TrayIcon::gesture, this, [this, window](tray::Gesture g) {
                // The window may have been forgotten since.
                if (TrayTarget* t = m_windows.value(window))
                    t->trayGesture(g);
            });
        }
        m_shown.insert(key, icon);
        return true;
    }
    if (message == NIM_DELETE) {
        tray::TrayIcon* icon = m_shown.take(key);
        delete icon;
        // True only when an icon was shown for that key.
        return icon != nullptr;
    }
    return false;
}

bool Shell::notificationAreaAvailable()
{
    return m_areas.statusNotifierHost() || m_areas.qtIconArea();
}

void Shell::awaitNotificationArea(QWidget* fallback)
{
    m_fallback = fallback;
    m_hadArea = notificationAreaAvailable();
    if (!m_hadArea)
        checkLater();
}

void Shell::areasChanged()
{
    // A StatusNotifier host that goes may leave an XEmbed tray behind, or nothing, and an XEmbed
    // tray may go; a panel that restarts is back well within the wait.
    const bool area = notificationAreaAvailable();
    // Only a change between none and some area matters.
    if (std::exchange(m_hadArea, area) == area)
        return;
    if (!area) {
        checkLater();
        return;
    }
    m_noAreaTimer.stop();
    standIn(false);
    // The fallback is hidden again only if check() showed it and the user has not touched it
    // since.
    if (m_fallbackUntouched && m_fallback && m_fallback->isVisible())
        m_fallback->hide();
    m_fallbackUntouched = false;
}

void Shell::checkLater()
{
    // A wait of zero or less judges at once.
    if (m_waitMs <= 0)
        check();
    else
        m_noAreaTimer.start(m_waitMs);
}

void Shell::check()
{
    if (!m_fallback || notificationAreaAvailable())
        return;
    // A window that was already visible never counts as untouched, so it is never hidden later.
    const bool shownNow = !m_fallback->isVisible();
    standIn(true);
    m_fallback->show();
    m_fallbackUntouched = shownNow;
}

void Shell::standIn(bool on)
{
    if (std::exchange(m_standingIn, on) == on)
        return;
    // Every event of the program passes here while the fallback stands in for the icon, and
    // none where a notification area holds it.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool Shell::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Hide:
        // After the event: a window that hides to show another (Advanced, the quick window)
        // has done so.
        if (widget->isWindow() && !m_keepQueued) {
            // Several hides in one pass queue a single check.
            m_keepQueued = true;
            QTimer::singleShot(0, this, &Shell::keepAWindow);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::ContextMenu:
        if (widget->window() == m_fallback)
            m_fallbackUntouched = false;
        break;
    default:
        break;
    }
    return false;
}

void Shell::keepAWindow()
{
    m_keepQueued = false;
    if (notificationAreaAvailable())
        return;
    // Popups and tooltips do not count as a window left.
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            return;
    }
    Q_EMIT noWindowLeft();
}

} // namespace TrayDec

} // namespace zelvanta::quick
