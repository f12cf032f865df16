#include "platform/shared_memory.h"

#include "platform/file_lock.h"
#include "platform/session.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// How a block's life is tracked across processes, crashed ones included:
//  - the bytes are a POSIX shared memory object named after the session tag and the block name;
//  - every holder keeps a shared flock on the block's lock file, which the kernel drops when the
//    holder ends in any way;
//  - opening and closing run under an exclusive flock on the block's guard file. flock turns a
//    shared lock into an exclusive one (and back) by dropping it first, so without the guard a
//    closer probing "am I the last one?" could race an opener that is just taking its claim.
// A lock file that nobody holds therefore means that every holder is gone: whatever shared
// memory object is still there under the name is a leftover, and it is removed before use.
namespace platform {
namespace {

std::atomic<std::uint32_t> lastHandle {0};

std::uint32_t newHandle()
{
    std::uint32_t handle = ++lastHandle;
    while (handle == 0)
        handle = ++lastHandle;
    return handle;
}

// A descriptor closed when it goes out of scope unless released.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

int openLockFile(const std::string &path, bool create)
{
    return ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
}

// The POSIX name allows one component of at most NAME_MAX bytes after the slash.
constexpr std::size_t MaxSystemNameLength = 255;

} // namespace

SharedMemory::SharedMemory(SharedMemory &&other) noexcept
    : systemName_(std::move(other.systemName_))
    , lockPath_(std::move(other.lockPath_))
    , guardPath_(std::move(other.guardPath_))
    , lockFd_(std::exchange(other.lockFd_, -1))
    , view_(std::exchange(other.view_, nullptr))
    , size_(std::exchange(other.size_, 0))
    , handle_(std::exchange(other.handle_, 0))
    , isNew_(std::exchange(other.isNew_, false))
{}

SharedMemory &SharedMemory::operator=(SharedMemory &&other) noexcept
{
    if (this != &other) {
        close();
        systemName_ = std::move(other.systemName_);
        lockPath_ = std::move(other.lockPath_);
        guardPath_ = std::move(other.guardPath_);
        lockFd_ = std::exchange(other.lockFd_, -1);
        view_ = std::exchange(other.view_, nullptr);
        size_ = std::exchange(other.size_, 0);
        handle_ = std::exchange(other.handle_, 0);
        isNew_ = std::exchange(other.isNew_, false);
    }
    return *this;
}

SharedMemory::~SharedMemory()
{
    close();
}

std::optional<SharedMemory> SharedMemory::createOrOpen(std::string_view name, std::size_t size,
                                                       Error *error)
{
    return open(name, size, true, error);
}

std::optional<SharedMemory> SharedMemory::openExisting(std::string_view name, Error *error)
{
    return open(name, 0, false, error);
}

std::optional<SharedMemory> SharedMemory::open(std::string_view name, std::size_t size,
                                               bool create, Error *error)
{
    auto fail = [error](Error why) -> std::optional<SharedMemory> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (error)
        *error = Error::None;
    constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (create && (size == 0 || size > maxOffset))
        return fail(Error::Failed);

    SharedMemory block;
    try {
        const std::string safeName = sessionFileName(name);
        const std::filesystem::path folder = sessionSubdir("shm");
        block.systemName_ = "/" + sessionTag() + "-" + safeName;
        block.lockPath_ = (folder / (safeName + ".lock")).string();
        block.guardPath_ = (folder / (safeName + ".guard")).string();
    } catch (const std::exception &) {
        return fail(Error::Failed);
    }
    if (block.systemName_.size() - 1 > MaxSystemNameLength)
        return fail(Error::Failed);

    Descriptor guard(openLockFile(block.guardPath_, true));
    if (!guard.valid() || flockRetrying(guard.get(), LOCK_EX) != 0)
        return fail(Error::Failed);

    Descriptor lock(openLockFile(block.lockPath_, create));
    if (!lock.valid())
        return fail(!create && errno == ENOENT ? Error::Absent : Error::Failed);

    bool unheld = flockRetrying(lock.get(), LOCK_EX | LOCK_NB) == 0;
    if (!unheld && errno != EWOULDBLOCK)
        return fail(Error::Failed);
    if (unheld) {
        // Every earlier holder is gone; their bytes must not leak into a new block.
        ::shm_unlink(block.systemName_.c_str());
        if (!create) {
            ::unlink(block.lockPath_.c_str());
            return fail(Error::Absent);
        }
    }
    if (flockRetrying(lock.get(), LOCK_SH) != 0)
        return fail(Error::Failed);

    bool isNew = unheld;
    int shmFd = -1;
    if (!isNew) {
        shmFd = ::shm_open(block.systemName_.c_str(), O_RDWR, 0);
        // Held but gone means someone removed it from outside; a creator starts it again.
        if (shmFd < 0 && errno == ENOENT && create)
            isNew = true;
        else if (shmFd < 0)
            return fail(errno == ENOENT ? Error::Absent : Error::Failed);
    }
    if (isNew)
        shmFd = ::shm_open(block.systemName_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (shmFd < 0)
        return fail(Error::Failed);
    Descriptor memory(shmFd);

    // From here a failure must not leave a half-made block behind for the next opener.
    auto undo = [&](Error why) {
        if (isNew)
            ::shm_unlink(block.systemName_.c_str());
        return fail(why);
    };
    if (isNew && ::ftruncate(memory.get(), static_cast<off_t>(size)) != 0)
        return undo(Error::Failed);
    struct stat st {};
    if (::fstat(memory.get(), &st) != 0 || st.st_uid != ::geteuid() || st.st_size <= 0)
        return undo(Error::Failed);
    const auto realSize = static_cast<std::uint64_t>(st.st_size);
    if (realSize > std::numeric_limits<std::size_t>::max())
        return undo(Error::Failed);
    if (create && realSize < size)
        return undo(Error::TooSmall);

    void *view = ::mmap(nullptr, static_cast<std::size_t>(realSize), PROT_READ | PROT_WRITE,
                        MAP_SHARED, memory.get(), 0);
    if (view == MAP_FAILED)
        return undo(Error::Failed);

    block.view_ = static_cast<std::uint8_t *>(view);
    block.size_ = static_cast<std::size_t>(realSize);
    block.lockFd_ = lock.release();
    block.handle_ = newHandle();
    block.isNew_ = isNew;
    return block;
}

void SharedMemory::close()
{
    if (view_)
        ::munmap(view_, size_);
    view_ = nullptr;
    size_ = 0;
    handle_ = 0;
    isNew_ = false;
    if (lockFd_ < 0)
        return;
    Descriptor lock(std::exchange(lockFd_, -1));
    Descriptor guard(openLockFile(guardPath_, true));
    // Without the guard the probe below could race an opener; leaving the object then is safe,
    // because the next opener that finds the lock file unheld removes it.
    if (!guard.valid() || flockRetrying(guard.get(), LOCK_EX) != 0)
        return;
    if (flockRetrying(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        ::shm_unlink(systemName_.c_str());
        ::unlink(lockPath_.c_str());
    }
    // Our claim goes before the guard does, so the next opener sees the final state.
    ::close(lock.release());
}

} // namespace platform
