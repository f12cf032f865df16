#include "platform/named_mutex.h"

#include "platform/file_lock.h"
#include "platform/session.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

// The mutex is an exclusive flock on a file of the session's "mutex" folder. The kernel drops
// the lock with the owner's last descriptor, crash or not. The file itself stays: removing a file
// that others may be about to lock would let two owners lock two different files.
namespace platform {

std::optional<NamedMutex> NamedMutex::create(std::string_view name)
{
    std::string path;
    try {
        path = (sessionSubdir("mutex") / sessionFileName(name)).string();
    } catch (const std::exception &) {
        return std::nullopt;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    if (flockRetrying(fd, LOCK_EX | LOCK_NB) == 0)
        return NamedMutex(fd, false);
    int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK)
        return NamedMutex(-1, true);
    return std::nullopt;
}

NamedMutex::NamedMutex(NamedMutex &&other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , existed_(other.existed_)
{}

NamedMutex &NamedMutex::operator=(NamedMutex &&other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        existed_ = other.existed_;
    }
    return *this;
}

NamedMutex::~NamedMutex()
{
    release();
}

void NamedMutex::release()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

} // namespace platform
