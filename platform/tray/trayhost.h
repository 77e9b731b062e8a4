// Which notification areas the desktop offers, followed for the whole run: panels start after
// the programs of a session, restart, and GNOME's extension is switched on and off.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QDBusPendingCallWatcher;

namespace zelvanta::tray
{

class XEmbedSelection;

// The notification areas: a StatusNotifier host over D-Bus (KDE Plasma, XFCE, LXQt, waybar,
// GNOME's AppIndicator extension), which draws the menu itself and reports a click, never a
// double-click; and the one Qt's own icon docks in: an XEmbed tray on X11 (older panels,
// trayer), the shell's on Windows, which report double-clicks and leave the menu to the owner.
class NotificationAreas : public QObject
{
    Q_OBJECT
public:
    explicit NotificationAreas(QObject* parent = nullptr);

    // A StatusNotifier watcher with a host is on the session bus.
    bool statusNotifierHost() const { return m_host; }
    // The watcher's unique bus name, empty without one: an item registers again with each new one.
    QString watcher() const { return m_watcher; }
    // A notification area for Qt's own icon is there now.
    bool qtIconArea();
    // Qt's own icon may be made. On X11 Qt's tray decides once per run, at its first use, between
    // XEmbed and a D-Bus item of its own, and keeps that decision. True once it has decided for
    // XEmbed; false where that cannot be had now (not X11, or a StatusNotifier host is there:
    // asking Qt then would tie every later Qt tray icon to D-Bus). Until this is true, Qt's tray
    // must not be touched. Always true on Windows.
    bool qtIconUsable();

Q_SIGNALS:
    // A StatusNotifier watcher or host came or went, or, once Qt's tray is XEmbed, the XEmbed
    // tray did. (Qt's own icon docks in each new XEmbed tray by itself.)
    void changed();

private Q_SLOTS:
    void hostsChanged();

private:
    void watcherChanged(const QString& owner);
    void askHost();
    void hostAnswered(QDBusPendingCallWatcher* call);
    bool hostRegisteredNow() const;

    QString m_watcher;
    bool m_host = false;
    bool m_qtDecided = false;
    // Qt tells nobody outside itself when the XEmbed tray comes or goes: the X server does.
    XEmbedSelection* m_xembedOwner = nullptr;
    // A watcher that has just come up may not answer, or have its host, yet: ask it again a few
    // times before waiting for its signal.
    QTimer m_askAgain;
    int m_asksLeft = 0;
};

} // namespace zelvanta::tray
