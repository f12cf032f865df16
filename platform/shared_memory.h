#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Named shared memory of the session: a block of bytes that every process of the session maps
// by name and sees byte for byte. A block lives while any process holds it; it vanishes with the
// last holder, also when that holder crashed, so the next process to make it starts from zeros.
namespace platform {

class SharedMemory
{
public:
    enum class Error {
        None,
        Absent,   // open-existing of a name that nobody holds
        TooSmall, // the existing block is smaller than the size asked for
        Failed,   // the system refused (bad size, no memory, session folder unusable, ...)
    };

    // Makes the block, or opens it when another holder has it. A new block is zero-filled and
    // exactly `size` bytes; an existing one must be at least `size` bytes and is mapped whole.
    static std::optional<SharedMemory> createOrOpen(std::string_view name, std::size_t size,
                                                    Error *error = nullptr);
    // Opens the block only when some process holds it.
    static std::optional<SharedMemory> openExisting(std::string_view name, Error *error = nullptr);

    SharedMemory() = default;
    SharedMemory(SharedMemory &&other) noexcept;
    SharedMemory &operator=(SharedMemory &&other) noexcept;
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;
    ~SharedMemory();

    bool isValid() const { return view_ != nullptr; }
    // True when this open made the block (it was absent or left over from dead holders).
    bool isNew() const { return isNew_; }
    // The real size of the block, which may exceed the size asked for.
    std::size_t size() const { return size_; }
    std::uint8_t *data() const { return view_; }
    std::span<std::uint8_t> bytes() const { return {view_, size_}; }
    // A handle value unique among the blocks this process has opened (never 0, never reused).
    std::uint32_t handle() const { return handle_; }

    // Unmaps the view and gives up this holder's claim; the last holder removes the block.
    void close();

private:
    std::string systemName_; // the name of the POSIX shared memory object
    std::string lockPath_;   // held with a shared flock while open
    std::string guardPath_;  // serialises opening and closing of the name
    int lockFd_ = -1;
    std::uint8_t *view_ = nullptr;
    std::size_t size_ = 0;
    std::uint32_t handle_ = 0;
    bool isNew_ = false;

    static std::optional<SharedMemory> open(std::string_view name, std::size_t size, bool create,
                                            Error *error);
};

} // namespace platform
