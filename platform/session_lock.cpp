/*
 * Implements a named lock as an exclusive flock on a file in the session's lock folder. The lock
 * lasts as long as the descriptor in fd_ stays open, and moving a guard hands that descriptor
 * over.
 */
#include "platform/session_lock.h"

#include "platform/file_lock.h"
#include "platform/session.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

int openLockFile(std::string_view name)
{
    std::string path = (sessionSubdir("lock") / sessionFileName(name)).string();
    // Without O_CLOEXEC a program started by exec would inherit the descriptor and keep the lock
    // held.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

SessionLock::SessionLock(std::string_view name)
{
    int fd = openLockFile(name);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "session lock cannot be opened");
    if (flockRetrying(fd, LOCK_EX) != 0) {
        // Saved first because close may change errno.
        int why = errno;
        ::close(fd);
        throw std::system_error(why, std::generic_category(), "session lock cannot be taken");
    }
    fd_ = fd;
}

std::optional<SessionLock> SessionLock::tryAcquire(std::string_view name)
{
    int fd = -1;
    try {
        fd = openLockFile(name);
    } catch (const std::exception &) {
        // An unusable session folder throws, which here becomes an empty result.
        return std::nullopt;
    }
    if (fd < 0)
        return std::nullopt;
    if (flockRetrying(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    SessionLock lock;
    lock.fd_ = fd;
    return lock;
}

SessionLock::SessionLock(SessionLock &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SessionLock &SessionLock::operator=(SessionLock &&other) noexcept
{
    if (this != &other) {
        unlock();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

SessionLock::~SessionLock()
{
    unlock();
}

void SessionLock::unlock()
{
    // Closing drops the flock; the -1 left behind makes a second call do nothing.
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

} // namespace platform
