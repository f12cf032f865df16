#pragma once

#include "support/byte_order.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

// The control block "QKGlobalDllData": the 182-byte record that every process of the suite maps
// and reads and writes with plain loads and stores. The layout is packed and in PC byte order,
// and peers written elsewhere depend on every offset, so fields are reached only through these
// accessors at explicit offsets, never through a struct laid over the bytes.
//
// Accessors that take a program, slot or flag number ignore numbers outside the field (reads give
// 0, writes do nothing), so no caller can ever reach past the field it meant; the exports decide
// what a caller is told for such numbers.
namespace qklib {

class ControlBlock
{
public:
    static constexpr std::size_t Size = 182;

    // Offsets and widths of the fields.
    static constexpr std::size_t SentinelOffset = 0;
    static constexpr std::size_t SentinelSize = 8;
    static constexpr std::size_t AttachCountOffset = 8;
    static constexpr std::size_t UnusedOffset = 12;
    static constexpr std::size_t LinkStatusOffset = 16;
    static constexpr std::size_t CommandMasterOffset = 20;
    static constexpr std::size_t ConfigStateOffset = 21;
    static constexpr std::size_t CommWindowOffset = 22; // program 1's window
    static constexpr std::size_t CommProcessIdOffset = 26; // program 1's process id
    static constexpr std::size_t MainWindowOffset = 30; // program 2
    static constexpr std::size_t ViewerWindowOffset = 34; // program 3
    static constexpr std::size_t DatabaseWindowOffset = 38; // program 4
    static constexpr std::size_t FrameConvertedOffset = 42;
    static constexpr std::size_t SlotFreeOffset = 46; // one byte per slot
    static constexpr std::size_t SlotSizeOffset = 56; // 32-bit unsigned per slot
    static constexpr std::size_t SlotTickOffset = 96; // 32-bit unsigned per slot
    static constexpr std::size_t SystemTypeOffset = 136;
    static constexpr std::size_t UserAccessOffset = 140;
    static constexpr std::size_t StatusFlagsOffset = 144;
    static constexpr std::size_t LogLockOffset = 165;
    static constexpr std::size_t NodeNameOffset = 166;
    static constexpr std::size_t NodeNameSize = 16;

    static constexpr std::array<std::uint8_t, SentinelSize> Sentinel
            = {0x83, 0x8A, 0x46, 0xE6, 0xFF, 0x8A, 0x85, 0x48};

    static constexpr int ProgramCount = 4; // programs 1 to 4 of the process registry
    static constexpr int CommProgram = 1;
    static constexpr int MainProgram = 2; // the main test program
    static constexpr int ViewerProgram = 3;
    static constexpr int TxSlotCount = 10;
    static constexpr int StatusFlagCount = 21; // flags 0 to 20
    static constexpr std::size_t NodeNameMaxLength = NodeNameSize - 1;

    // Values of the fields.
    static constexpr std::int32_t LinkNone = -1; // no communications program
    static constexpr std::int32_t LinkRegistered = 1; // communications program registered
    static constexpr std::int32_t LinkUp = 100; // link to the controller up (and above)
    static constexpr std::int32_t LinkRecordedData = 101;
    static constexpr std::int32_t SystemTypeUnset = -1;
    static constexpr std::int32_t SystemTypeNoController = 99;
    static constexpr std::uint32_t InitialUserAccess = 0x143A0;
    static constexpr std::uint32_t SlotTickFree = 0xFFFFFFFF;
    // A taken slot never keeps the free tick, so a take at that very millisecond keeps this one.
    static constexpr std::uint32_t SlotTickLatest = 0xFFFFFFFE;

    // The block over the first Size bytes of `bytes`; a shorter span gives an invalid block,
    // which callers must not use (isValid).
    explicit ControlBlock(std::span<std::uint8_t> bytes)
        : bytes_(bytes.size() >= Size ? bytes.data() : nullptr)
    { }

    bool isValid() const { return bytes_ != nullptr; }
    std::span<std::uint8_t> bytes() const { return {bytes_, Size}; }

    bool hasSentinel() const
    {
        return std::memcmp(bytes_ + SentinelOffset, Sentinel.data(), SentinelSize) == 0;
    }

    // Writes the sentinel and the first value of every field: what the first process of a
    // session lifetime finds nothing of.
    void initialise()
    {
        std::memset(bytes_, 0, Size);
        std::memcpy(bytes_ + SentinelOffset, Sentinel.data(), SentinelSize);
        setU32(AttachCountOffset, 0);
        setU32(UnusedOffset, 0xFFFFFFFF);
        setLinkStatus(LinkNone);
        for (int slot = 0; slot < TxSlotCount; ++slot) {
            bytes_[SlotFreeOffset + slot] = 1;
            setSlotSize(slot, 0);
            setSlotTick(slot, SlotTickFree);
        }
        setSystemType(SystemTypeUnset);
        setUserAccess(InitialUserAccess);
    }

    std::uint32_t attachCount() const { return u32(AttachCountOffset); }
    void setAttachCount(std::uint32_t count) { setU32(AttachCountOffset, count); }

    std::int32_t linkStatus() const { return static_cast<std::int32_t>(u32(LinkStatusOffset)); }
    void setLinkStatus(std::int32_t status)
    {
        setU32(LinkStatusOffset, static_cast<std::uint32_t>(status));
    }

    std::uint8_t commandMaster() const { return bytes_[CommandMasterOffset]; }
    void setCommandMaster(std::uint8_t value) { bytes_[CommandMasterOffset] = value; }

    // 1 after a good load of the live configuration, 0 after a failed one.
    std::uint8_t configState() const { return bytes_[ConfigStateOffset]; }
    void setConfigState(std::uint8_t value) { bytes_[ConfigStateOffset] = value; }

    static constexpr bool isProgram(std::uint32_t program)
    {
        return program >= 1 && program <= ProgramCount;
    }

    // The window stored for program 1 to 4 (0 for other numbers), whether or not it still lives.
    std::uint32_t window(std::uint32_t program) const
    {
        return isProgram(program) ? u32(windowOffset(program)) : 0;
    }
    void setWindow(std::uint32_t program, std::uint32_t window)
    {
        if (isProgram(program))
            setU32(windowOffset(program), window);
    }

    std::int32_t commProcessId() const
    {
        return static_cast<std::int32_t>(u32(CommProcessIdOffset));
    }
    void setCommProcessId(std::int32_t pid)
    {
        setU32(CommProcessIdOffset, static_cast<std::uint32_t>(pid));
    }

    std::uint32_t frameConverted() const { return u32(FrameConvertedOffset); }
    void setFrameConverted(std::uint32_t value) { setU32(FrameConvertedOffset, value); }

    static constexpr bool isSlot(std::uint32_t slot) { return slot < TxSlotCount; }

    // The free flag of a transmit slot (1 free, 0 taken), for the atomic byte operations of
    // platform/atomic_bytes.h; nullptr for other slot numbers.
    std::uint8_t *slotFreeFlag(std::uint32_t slot) const
    {
        return isSlot(slot) ? bytes_ + SlotFreeOffset + slot : nullptr;
    }
    bool slotIsFree(std::uint32_t slot) const
    {
        return isSlot(slot) && bytes_[SlotFreeOffset + slot] == 1;
    }
    void setSlotFree(std::uint32_t slot, bool free)
    {
        if (isSlot(slot))
            bytes_[SlotFreeOffset + slot] = free ? 1 : 0;
    }
    // The size given when the slot was taken. It comes from shared memory: readers bound it by
    // the slot's real size before use.
    std::uint32_t slotSize(std::uint32_t slot) const
    {
        return isSlot(slot) ? u32(SlotSizeOffset + 4 * slot) : 0;
    }
    void setSlotSize(std::uint32_t slot, std::uint32_t size)
    {
        if (isSlot(slot))
            setU32(SlotSizeOffset + 4 * slot, size);
    }
    // The tick count at which the slot was taken; SlotTickFree for a free slot.
    std::uint32_t slotTick(std::uint32_t slot) const
    {
        return isSlot(slot) ? u32(SlotTickOffset + 4 * slot) : SlotTickFree;
    }
    void setSlotTick(std::uint32_t slot, std::uint32_t tick)
    {
        if (isSlot(slot))
            setU32(SlotTickOffset + 4 * slot, tick);
    }

    std::int32_t systemType() const { return static_cast<std::int32_t>(u32(SystemTypeOffset)); }
    void setSystemType(std::int32_t type)
    {
        setU32(SystemTypeOffset, static_cast<std::uint32_t>(type));
    }

    std::uint32_t userAccess() const { return u32(UserAccessOffset); }
    void setUserAccess(std::uint32_t bits) { setU32(UserAccessOffset, bits); }

    static constexpr bool isStatusFlag(std::uint32_t flag) { return flag < StatusFlagCount; }
    std::uint8_t statusFlag(std::uint32_t flag) const
    {
        return isStatusFlag(flag) ? bytes_[StatusFlagsOffset + flag] : 0;
    }
    void setStatusFlag(std::uint32_t flag, std::uint8_t value)
    {
        if (isStatusFlag(flag))
            bytes_[StatusFlagsOffset + flag] = value;
    }

    // The system log lock byte, taken with the atomic byte operations.
    std::uint8_t *logLockByte() const { return bytes_ + LogLockOffset; }

    // The node name up to its terminator, never more than the field holds (a peer may have
    // left it unterminated).
    std::string nodeName() const
    {
        return std::string(qkbytes::fieldText(text(), NodeNameOffset, NodeNameSize));
    }
    // Cut to 15 bytes and terminated; the rest of the field is cleared.
    void setNodeName(std::string_view name)
    {
        qkbytes::writeFieldText(out(), NodeNameOffset, NodeNameSize, name);
    }

private:
    static constexpr std::size_t windowOffset(std::uint32_t program)
    {
        constexpr std::size_t offsets[]
                = {CommWindowOffset, MainWindowOffset, ViewerWindowOffset, DatabaseWindowOffset};
        return offsets[program - 1];
    }

    std::string_view text() const { return {reinterpret_cast<const char *>(bytes_), Size}; }
    char *out() const { return reinterpret_cast<char *>(bytes_); }
    std::uint32_t u32(std::size_t offset) const { return qkbytes::readLE32(text(), offset); }
    void setU32(std::size_t offset, std::uint32_t value)
    {
        qkbytes::writeLE32(out(), offset, value);
    }

    std::uint8_t *bytes_;
};

} // namespace qklib
