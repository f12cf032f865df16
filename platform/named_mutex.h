#pragma once

#include <optional>
#include <string_view>

// A named mutex of the session, made the way single-instance programs make theirs: the first
// creator owns it, later creators learn that it already exists. Ownership ends when the owner
// releases it, exits or crashes, so a program killed half way never blocks its next start.
namespace platform {

class NamedMutex
{
public:
    // Makes the mutex and takes it. When another owner has it, the result is not owned and
    // alreadyExisted() is true. Nothing when the system refuses (session folder unusable).
    static std::optional<NamedMutex> create(std::string_view name);

    NamedMutex(NamedMutex &&other) noexcept;
    NamedMutex &operator=(NamedMutex &&other) noexcept;
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;
    ~NamedMutex();

    bool alreadyExisted() const { return existed_; }
    bool owned() const { return fd_ >= 0; }
    // Gives up ownership at once (the destructor does the same).
    void release();

private:
    NamedMutex(int fd, bool existed) : fd_(fd), existed_(existed) {}
    int fd_ = -1;
    bool existed_ = false;
};

} // namespace platform
