#pragma once

#include <cerrno>
#include <cstdio>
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

enum class StreamLock {
    Locked,
    Busy, // another holder has it
    Unsupported, // the file system gave another error: no advisory lock to be had
};

// Tries the exclusive advisory lock of an open stream without waiting. The lock goes with the
// stream's descriptor: it is released when the stream is closed.
inline StreamLock tryLockStream(std::FILE *stream)
{
    if (flockRetrying(::fileno(stream), LOCK_EX | LOCK_NB) == 0)
        return StreamLock::Locked;
    return errno == EWOULDBLOCK ? StreamLock::Busy : StreamLock::Unsupported;
}

} // namespace platform
