// One Zelvanta per HotSync configuration: a second start asks the running one to show itself.
#pragma once

#include <QLocalServer>
#include <QObject>

#include <functional>

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `key` tells configurations apart (the HotSync configuration path).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);

    // True when another instance answered and was asked to show its quick window.
    bool askRunningToShow();
    // Becomes the running instance; `onShow` runs when a later start asks.
    bool listen(std::function<void()> onShow);

private:
    QString m_name;
    QLocalServer m_server;
    std::function<void()> m_onShow;
};
