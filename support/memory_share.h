#pragma once

#include "platform/shared_memory.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Thrown when a named shared block cannot be made or opened; the caller decides what to report.
class InitShareError
{};

// A named block of shared memory of the session, made by the first process that asks for it and
// joined by the others. The block disappears with its last holder.
class MemoryShare
{
public:
    // Makes the block of `size` bytes (zero-filled) or opens the existing one of that name. An
    // existing block smaller than `size` is refused: writing `size` bytes into it would run past
    // its end. Throws InitShareError on any failure.
    MemoryShare(std::string_view name, std::size_t size);
    MemoryShare(const MemoryShare &) = delete;
    MemoryShare &operator=(const MemoryShare &) = delete;
    // Unmaps the view and closes the mapping.
    ~MemoryShare();

    // The address of the view, valid for Size() bytes.
    std::uint8_t *Data() const { return view_; }
    // The real size of the view: at least the size asked for.
    std::size_t Size() const { return memory_.size(); }
    // True when this object made the block (no other holder had it).
    bool IsNew() const { return memory_.isNew(); }
    // The mapping handle must still be the one the block was made with.
    void CheckInvariant() const;

private:
    platform::SharedMemory memory_;
    std::uint32_t hMapObject_ = 0;
    std::uint32_t hInvar_ = 0;
    std::uint8_t *view_ = nullptr;
};
