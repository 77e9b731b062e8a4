// One Zelvanta per HotSync configuration. The first start holds a lock the kernel drops with the
// process (flock on a file in the user's private runtime folder) and listens on a Unix-domain
// socket beside it; a later start finds the lock held and asks that one to show itself.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

namespace zelvanta::instance
{

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Role {
        Primary,   // holds the lock: the one instance
        Secondary, // another process holds it
        Unguarded, // no safe place for the lock: runs without the guard (said on stderr)
    };

    // Takes the lock at once. `key` tells configurations apart (the HotSync configuration path).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    Role role() const { return m_role; }
    // Why the guard is off, for Unguarded.
    QString problem() const { return m_problem; }

    // Secondary: asks the running instance to show its quick window, waiting up to `waitMs` for it
    // to listen (it may be starting just now) and answer. True when it answered. Should the
    // running one end meanwhile, this one takes the lock and becomes the primary.
    bool askRunningToShow(int waitMs = 5000);
    // Primary: listens; `onShow` runs for each request. Requests are read as they come, without
    // ever waiting for a client; one that says nothing is dropped after a short deadline.
    bool listen(std::function<void()> onShow);

    QString socketPath() const { return m_socketPath; }
    QString lockPath() const { return m_lockPath; }

private:
    bool tryLock();
    void accept();

    Role m_role = Role::Unguarded;
    QString m_problem;
    QString m_lockPath;
    QString m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_onShow;
    int m_pending = 0; // connections not yet answered or dropped
};

} // namespace zelvanta::instance
