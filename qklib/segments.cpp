/*
 * Keeps this process's mappings of the shared segments and the instance number that marks it as
 * attached. mapSegments has to succeed before the accessors give any bytes; after that an instance
 * number can be taken and recorded with setAttached. Being attached needs both the mappings and a
 * nonzero number, so losing either ends it. The spans handed out point straight into the mappings
 * and must not be used after unmapSegments.
 */
#include "qklib/segments.h"

#include "platform/debug_output.h"
#include "platform/shared_memory.h"

#include <algorithm>
#include <string>

namespace qklib {
namespace {

// The segments of this process. Held through a plain pointer rather than as a static object:
// the library must leave nothing behind for the C++ runtime to run at exit, and the state
// belongs to attach and detach alone.
struct MappedSegments
{
    // Entry i maps row i of SegmentTable, so a SegmentIndex value selects both.
    std::array<platform::SharedMemory, SegmentCount> segments;
    platform::SharedMemory bookkeeping;
};

MappedSegments *mapped = nullptr;
std::uint32_t attachedInstance = 0;

// Offset of the instance counter in the bookkeeping segment.
constexpr std::size_t InstanceCounterOffset = 0;

const char *errorText(platform::SharedMemory::Error error)
{
    switch (error) {
    case platform::SharedMemory::Error::Absent:
        return "absent";
    case platform::SharedMemory::Error::TooSmall:
        return "an existing one is smaller";
    default:
        return "the system refused it";
    }
}

bool mapOne(const SegmentSpec &spec, platform::SharedMemory &out)
{
    platform::SharedMemory::Error error = platform::SharedMemory::Error::None;
    std::optional<platform::SharedMemory> memory
            = platform::SharedMemory::createOrOpen(spec.name, spec.size, &error);
    // segmentBytes later takes the first spec.size bytes of the mapping, which is valid only if it
    // has at least that many.
    if (!memory || !memory->isValid() || memory->size() < spec.size) {
        platform::debugOutput("QKLib32: cannot map the shared segment " + std::string(spec.name)
                              + " (" + errorText(error) + ")");
        return false;
    }
    out = std::move(*memory);
    return true;
}

} // namespace

bool mapSegments()
{
    if (mapped)
        return true;
    // Filled aside and published in `mapped` only when complete, so the accessors never see a
    // partial set.
    auto segments = new MappedSegments;
    bool good = true;
    for (int i = 0; i < SegmentCount && good; ++i)
        good = mapOne(SegmentTable[i], segments->segments[i]);
    if (good)
        good = mapOne(BookkeepingSegment, segments->bookkeeping);
    if (!good) {
        delete segments; // closes whatever was mapped
        return false;
    }
    mapped = segments;
    return true;
}

void unmapSegments()
{
    // Deleting null does nothing, so a call without mappings is harmless. The reset lets
    // mapSegments map again.
    delete mapped;
    mapped = nullptr;
}

bool segmentsMapped()
{
    return mapped != nullptr;
}

std::span<std::uint8_t> segmentBytes(int index)
{
    if (!mapped || index < 0 || index >= SegmentCount)
        return {};
    return mapped->segments[index].bytes().first(SegmentTable[index].size);
}

ControlBlock controlBlock()
{
    return ControlBlock(segmentBytes(ControlSegment));
}

std::span<std::uint8_t> txSlotBytes(std::uint32_t slot)
{
    if (slot >= static_cast<std::uint32_t>(ControlBlock::TxSlotCount))
        return {};
    // Slot 3 is segment 6 + 3 = 9, "QKTxBuff3". Without the range check, slot 10 would reach
    // segment 16, the control block.
    return segmentBytes(FirstTxSlotSegment + static_cast<int>(slot));
}

void clearLiveBuffers()
{
    for (int index : {LiveHeaderSegment, LiveFrameSegment, LiveConfigSegment,
                      ConfigTransferSegment, RawLiveConfigSegment}) {
        // Empty when nothing is mapped, and the fill then does nothing.
        std::span<std::uint8_t> bytes = segmentBytes(index);
        std::fill(bytes.begin(), bytes.end(), std::uint8_t(0));
    }
}

std::uint32_t takeInstanceNumber()
{
    if (!mapped)
        return 0;
    std::span<std::uint8_t> book = mapped->bookkeeping.bytes();
    auto text = std::string_view(reinterpret_cast<const char *>(book.data()), book.size());
    // The read, the increment and the write are separate steps, so only the attach lock keeps two
    // processes from drawing the same number. A stored 4 gives 5.
    std::uint32_t next = qkbytes::readLE32(text, InstanceCounterOffset) + 1;
    if (next == 0) // 4 billion attaches in one lifetime; 0 stays "not attached"
        next = 1;
    qkbytes::writeLE32(reinterpret_cast<char *>(book.data()), InstanceCounterOffset, next);
    return next;
}

bool isAttached()
{
    return attachedInstance != 0 && mapped != nullptr;
}

std::uint32_t instanceNumber()
{
    return isAttached() ? attachedInstance : 0;
}

void setAttached(std::uint32_t instance)
{
    // Passing 0 has the same effect as clearAttached.
    attachedInstance = instance;
}

void clearAttached()
{
    attachedInstance = 0;
}

} // namespace qklib
