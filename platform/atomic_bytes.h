#pragma once

#include <atomic>
#include <cstdint>

// Atomic access to single bytes of a shared block, for the few fields that processes take by
// test-and-set (a log lock byte, transmit-slot free flags). Bytes need no alignment, so these work
// at any offset of a packed layout; wider fields of such layouts are not atomic and are guarded by
// a session lock instead. The operations must be lock-free to be atomic across processes.
namespace platform {

static_assert(std::atomic_ref<std::uint8_t>::is_always_lock_free);

// Sets the byte to 1 and gives whether it was already non-zero: false means the caller took it.
inline bool testAndSet(std::uint8_t *byte)
{
    return std::atomic_ref<std::uint8_t>(*byte).exchange(1, std::memory_order_acq_rel) != 0;
}

// Gives the byte back (0), publishing what the holder wrote before.
inline void clear(std::uint8_t *byte)
{
    std::atomic_ref<std::uint8_t>(*byte).store(0, std::memory_order_release);
}

// Changes the byte from `expected` to `desired` only when it holds `expected`; true when it did.
// Claims a flag whose "free" value is not 0 (a slot that is free at 1 is taken by 1 -> 0).
inline bool compareExchange(std::uint8_t *byte, std::uint8_t expected, std::uint8_t desired)
{
    return std::atomic_ref<std::uint8_t>(*byte).compare_exchange_strong(
            expected, desired, std::memory_order_acq_rel);
}

inline std::uint8_t loadByte(std::uint8_t *byte)
{
    return std::atomic_ref<std::uint8_t>(*byte).load(std::memory_order_acquire);
}

inline void storeByte(std::uint8_t *byte, std::uint8_t value)
{
    std::atomic_ref<std::uint8_t>(*byte).store(value, std::memory_order_release);
}

} // namespace platform
