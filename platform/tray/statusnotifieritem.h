// A StatusNotifierItem of our own on the session bus, with its menu exported as
// com.canonical.dbusmenu so that the host draws it. Qt's own item is tied to the host that was
// there when the program's first tray icon was made; this one follows every watcher that comes.
#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;

namespace zelvanta::tray
{

class StatusNotifierItem : public QObject
{
    Q_OBJECT
public:
    // Exports the item and `menu` on a connection of its own, under a name of its own; isOnBus()
    // tells whether that worked.
    StatusNotifierItem(const QIcon& icon, const QString& tip, QMenu* menu,
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    bool isOnBus() const { return !m_service.isEmpty(); }
    // The bus name a host reaches the item and its menu by.
    QString service() const { return m_service; }
    // Registers with the watcher that has this unique bus name, once per watcher.
    void registerWith(const QString& watcher);

    // What the host asks, answered from the icon and tip given at the start.
    QIcon icon() const { return m_icon; }
    QString tip() const { return m_tip; }

Q_SIGNALS:
    // The host's gestures, each after the host has had its answer.
    void activated();
    void contextMenuRequested();

private:
    void tryRegister();

    QIcon m_icon;
    QString m_tip;
    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_service;
    QString m_registeredWith;
    QString m_registering;
    int m_registerTries = 0;
};

} // namespace zelvanta::tray
