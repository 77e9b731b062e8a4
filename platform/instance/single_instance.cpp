#include "platform/instance/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zelvanta::instance
{

namespace
{

constexpr char ShowRequest[] = "show\n";
constexpr int RequestDeadlineMs = 500; // a client gets this long to say what it wants
constexpr int MaxPending = 8;          // clients being heard at once; more are turned away

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder only this user can enter, checked without following a link in its place.
QString privateProblem(const QByteArray& path)
{
    struct stat st = {};
    if (::lstat(path.constData(), &st) != 0)
        return errorText(errno);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("owned by another user");
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("open to other users (mode %1)").arg(st.st_mode & 0777, 3, 8);
    return {};
}

// The user's runtime folder, or a private folder of ours in the temporary folder; empty (with
// `problem` said) when neither is safe.
QString privateFolder(QString& problem)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) &&
        privateProblem(QFile::encodeName(runtime)).isEmpty())
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/zelvanta-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(own);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        problem = QStringLiteral("cannot make %1 (%2)").arg(own, errorText(errno));
        return {};
    }
    // Made by someone else first, or loosened since: not ours to trust.
    if (const QString why = privateProblem(path); !why.isEmpty()) {
        problem = QStringLiteral("%1 is %2").arg(own, why);
        return {};
    }
    return own;
}

bool address(const QString& path, sockaddr_un& addr)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof addr.sun_path))
        return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, native.constData(), std::size_t(native.size()));
    return true;
}

// Only the user who runs this instance may ask it anything.
bool sameUser(int fd)
{
    ucred cred = {};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// One client of the running instance, heard as its bytes come in, never waited for.
class Client : public QObject
{
public:
    Client(int fd, QObject* parent, std::function<void(bool asked)> done)
        : QObject(parent), m_fd(fd), m_done(std::move(done)),
          m_notifier(fd, QSocketNotifier::Read, this)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Client::readSome);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { finish(false); });
        m_deadline.start(RequestDeadlineMs);
    }
    ~Client() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

private:
    void readSome()
    {
        char buffer[sizeof ShowRequest];
        const ssize_t n =
            ::recv(m_fd, buffer, sizeof ShowRequest - 1 - std::size_t(m_got.size()), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0)
            return finish(false);
        m_got.append(buffer, n);
        if (m_got.size() < qsizetype(sizeof ShowRequest - 1))
            return;
        // Only the one request is understood; anything else is dropped.
        const bool asked = m_got == ShowRequest;
        if (asked) {
            // The asker may have given up meanwhile: no SIGPIPE, no waiting for that.
            [[maybe_unused]] const ssize_t sent =
                ::send(m_fd, "ok\n", 3, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        finish(asked);
    }

    void finish(bool asked)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_notifier.setEnabled(false);
        m_deadline.stop();
        ::close(m_fd);
        m_fd = -1;
        deleteLater();
        m_done(asked);
    }

    int m_fd;
    std::function<void(bool)> m_done;
    QSocketNotifier m_notifier;
    QTimer m_deadline;
    QByteArray m_got;
    bool m_finished = false;
};

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    const QString folder = privateFolder(m_problem);
    if (folder.isEmpty())
        return;
    const QString name = QStringLiteral("zelvanta-%1")
                             .arg(QString::fromLatin1(
                                 QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256)
                                     .toHex()
                                     .left(16)));
    m_lockPath = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    m_socketPath = folder + QLatin1Char('/') + name + QStringLiteral(".sock");
    m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0) {
        m_problem = QStringLiteral("cannot open %1 (%2)").arg(m_lockPath, errorText(errno));
        return;
    }
    if (tryLock())
        m_role = Role::Primary;
    else if (errno == EWOULDBLOCK)
        m_role = Role::Secondary;
    else
        m_problem = QStringLiteral("cannot lock %1 (%2)").arg(m_lockPath, errorText(errno));
}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        delete m_notifier;
        ::close(m_listenFd);
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    // Closing the lock releases it; the file stays, so that nobody locks a file of another name.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::tryLock()
{
    return ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
}

bool SingleInstance::askRunningToShow(int waitMs)
{
    sockaddr_un addr;
    if (m_role != Role::Secondary || !address(m_socketPath, addr))
        return false;
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        // The running one ended meanwhile: this one is the instance now.
        if (tryLock()) {
            m_role = Role::Primary;
            return false;
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            // Not listening yet: it is still starting up.
            ::close(fd);
            QThread::msleep(20);
            continue;
        }
        bool answered = false;
        pollfd p{fd, POLLIN, 0};
        if (sameUser(fd) &&
            ::send(fd, ShowRequest, sizeof ShowRequest - 1, MSG_NOSIGNAL) ==
                ssize_t(sizeof ShowRequest - 1) &&
            ::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0))) == 1) {
            char reply[8] = {};
            answered = ::read(fd, reply, sizeof reply) > 0;
        }
        ::close(fd);
        return answered;
    }
    return false;
}

bool SingleInstance::listen(std::function<void()> onShow)
{
    sockaddr_un addr;
    if (m_role != Role::Primary || !address(m_socketPath, addr))
        return false;
    m_onShow = std::move(onShow);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Whoever holds the lock owns the name: a socket file there was left by one that crashed.
    ::unlink(addr.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!sameUser(fd) || m_pending >= MaxPending) {
            ::close(fd);
            continue;
        }
        ++m_pending;
        new Client(fd, this, [this](bool asked) {
            --m_pending;
            if (asked && m_onShow)
                m_onShow();
        });
    }
}

} // namespace zelvanta::instance
