#pragma once

#include <optional>
#include <string_view>

// A lock over the whole session for short pieces of bookkeeping in shared blocks that plain
// byte operations cannot make atomic (the attach count, claiming a transmit slot with its size
// and time). Locks of different names ("attach", "slots") are independent. A holder that dies
// loses the lock at once, so nobody waits for a crashed process. Every guard has a descriptor of
// its own, so threads of one process exclude each other as well.
namespace platform {

class SessionLock
{
public:
    // Waits until the lock is taken. Throws std::system_error when the lock file cannot be
    // opened or locked, and std::runtime_error when the session folder is unusable.
    explicit SessionLock(std::string_view name);
    // Takes the lock only when it is free; nothing when another holder has it or on failure.
    static std::optional<SessionLock> tryAcquire(std::string_view name);

    SessionLock(SessionLock &&other) noexcept;
    SessionLock &operator=(SessionLock &&other) noexcept;
    SessionLock(const SessionLock &) = delete;
    SessionLock &operator=(const SessionLock &) = delete;
    ~SessionLock();

private:
    SessionLock() = default;
    void unlock();
    int fd_ = -1;
};

} // namespace platform
