#pragma once

#include "qklib/control_block.h"
#include "qklib/export.h"

#include <cstdint>

// The ten transmit slots "QKTxBuff0" to "QKTxBuff9" through which the suite's processes hand
// request records and texts to each other. A slot is taken by its writer and freed by its
// reader; its bookkeeping (free flag, kept size, tick count of the take) lives in the control
// block, where peers built elsewhere read and write it too.
//
// Every take, forced release and free runs under the session's slot lock, so two processes can
// never take the same slot. Ages are "now - tick" in unsigned arithmetic, so a slot taken just
// before the tick count wrapped still counts as older than one taken just after.
namespace qklib {

// The session lock that guards the slot bookkeeping.
inline constexpr const char *TxSlotLockName = "qklib-slots";

// How many slots a take releases by force when all ten are taken.
inline constexpr std::int32_t ForcedReleaseCount = 3;

// The bookkeeping itself, on any control block (the shared one, or one in a test's memory).
// The caller holds the slot lock and passes the current tick count.

// The tick a taken slot keeps: never the free mark, so a take at that very millisecond is not
// mistaken for a free slot.
constexpr std::uint32_t takenSlotTick(std::uint32_t now)
{
    return now == ControlBlock::SlotTickFree ? ControlBlock::SlotTickLatest : now;
}

// Releases the n (1 to 6) oldest taken slots: the largest age first, the lowest index on a tie;
// a taken slot that shows the free tick is never picked. Gives the index of the last one
// released, or -1 (also for n outside 1 to 6).
inline std::int32_t releaseOldestSlots(ControlBlock &block, std::int32_t count, std::uint32_t now)
{
    if (count < 1 || count > 6)
        return -1;
    std::int32_t last = -1;
    for (std::int32_t round = 0; round < count; ++round) {
        std::int32_t oldest = -1;
        std::uint32_t oldestAge = 0;
        for (std::uint32_t slot = 0; slot < ControlBlock::TxSlotCount; ++slot) {
            const std::uint32_t tick = block.slotTick(slot);
            if (block.slotIsFree(slot) || tick == ControlBlock::SlotTickFree)
                continue;
            const std::uint32_t age = now - tick;
            if (oldest < 0 || age > oldestAge) {
                oldest = static_cast<std::int32_t>(slot);
                oldestAge = age;
            }
        }
        if (oldest < 0)
            break;
        block.setSlotFree(static_cast<std::uint32_t>(oldest), true);
        block.setSlotTick(static_cast<std::uint32_t>(oldest), ControlBlock::SlotTickFree);
        last = oldest;
    }
    return last;
}

struct SlotTake
{
    std::int32_t slot = -1; // -1 when none could be had
    bool forced = false; // the slot came from a forced release of the oldest ones
};

// Takes the lowest free slot, or, when all are taken, releases the three oldest and takes the
// last of them; marks it taken with the size and the tick.
inline SlotTake takeSlot(ControlBlock &block, std::uint32_t size, std::uint32_t now)
{
    SlotTake take;
    for (std::uint32_t slot = 0; slot < ControlBlock::TxSlotCount; ++slot) {
        if (block.slotIsFree(slot)) {
            take.slot = static_cast<std::int32_t>(slot);
            break;
        }
    }
    if (take.slot < 0) {
        take.slot = releaseOldestSlots(block, ForcedReleaseCount, now);
        take.forced = take.slot >= 0;
    }
    if (take.slot < 0)
        return take;
    const auto slot = static_cast<std::uint32_t>(take.slot);
    block.setSlotFree(slot, false);
    block.setSlotSize(slot, size);
    block.setSlotTick(slot, takenSlotTick(now));
    return take;
}

// The shared slots, under the slot lock and with the current tick count. Give -1 when this
// process is not attached or the lock cannot be had.

// Takes a slot for `size` bytes (the size the reader will get). A forced release writes a
// debugger line: the readers of the released slots lose their data without being told.
std::int32_t AllocateTxSlot(std::uint32_t size);
std::int32_t ReleaseOldestTxSlots(std::int32_t count);
// Gives a slot that this process took back without a reader (its message never arrived).
void FreeTxSlot(std::int32_t slot);

} // namespace qklib

// Copies `length` bytes (at most 2560) to the start of a newly taken slot and gives its index:
// -2 for a length below 0 or above 2560 (no slot taken), -1 when no slot could be had or the
// data is null while the length is not 0.
QK_EXPORT std::int32_t QKWriteInternalData(const char *data, std::int32_t length);

// Copies the slot's kept size, bounded by the slot's 2560 bytes and by `maximum`, to the buffer
// and frees the slot. No terminator is added after the bytes (a caller that wants a text passes
// its capacity minus one); only when nothing is copied does a buffer of at least one byte get an
// empty text. 1 for a slot outside 0 to 9, a negative maximum, or a null buffer with a positive
// maximum (nothing changes then); else 0.
QK_EXPORT std::int32_t QKReadInternalData(std::int32_t slot, char *buffer, std::int32_t maximum);
