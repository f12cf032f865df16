/*
 * Passes bytes between processes through the shared slots. QKWriteInternalData takes a slot, fills
 * it and returns its index; QKReadInternalData needs that index to copy the bytes out and free the
 * slot. The bookkeeping goes through the control block while the lock from lockSlots is held, and
 * a lock that cannot be had ends the call with its error value, or without a change in FreeTxSlot.
 */
#include "qklib/transmit_slots.h"

#include "qklib/segments.h"

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/session_lock.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace qklib {
namespace {

// Turns a failed lock into an empty optional, so the exception does not leave the exported
// functions. Callers keep the result in a local, since the lock lasts only as long as that object.
std::optional<platform::SessionLock> lockSlots()
{
    try {
        return platform::SessionLock(TxSlotLockName);
    } catch (const std::exception &error) {
        platform::debugOutput(std::string("QKLib32: cannot take the transmit slot lock: ")
                              + error.what());
        return std::nullopt;
    }
}

} // namespace

std::int32_t AllocateTxSlot(std::uint32_t size)
{
    if (!isAttached())
        return -1;
    SlotTake take;
    {
        const auto lock = lockSlots();
        if (!lock)
            return -1;
        ControlBlock block = controlBlock();
        // The tick count is read after the wait for the lock: a slot taken meanwhile at 1005, seen
        // from 1000, would get the age 4294967291 and pass for the oldest.
        take = takeSlot(block, size, platform::tickCount());
    }
    if (take.forced) {
        // Peers count on a slot always being there, so the oldest ones go; whoever was still to
        // read them finds other data.
        platform::debugOutput("QKLib32: all transmit slots were taken; released the "
                              + std::to_string(ForcedReleaseCount) + " oldest and took slot "
                              + std::to_string(take.slot));
    }
    return take.slot;
}

std::int32_t ReleaseOldestTxSlots(std::int32_t count)
{
    if (!isAttached())
        return -1;
    const auto lock = lockSlots();
    if (!lock)
        return -1;
    ControlBlock block = controlBlock();
    return releaseOldestSlots(block, count, platform::tickCount());
}

void FreeTxSlot(std::int32_t slot)
{
    // The cast turns the -1 of a failed take into 4294967295, which is no slot index.
    if (!isAttached() || !ControlBlock::isSlot(static_cast<std::uint32_t>(slot)))
        return;
    const auto lock = lockSlots();
    if (!lock)
        return;
    ControlBlock block = controlBlock();
    block.setSlotFree(static_cast<std::uint32_t>(slot), true);
    block.setSlotTick(static_cast<std::uint32_t>(slot), ControlBlock::SlotTickFree);
}

} // namespace qklib

QK_EXPORT std::int32_t QKWriteInternalData(const char *data, std::int32_t length)
{
    if (length < 0 || static_cast<std::size_t>(length) > qklib::TxSlotSize)
        return -2;
    // Null with length 0 passes and takes a slot of kept size 0, which reads back as an empty
    // text.
    if (data == nullptr && length != 0)
        return -1;
    const std::int32_t slot = qklib::AllocateTxSlot(static_cast<std::uint32_t>(length));
    if (slot < 0)
        return -1;
    const std::span<std::uint8_t> bytes = qklib::txSlotBytes(static_cast<std::uint32_t>(slot));
    if (length > 0)
        std::memcpy(bytes.data(), data, static_cast<std::size_t>(length));
    return slot;
}
QK_EXPORT_ALIAS(QKWriteInternalData)

QK_EXPORT std::int32_t QKReadInternalData(std::int32_t slot, char *buffer, std::int32_t maximum)
{
    const auto index = static_cast<std::uint32_t>(slot);
    if (!qklib::ControlBlock::isSlot(index) || maximum < 0 || (buffer == nullptr && maximum > 0))
        return 1;
    if (!qklib::isAttached())
        return 1;
    const auto lock = qklib::lockSlots();
    if (!lock)
        return 1;
    qklib::ControlBlock block = qklib::controlBlock();
    const std::span<std::uint8_t> bytes = qklib::txSlotBytes(index);
    // The kept size comes from shared memory, where any process may have left any value.
    const std::size_t count = std::min({static_cast<std::size_t>(block.slotSize(index)),
                                        bytes.size(), static_cast<std::size_t>(maximum)});
    if (count > 0)
        std::memcpy(buffer, bytes.data(), count);
    else if (maximum > 0)
        buffer[0] = '\0';
    // Freed even after a partial copy: with 300 bytes kept and a maximum of 100, the other 200 are
    // given up. A maximum of 0 just discards the slot.
    block.setSlotFree(index, true);
    block.setSlotTick(index, qklib::ControlBlock::SlotTickFree);
    return 0;
}
QK_EXPORT_ALIAS(QKReadInternalData)
