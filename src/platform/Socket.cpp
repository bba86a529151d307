/*
 * Shuts down both directions of a Unix socket; a negative descriptor, or any other system, does
 * nothing.
 */
#include "platform/Socket.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace kelvora::platform {

void shutdownSocket(int fd) {
#ifdef Q_OS_UNIX
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
#else
    Q_UNUSED(fd)
#endif
}

} // namespace kelvora::platform
