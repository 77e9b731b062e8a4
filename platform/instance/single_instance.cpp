#include "platform/instance/single_instance.h"

#include "platform/xdg/owned.h"
#include "platform/xdg/xdg.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
constexpr int MaxPending = 8;          // clients heard at once; a newer one drops the oldest
constexpr int RetryMs = 20;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The configuration's real path however it is spelled (relative, with . or .., doubled or
// trailing slashes, through links), so that one configuration has one key. What does not exist
// yet (the store is made at the first write) is taken as written below the part that does.
QByteArray realPath(const QString& path)
{
    const QByteArray absolute = QFile::encodeName(
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path);
    QByteArray head = absolute;
    QByteArray rest;
    for (;;) {
        if (char* resolved = ::realpath(head.constData(), nullptr)) {
            const QByteArray real = resolved;
            std::free(resolved);
            return QFile::encodeName(QDir::cleanPath(QFile::decodeName(real + rest)));
        }
        if (errno != ENOENT)
            break;
        while (head.size() > 1 && head.endsWith('/'))
            head.chop(1);
        const qsizetype slash = head.lastIndexOf('/');
        if (slash < 0 || head == "/")
            break;
        rest.prepend(head.mid(slash));
        head.truncate(qMax<qsizetype>(slash, 1));
    }
    return QFile::encodeName(QDir::cleanPath(QFile::decodeName(absolute)));
}

// Why the open folder is no place for the guard: it must be a folder of this user's that no one
// else may enter.
QString privateProblem(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return errorText(errno);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("owned by another user");
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("open to other users (mode %1)").arg(st.st_mode & 0777, 3, 8);
    return {};
}

// The folder, opened without following a link in its place; -1 with `problem` said.
int openPrivate(const QString& folder, QString& problem)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        problem = QStringLiteral("%1 cannot be opened (%2)").arg(folder, errorText(errno));
        return -1;
    }
    if (const QString why = privateProblem(fd); !why.isEmpty()) {
        problem = QStringLiteral("%1 is %2").arg(folder, why);
        ::close(fd);
        return -1;
    }
    return fd;
}

// The user's runtime folder, else a folder of ours in the user's cache folder. Both are the
// user's own: where the guard lives never depends on what another user made in a shared folder
// such as /tmp, so every start of this user finds the same place. -1 with `problem` said when
// neither is safe; `folder` is the path opened.
int privateFolder(QString& folder, QString& problem)
{
    folder = xdg::runtimeDir();
    if (!folder.isEmpty()) {
        QString ignored;
        if (const int fd = openPrivate(folder, ignored); fd >= 0)
            return fd;
    }
    const QString cache = xdg::cacheHome();
    folder = cache + QStringLiteral("/zelvanta");
    // A base folder the user lacks is made private, as the XDG rules ask.
    ::mkdir(QFile::encodeName(cache).constData(), 0700);
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        problem = QStringLiteral("cannot make %1 (%2)").arg(folder, errorText(errno));
        return -1;
    }
    return openPrivate(folder, problem);
}

// The socket's address: its path, or where that is longer than an address holds, the same file
// reached through the open folder (/proc/self/fd/N/name).
bool address(const QString& folder, int folderFd, const QString& name, sockaddr_un& addr)
{
    QByteArray native = QFile::encodeName(folder + QLatin1Char('/') + name);
    if (native.size() >= qsizetype(sizeof addr.sun_path))
        native = "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + QFile::encodeName(name);
    if (native.size() >= qsizetype(sizeof addr.sun_path))
        return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, native.constData(), std::size_t(native.size()));
    return true;
}

// The lock file beside the configuration `config` (a real path), opened; -1 where it cannot be
// made or written there (a read-only folder or file system: `problem` stays empty), or with
// `problem` said where the file there is not one to trust.
int openLockBeside(const QByteArray& config, QString& lockPath, QString& problem)
{
    const qsizetype slash = config.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? config.left(slash) : QByteArray("/");
    const QByteArray native = config + ".zelvanta-lock";
    lockPath = QFile::decodeName(native);
    if (xdg::makeOwnFolders(QFile::decodeName(folder)) != 0)
        return -1;
    // Written too: the running one says in it where it listens.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno != EROFS && errno != EACCES && errno != ENOENT)
            problem = QStringLiteral("cannot open %1 (%2)").arg(lockPath, errorText(errno));
        return -1;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 022) != 0) {
        problem = QStringLiteral("%1 is not a file of this user's alone").arg(lockPath);
        ::close(fd);
        return -1;
    }
    return fd;
}

// A connection to the socket at `path`; -1 when none. A path longer than a socket address holds
// is reached through its folder, held open meanwhile.
int connectTo(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return -1;
    const int folderFd = ::open(path.left(slash).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return -1;
    sockaddr_un addr;
    int fd = -1;
    if (address(QFile::decodeName(path.left(slash)), folderFd,
                QFile::decodeName(path.mid(slash + 1)), addr)) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::close(folderFd);
    return fd;
}

// Only the user who runs this instance may ask it anything.
bool sameUser(int fd)
{
    ucred cred = {};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

} // namespace

class SingleInstance::Guard
{
public:
    Guard(SingleInstance& owner, const QString& configPath);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    bool askRunningToShow(int waitMs);
    bool listen(std::function<void()> onShow);

private:
    class Client;

    bool tryLock();
    void accept();
    void finished(Client* client, bool asked);
    // Where the running instance listens, as it wrote it into the lock file; empty until then.
    QByteArray recordedSocket() const;

    SingleInstance& m_owner;
    SingleInstance::Role& m_role;
    QString& m_problem;
    std::function<void()> m_onShow;
    QString m_lockPath;
    QString m_socketName;
    int m_folderFd = -1; // the socket's folder, held open: the socket is reached through it when
                         // its path is too long for a socket address
    int m_lockFd = -1;
    int m_listenFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::vector<Client*> m_clients; // not yet answered or dropped, oldest first
};

// One client of the running instance, heard as its bytes come in, never waited for.
class SingleInstance::Guard::Client : public QObject
{
public:
    Client(int fd, Guard* owner) : QObject(&owner->m_owner), m_fd(fd), m_owner(owner)
    {
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Client::hear);
        QTimer::singleShot(RequestDeadlineMs, this, [this] { finish(false); });
    }
    ~Client() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Reads what has come; ends the client once its request is complete or cannot be.
    void hear()
    {
        if (m_fd < 0)
            return;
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
        if (m_fd < 0)
            return;
        m_notifier->setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
        deleteLater();
        m_owner->finished(this, asked);
    }

private:
    int m_fd;
    Guard* m_owner;
    QSocketNotifier* m_notifier;
    QByteArray m_got;
};

SingleInstance::SingleInstance(const QString& configPath, QObject* parent)
    : QObject(parent), m_guard(std::make_unique<Guard>(*this, configPath))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::askRunningToShow(int waitMs)
{
    return m_guard->askRunningToShow(waitMs);
}

bool SingleInstance::listen(std::function<void()> onShow)
{
    return m_guard->listen(std::move(onShow));
}

SingleInstance::Guard::Guard(SingleInstance& owner, const QString& configPath)
    : m_owner(owner), m_role(owner.m_role), m_problem(owner.m_problem)
{
    const QByteArray config = realPath(configPath);
    // The machine is part of the socket's name: a cache folder can be shared by machines through
    // a network home, and a socket reaches only this one.
    const QByteArray key = QSysInfo::machineUniqueId() + '\0' + config;
    const QString name =
        QStringLiteral("zelvanta-%1")
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16)));
    m_socketName = name + QStringLiteral(".sock");
    // Beside the configuration, every start for it finds the guard, whatever its environment
    // (a session's runtime folder, or none from su or ssh). Where nothing can be made there (a
    // configuration only to be read), the private folder serves.
    m_lockFd = openLockBeside(config, m_lockPath, m_problem);
    if (m_lockFd < 0 && m_problem.isEmpty()) {
        QString folder;
        const int folderFd = privateFolder(folder, m_problem);
        if (folderFd < 0)
            return;
        m_lockPath = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
        m_lockFd = ::openat(folderFd, QFile::encodeName(name + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        ::close(folderFd);
        if (m_lockFd < 0) {
            m_problem = QStringLiteral("cannot open %1 (%2)").arg(m_lockPath, errorText(errno));
            return;
        }
    }
    if (m_lockFd < 0)
        return;
    if (tryLock())
        m_role = Role::Primary;
    else if (errno == EWOULDBLOCK)
        m_role = Role::Secondary;
    else
        m_problem = QStringLiteral("cannot lock %1 (%2)").arg(m_lockPath, errorText(errno));
}

SingleInstance::Guard::~Guard()
{
    if (m_listenFd >= 0) {
        delete m_notifier;
        ::close(m_listenFd);
        ::unlinkat(m_folderFd, QFile::encodeName(m_socketName).constData(), 0);
        // No later start is sent to a socket that is gone.
        [[maybe_unused]] const int truncated = ::ftruncate(m_lockFd, 0);
    }
    // Closing the lock releases it; the file stays, so that nobody locks a file of another name.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool SingleInstance::Guard::tryLock()
{
    return ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
}

QByteArray SingleInstance::Guard::recordedSocket() const
{
    // The running one writes where it listens into the lock file, a whole line at once.
    char buffer[4096];
    const ssize_t n = ::pread(m_lockFd, buffer, sizeof buffer, 0);
    const QByteArray text(buffer, n > 0 ? n : 0);
    return text.endsWith('\n') ? text.chopped(1) : QByteArray();
}

bool SingleInstance::Guard::askRunningToShow(int waitMs)
{
    if (m_role != Role::Secondary)
        return false;
    const QDeadlineTimer deadline(waitMs);
    for (;; QThread::msleep(RetryMs)) {
        // The running one ended meanwhile: this one is the instance now.
        if (tryLock()) {
            m_role = Role::Primary;
            return false;
        }
        if (deadline.hasExpired())
            return false;
        // Not listening yet means it is still starting up; a connection closed unanswered, that
        // it was busy or is ending: either way, again until the time is up.
        const QByteArray socket = recordedSocket();
        const int fd = socket.isEmpty() ? -1 : connectTo(socket);
        if (fd < 0)
            continue;
        if (!sameUser(fd)) {
            ::close(fd);
            return false;
        }
        bool answered = false;
        pollfd p{fd, POLLIN, 0};
        if (::send(fd, ShowRequest, sizeof ShowRequest - 1, MSG_NOSIGNAL) ==
                ssize_t(sizeof ShowRequest - 1) &&
            ::poll(&p, 1, int(qMax<qint64>(deadline.remainingTime(), 0))) == 1) {
            char reply[8] = {};
            answered = ::read(fd, reply, sizeof reply) > 0;
        }
        ::close(fd);
        if (answered)
            return true;
    }
}

bool SingleInstance::Guard::listen(std::function<void()> onShow)
{
    if (m_role != Role::Primary || m_listenFd >= 0)
        return false;
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    QString folder;
    m_folderFd = privateFolder(folder, m_problem);
    sockaddr_un addr;
    if (m_folderFd < 0 || !address(folder, m_folderFd, m_socketName, addr))
        return false;
    m_onShow = std::move(onShow);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Whoever holds the lock owns the name: a socket file there was left by one that crashed.
    ::unlinkat(m_folderFd, QFile::encodeName(m_socketName).constData(), 0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &m_owner);
    QObject::connect(m_notifier, &QSocketNotifier::activated, &m_owner, [this] { accept(); });
    // Where later starts find it, whatever their environment.
    const QByteArray line = QFile::encodeName(folder + QLatin1Char('/') + m_socketName) + '\n';
    if (::ftruncate(m_lockFd, 0) != 0 ||
        ::pwrite(m_lockFd, line.constData(), std::size_t(line.size()), 0) != line.size())
        m_problem = QStringLiteral("cannot write %1 (%2)").arg(m_lockPath, errorText(errno));
    return true;
}

void SingleInstance::Guard::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!sameUser(fd)) {
            ::close(fd);
            continue;
        }
        // A full house makes room: the oldest client is heard once more with what it sent, and
        // dropped if that is not its request. Clients that say nothing never turn a start away.
        while (m_clients.size() >= MaxPending) {
            Client* oldest = m_clients.front();
            oldest->hear();
            if (!m_clients.empty() && m_clients.front() == oldest)
                oldest->finish(false);
        }
        m_clients.push_back(new Client(fd, this));
    }
}

void SingleInstance::Guard::finished(Client* client, bool asked)
{
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
    if (asked && m_onShow)
        m_onShow();
}

} // namespace zelvanta::instance
