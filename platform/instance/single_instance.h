// One Zelvanta per HotSync configuration: a second start asks the running one to show itself.
// A Unix-domain socket in the user's private runtime folder; only the same user may talk to it.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `key` tells configurations apart (the HotSync configuration path).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when another instance answered and was asked to show its quick window.
    bool askRunningToShow();
    // Becomes the running instance; `onShow` runs when a later start asks.
    bool listen(std::function<void()> onShow);

    QString socketPath() const { return m_path; }

private:
    void accept();

    QString m_path;
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_onShow;
};
