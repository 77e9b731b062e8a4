// One Zelvanta per HotSync configuration. The first start holds a lock the kernel drops with the
// process (flock on a file in a private folder of the user's) and listens on a Unix-domain socket
// beside it; a later start finds the lock held and asks that one to show itself.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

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

    // Takes the lock at once. One lock per configuration: `configPath` is the HotSync
    // configuration's path, however spelled (relative, through links, not made yet).
    explicit SingleInstance(const QString& configPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    Role role() const { return m_role; }
    // Why the guard is off, for Unguarded.
    QString problem() const { return m_problem; }

    // Secondary: asks the running instance to show its quick window, waiting up to `waitMs` for it
    // to listen (it may be starting just now) and answer. True when it answered. Should the
    // running one end meanwhile, this one takes the lock and becomes the primary.
    bool askRunningToShow(int waitMs = 5000);
    // Primary: listens; `onShow` runs for each request. Requests are read as they come, without
    // ever waiting for a client; one that says nothing is dropped after a short deadline, or
    // sooner when newer clients need its place.
    bool listen(std::function<void()> onShow);

    // The private folder (the runtime folder, else one in the cache folder) and the files in it.
    QString socketPath() const;
    QString lockPath() const;

private:
    class Client;

    bool tryLock();
    void accept();
    void finished(Client* client, bool asked);

    Role m_role = Role::Unguarded;
    QString m_problem;
    QString m_folder;
    QString m_lockName;
    QString m_socketName;
    int m_folderFd = -1; // the folder, held open: the socket is reached through it when its path
                         // is too long for a socket address
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::function<void()> m_onShow;
    std::vector<Client*> m_clients; // not yet answered or dropped, oldest first
};

} // namespace zelvanta::instance
