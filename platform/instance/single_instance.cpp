#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{

constexpr char ShowRequest[] = "show\n";
constexpr int TimeoutMs = 1000;

// The user's runtime folder, or a private folder of ours in /tmp; null when neither is safe.
QString privateFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct stat st = {};
    if (!runtime.isEmpty() && ::stat(QFile::encodeName(runtime).constData(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/zelvanta-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(own);
    ::mkdir(path.constData(), 0700);
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return {};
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

bool waitFor(int fd, short events)
{
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, TimeoutMs) == 1 && (p.revents & events);
}

// Only the user who runs this instance may ask it anything.
bool sameUser(int fd)
{
    ucred cred = {};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return;
    const QByteArray hash =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_path = folder + QStringLiteral("/zelvanta-%1.sock").arg(QString::fromLatin1(hash));
}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

bool SingleInstance::askRunningToShow()
{
    sockaddr_un addr;
    if (m_path.isEmpty() || !address(m_path, addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && sameUser(fd) &&
        ::send(fd, ShowRequest, sizeof ShowRequest - 1, MSG_NOSIGNAL) ==
            ssize_t(sizeof ShowRequest - 1) &&
        waitFor(fd, POLLIN)) {
        char reply[8] = {};
        answered = ::read(fd, reply, sizeof reply) > 0;
    }
    ::close(fd);
    return answered;
}

bool SingleInstance::listen(std::function<void()> onShow)
{
    sockaddr_un addr;
    if (m_path.isEmpty() || !address(m_path, addr))
        return false;
    m_onShow = std::move(onShow);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Nobody answered on it (askRunningToShow came first): left by an instance that crashed.
    ::unlink(addr.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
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
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    char request[sizeof ShowRequest] = {};
    // Only the one request is understood; anything else, or anyone else, is dropped.
    const bool asked = sameUser(fd) && waitFor(fd, POLLIN) &&
                       ::read(fd, request, sizeof request - 1) == ssize_t(sizeof request - 1) &&
                       std::memcmp(request, ShowRequest, sizeof request - 1) == 0;
    if (asked) {
        // The asker may have given up meanwhile: no SIGPIPE for that.
        [[maybe_unused]] const ssize_t n = ::send(fd, "ok\n", 3, MSG_NOSIGNAL);
    }
    ::close(fd);
    if (asked && m_onShow)
        m_onShow();
}
