/*
 * Reports whether the effective user id is 0; systems without Unix user ids always answer false.
 */
#include "platform/Privileges.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kelvora::platform {

bool runningAsRoot() {
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace kelvora::platform
