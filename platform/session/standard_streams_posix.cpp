/*
 * For each of descriptors 0 to 2 that fcntl reports closed (EBADF), opens /dev/null, which takes
 * that lowest free number. A descriptor that lands elsewhere is closed again.
 */
#include "platform/session/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zelvanta::session
{

void openClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number is this one.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
}

} // namespace zelvanta::session
