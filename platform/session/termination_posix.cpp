/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal through a socket pair. The handler only writes
 * one byte to m_fds[0], and a QSocketNotifier on m_fds[1] reads it in the event loop and emits
 * requested(). The constructor stores writeEnd before installing the handlers. The destructor
 * restores the default handlers before clearing writeEnd and closing both ends.
 */
#include "platform/session/termination.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelvanta::session
{

namespace
{

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler may only write to a file descriptor: the one it writes to is kept here
// while a TerminationRequests lives.
volatile std::sig_atomic_t writeEnd = -1;

extern "C" void onSignal(int)
{
    // write() may change errno, and the code the signal interrupted may be about to read it.
    const int saved = errno;
    const char byte = 1;
    if (writeEnd >= 0) [[maybe_unused]]
        auto n = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent)
{
    // The ends are non-blocking, so the handler never waits on a full socket and the draining loop
    // stops once the socket is empty. If the socket pair cannot be made, no handler is installed
    // and m_fds stays -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
        return;
    writeEnd = m_fds[0];
    auto* notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(m_fds[1], buffer, sizeof buffer) > 0) {
        }
        Q_EMIT requested();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that a signal interrupts are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int s : Signals)
        ::sigaction(s, &action, nullptr);
}

TerminationRequests::~TerminationRequests()
{
    if (m_fds[0] < 0)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : Signals)
        ::sigaction(s, &action, nullptr);
    writeEnd = -1;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

} // namespace zelvanta::session
