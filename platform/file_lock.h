#pragma once

#include <cerrno>
#include <sys/file.h>

// flock that is not cut short by a signal. The lock files of mutexes, session locks and shared
// segments all rely on flock being released by the kernel when its holder ends.
namespace platform {

inline int flockRetrying(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace platform
