// One Zelvanta per HotSync configuration. The first start holds a lock the system drops with the
// process and listens for requests; a later start finds the lock held and asks that one to show
// itself. On Linux the lock is flock on a file beside the configuration, so that every start
// finds it whatever its environment; requests come over a Unix-domain socket in a private folder
// of the user's, whose path the running one writes into the lock file. On Windows the lock is a
// named mutex of the user's session and requests come as a message to a message-only window.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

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

    // Takes the lock at once. One lock per configuration: `configPath` is what
    // platform::configurationKey() names it by; on Linux the configuration's path, however spelled
    // (relative, through links, not made yet).
    explicit SingleInstance(const QString& configPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    Role role() const { return m_role; }
    // Why the guard is off, for Unguarded; for a primary, why it could not listen.
    QString problem() const { return m_problem; }

    // Secondary: asks the running instance to show its quick window, waiting up to `waitMs` for it
    // to listen (it may be starting just now) and answer. True when it answered. Should the
    // running one end meanwhile, this one takes the lock and becomes the primary.
    bool askRunningToShow(int waitMs = 5000);
    // Primary: listens; `onShow` runs for each request. Requests are read as they come, without
    // ever waiting for a client; one that says nothing is dropped after a short deadline, or
    // sooner when newer clients need its place.
    bool listen(std::function<void()> onShow);

private:
    // This platform's lock and the way requests come to the running instance.
    class Guard;

    Role m_role = Role::Unguarded;
    QString m_problem;
    std::unique_ptr<Guard> m_guard;
};

} // namespace zelvanta::instance
