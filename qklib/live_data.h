#pragma once

#include "qklib/export.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The live data: the data header in "QKCurrentDataHeaderBuff" and the frame in
// "QKCurrentDataBuff", which the communications program writes, and the requests that pause,
// resume and fetch them. Also the data header's layout and its conversion to PC order, which
// every reader of recorded data goes by.
//
// A header comes from the controller with big-endian words. Headers of format version 50 and
// later are converted to PC order when they are received or loaded (the five words at 18, the
// line count at 755 and the 23 constants from 3234); older headers stay as they came. The
// version word at 757 stays big-endian in either case, and the line size at 770 is always in
// PC order.
namespace qklib {

inline constexpr std::size_t HeaderLineCountOffset = 755;
inline constexpr std::size_t HeaderVersionOffset = 757;
inline constexpr std::size_t HeaderConfigNameOffset = 759;
inline constexpr std::size_t HeaderConfigNameSize = 8;
inline constexpr std::size_t HeaderLineSizeOffset = 770;
inline constexpr std::size_t FullHeaderSize = 3370;
inline constexpr std::uint16_t DefaultLineSize = 174;
// The first format version whose headers are held in PC order.
inline constexpr std::uint16_t PcOrderVersion = 50;

// The header size of a data format version (negative ones count as old ones).
std::size_t headerSizeForVersion(std::int32_t version);

// The version word without its top bit; 0 for a header too short to hold it.
std::uint16_t headerFormatVersion(std::span<const std::uint8_t> header);
// The line size at 770, 174 when it is 0 (and for a header too short to hold it).
std::uint16_t headerLineSize(std::span<const std::uint8_t> header);
// The line count at 755 in the byte order that the header's version has: PC order from
// version 50 (converted), big-endian before; 0 for a header too short to hold it.
std::uint16_t headerLineCount(std::span<const std::uint8_t> header);

// Swaps the converted fields between controller and PC order in place; a header shorter than
// 3370 bytes is left as it is.
void SwapHeaderOrder(std::span<std::uint8_t> header);
// The conversion a received or loaded header goes through: SwapHeaderOrder from version 50,
// nothing before.
void ConvertHeaderToPcOrder(std::span<std::uint8_t> header);

// The data format version in use for the live data (set by QKLoadCurrentDataHeader; 0 before).
std::uint16_t liveFormatVersion();

// The live frame's word that counts the lines recorded in the controller (PC order).
inline constexpr std::size_t FrameLineCountOffset = 396;

} // namespace qklib

// Request 403 / 404 with no record: the communications program stops or resumes sending live
// data. The request's result (0, or 1 without a communications program, ...).
QK_EXPORT std::int32_t QKPauseCurrentData();
QK_EXPORT std::int32_t QKResumeCurrentData();
// Sends CurrentDataScreenMessage (screen, 0) to program 2 and gives its answer; 0 when no
// program 2 is registered or it did not answer.
QK_EXPORT std::int32_t QKSetCurrentDataScreen(std::int32_t screen);
// Lines recorded in the controller: the live frame's word at 396 once a frame has been
// converted (control block field 42 is 1), else the line count of a freshly requested live
// header; a failed request gives its result negated.
QK_EXPORT std::int32_t QKGetNumRemoteRecordedDataLines(std::int32_t ignored);
// Asks for the live header (transfer kind 1) and keeps its format version: 0 or the request's
// result, which also decides the live header state. With system type 99 only sets the version
// to 50.
QK_EXPORT std::int32_t QKLoadCurrentDataHeader(std::int32_t ignored);
// Source 0: null while this process plays back a test; else the live header segment while the
// last header request did not fail, else the loaded test's header, else null. Other sources:
// the loaded test's header or null.
QK_EXPORT char *QKGetHeaderPointer(std::int32_t source, std::int32_t ignored);
// The live frame segment; null while the last header request failed.
QK_EXPORT char *QKGetCurrentDataFrame();
