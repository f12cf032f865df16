#pragma once

#include "qklib/control_block.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The named shared segments through which every process of the suite sees the controller's live
// data, the transmit slots and the control block. Each process maps all of them once, when it
// attaches the library, and unmaps them at detach; a segment lives as long as any process holds
// it. Besides the 17 segments that the suite's programs know by name, the library keeps one
// bookkeeping segment of its own (the never-decreasing instance counter), so the 182-byte
// control block keeps the layout that peers depend on.
namespace qklib {

struct SegmentSpec
{
    std::string_view name;
    std::size_t size;
};

enum SegmentIndex : int {
    LiveHeaderSegment = 0, // "QKCurrentDataHeaderBuff"
    LiveFrameSegment = 1, // "QKCurrentDataBuff"
    LiveConfigSegment = 2, // "QKCurrentDataConfigBuff", the digested live configuration
    ConfigTransferSegment = 3, // "QKConfigXferBuff", the configuration record as received
    RawLiveConfigSegment = 4, // "QKRawCurrentDataConfigBuff"
    TimeStatusSegment = 5, // "QKTimeStatusBuff", mapped but not used by the library
    FirstTxSlotSegment = 6, // "QKTxBuff0" to "QKTxBuff9" are 6 to 15
    ControlSegment = 16, // "QKGlobalDllData"
};

inline constexpr int SegmentCount = 17;
inline constexpr std::size_t LiveHeaderSize = 3370;
inline constexpr std::size_t LiveFrameSize = 678;
inline constexpr std::size_t ConfigSegmentSize = 8192;
inline constexpr std::size_t TxSlotSize = 2560;

// In the order in which attach maps them.
inline constexpr std::array<SegmentSpec, SegmentCount> SegmentTable = {{
        {"QKCurrentDataHeaderBuff", LiveHeaderSize},
        {"QKCurrentDataBuff", LiveFrameSize},
        {"QKCurrentDataConfigBuff", ConfigSegmentSize},
        {"QKConfigXferBuff", ConfigSegmentSize},
        {"QKRawCurrentDataConfigBuff", ConfigSegmentSize},
        {"QKTimeStatusBuff", 50},
        {"QKTxBuff0", TxSlotSize},
        {"QKTxBuff1", TxSlotSize},
        {"QKTxBuff2", TxSlotSize},
        {"QKTxBuff3", TxSlotSize},
        {"QKTxBuff4", TxSlotSize},
        {"QKTxBuff5", TxSlotSize},
        {"QKTxBuff6", TxSlotSize},
        {"QKTxBuff7", TxSlotSize},
        {"QKTxBuff8", TxSlotSize},
        {"QKTxBuff9", TxSlotSize},
        {"QKGlobalDllData", ControlBlock::Size},
}};

// The library's own bookkeeping segment; no program of the suite knows it.
inline constexpr SegmentSpec BookkeepingSegment = {"QKLibAttachBook", 16};

// The session lock that makes attach and detach atomic across processes.
inline constexpr std::string_view AttachLockName = "qklib-attach";

// Maps every segment (the 17 in table order, then the bookkeeping one). On failure writes a
// debugger line naming the segment, unmaps what was mapped and gives false: no export can work
// without all of them.
bool mapSegments();
// Unmaps and closes every segment; the last holder's close removes them.
void unmapSegments();
bool segmentsMapped();

// A segment's bytes, exactly the size of its table row (the mapping may be larger); empty when
// the segments are not mapped or the index is no segment.
std::span<std::uint8_t> segmentBytes(int index);

// The control block; an invalid one when the segments are not mapped.
ControlBlock controlBlock();
// Transmit slot 0 to 9 (TxSlotSize bytes); empty for other numbers or when not mapped.
std::span<std::uint8_t> txSlotBytes(std::uint32_t slot);

// Clears the live header, frame and the three configuration segments: what the first process of
// a segment lifetime does along with initialising the control block.
void clearLiveBuffers();

// Hands out the next instance number of this segment lifetime (1 for the first attach). The
// counter never goes down while any process holds the library, so no two live processes share
// the names that instance numbers give their transfer mappings. Call under the attach lock.
std::uint32_t takeInstanceNumber();

// This process's attachment: whether attach completed (segments mapped and counted) and the
// instance number it was given (0 when not attached).
bool isAttached();
std::uint32_t instanceNumber();
void setAttached(std::uint32_t instance);
void clearAttached();

} // namespace qklib
