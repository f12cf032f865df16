#include "platform/file_handle.h"

#include "platform/file_lock.h"
#include "platform/file_modes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

int openRetrying(const char *path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool isRegular(int fd, struct stat *st)
{
    return ::fstat(fd, st) == 0 && S_ISREG(st->st_mode);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A read-only file of this user opened for writing: the owner's write bit is lent for the one
// open and taken back at once. The second open is checked to reach the file the first one
// holds, so a file renamed over the path in between is never written by mistake.
int openReadOnlyForWriting(const std::filesystem::path &path)
{
    const int reader = openRetrying(path.c_str(), O_RDONLY);
    if (reader < 0)
        return -1;
    struct stat before
    {
    };
    int fd = -1;
    if (isRegular(reader, &before) && before.st_uid == ::geteuid()
        && (before.st_mode & S_IWUSR) == 0
        && ::fchmod(reader, (before.st_mode & 07777) | S_IWUSR) == 0) {
        fd = openRetrying(path.c_str(), O_RDWR);
        ::fchmod(reader, before.st_mode & 07777);
        struct stat after
        {
        };
        if (fd >= 0 && !(isRegular(fd, &after) && sameFile(before, after))) {
            ::close(fd);
            fd = -1;
        }
    }
    ::close(reader);
    return fd;
}

} // namespace

std::optional<FileHandle> FileHandle::openExisting(const std::filesystem::path &path,
                                                   Access access)
{
    int fd = openRetrying(path.c_str(), access == Access::Read ? O_RDONLY : O_RDWR);
    if (fd < 0 && access == Access::ReadWrite && errno == EACCES)
        fd = openReadOnlyForWriting(path);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    if (!isRegular(fd, &st)) {
        ::close(fd);
        return std::nullopt;
    }
    return FileHandle(fd);
}

std::optional<FileHandle> FileHandle::openOrCreate(const std::filesystem::path &path)
{
    const int fd = openRetrying(path.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    if (!isRegular(fd, &st)) {
        ::close(fd);
        return std::nullopt;
    }
    return FileHandle(fd);
}

FileHandle::FileHandle(FileHandle &&other) noexcept
    : fd_(std::exchange(other.fd_, -1))
{ }

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileHandle::~FileHandle()
{
    close();
}

void FileHandle::close()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

std::optional<std::uint64_t> FileHandle::size() const
{
    struct stat st
    {
    };
    if (::fstat(fd_, &st) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<FileIdentity> FileHandle::identity() const
{
    struct stat st
    {
    };
    if (::fstat(fd_, &st) != 0)
        return std::nullopt;
    return FileIdentity {static_cast<std::uint64_t>(st.st_dev),
                         static_cast<std::uint64_t>(st.st_ino)};
}

bool FileHandle::readAt(std::uint64_t offset, std::span<char> out) const
{
    while (!out.empty()) {
        const ssize_t n = ::pread(fd_, out.data(), out.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out = out.subspan(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool FileHandle::writeAt(std::uint64_t offset, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool FileHandle::truncate(std::uint64_t size)
{
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool FileHandle::sync()
{
    int rc;
    do {
        rc = ::fdatasync(fd_);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

FileHandle::Lock FileHandle::tryLockExclusive()
{
    if (flockRetrying(fd_, LOCK_EX | LOCK_NB) == 0)
        return Lock::Locked;
    return errno == EWOULDBLOCK ? Lock::Busy : Lock::Unsupported;
}

bool FileHandle::isReadOnly() const
{
    struct stat st
    {
    };
    return ::fstat(fd_, &st) == 0 && (st.st_mode & 0222) == 0;
}

bool FileHandle::setReadOnly(bool readOnly)
{
    struct stat st
    {
    };
    if (::fstat(fd_, &st) != 0)
        return false;
    const mode_t mode = detail::withReadOnlyAttribute(st.st_mode, readOnly);
    return mode == (st.st_mode & 07777) || ::fchmod(fd_, mode) == 0;
}

} // namespace platform
