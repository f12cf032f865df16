#pragma once

#include "qklib/export.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The one test this process holds: its data header, its recorded lines, its configuration (the
// loaded source of config.h) and the current loaded frame, which is one line converted to PC
// order for the channel queries. Loaded from a QKD file or from the data recorded in the
// controller; lines recorded since a controller load are appended by a refresh.
namespace qklib {

inline constexpr std::size_t FrameSize = 678;
// The comment flag and text of lines from format version 50, and of older lines.
inline constexpr std::size_t CommentFlagOffset = 184;
inline constexpr std::size_t CommentTextOffset = 40;
inline constexpr std::size_t OldCommentFlagOffset = 174;
inline constexpr std::size_t OldCommentTextOffset = 30;

// Whether a line of this format version is a comment line. Only a flag byte that lies inside
// the line counts: a 174-byte older line has no room for its flag, so it is a data line.
bool isCommentLine(std::span<const std::uint8_t> line, std::uint16_t formatVersion);

// Whether a test is loaded in this process.
bool testLoaded();
// The loaded header (3370 bytes, PC order from format 50) or empty while no header is held.
std::span<std::uint8_t> loadedHeader();
// The loaded header's format version (without its top bit), 0 while no header is held.
std::uint16_t loadedFormatVersion();
// The current loaded frame (always 678 bytes; zeros before the first line was made current).
std::span<std::uint8_t, FrameSize> loadedFrame();
// Both at once, for the readers of every value (small enough to come back in registers): the
// loaded header (FullHeaderSize bytes, null while no header is held) and the current loaded
// frame (FrameSize bytes).
struct LoadedTestView
{
    const std::uint8_t *header = nullptr;
    const std::uint8_t *frame = nullptr;
};
namespace detail {
// Kept by the loader whenever a test is loaded or unloaded.
extern LoadedTestView loadedView;
} // namespace detail
// Inline: every value of the loaded test starts here.
inline LoadedTestView loadedTestView()
{
    return detail::loadedView;
}

// The loaded lines (0 while no test is loaded), their size, and line n (from 1) as recorded, or
// empty for a number outside the loaded lines.
std::uint32_t loadedLineCount();
std::uint16_t loadedLineSize();
std::span<const std::uint8_t> loadedLine(std::uint32_t line);

// Asks the controller for its recorded line n (from 1), which then arrives by transfer kind 15:
// request 201 with the 7-byte record of subcommand 14 and n - 1 as a big-endian word. 7 for a
// number below 1 (or beyond a 16-bit line number), 1 without a communications program, 3
// without a free transmit slot, else its answer.
std::int32_t RequestRecordedLine(std::int32_t line);

// Frees the loaded test (lines, header, frame) and marks none loaded: at the next load and when
// the library is unloaded.
void UnloadTest();

} // namespace qklib

// Loads a test from a QKD file, or with a null path the data recorded in the controller:
// 0 loaded; 1 no recorded data available (or no communications program); 2 or 3 from the
// transfer (3 also for a block too short for what its header describes); 4 the file is not a
// valid QKD file, cannot be read, or its lines do not fit (line size above 678, a line size of
// at most 184 from format 50, more lines than the data section holds); 5 no memory for the
// lines; 6 the configuration is missing or invalid; 7 the header is short; 13 not a QKD file;
// 14 an unrecognised QKD version; the absolute value of a negative line count from the
// controller. After every failure no test is loaded.
QK_EXPORT std::int32_t QKLoadStoredData(const char *path, std::int32_t playback);
// The data header's size for a format version.
QK_EXPORT std::int32_t QKCalcHeaderSize(std::int32_t version);
// Appends the lines recorded in the controller since the load (or loads the recorded data when
// no test is loaded): 0, 12 when the loaded test came from a file, the absolute value of a
// negative line count, 13 / 5 / 3 for the line request's 5 / 3 / 4 and its other failures as
// they are, a transfer's failure, 3 for a transfer block shorter than a line. A controller that
// holds fewer lines than loaded cuts the loaded lines to its count.
QK_EXPORT std::int32_t QKRefreshRecordedData();
// Makes line n (from 1) the current loaded frame, converted for format 50 and later: 0 a data
// line, -1 a comment line, 1 no test loaded, 2 a number below 1, 3 a number above the count.
QK_EXPORT std::int32_t QKLoadStoredDataFrame(std::int32_t line, std::int32_t ignored);
// The text of the current loaded frame when it is a comment line (a copy terminated within the
// line, valid until the next call), else null.
QK_EXPORT char *QKGetCommentLine();
// The comment lines among the loaded lines; 0 for format versions below 40; -1 without a test.
QK_EXPORT std::int32_t QKGetNumLoadedCommentLines();
// Writes the loaded test as a raw recorded-data file (the header in the controller's order with
// the current line count, then the lines), as a new file renamed over the path: 0 written, 1 no
// lines loaded, 3 the file cannot be written (an existing file then stays as it was).
QK_EXPORT std::int32_t QKSaveMemoryToDDFFile(const char *path);
// The number of lines of the test loaded in this process, 0 without one.
QK_EXPORT std::int32_t QKGetNumQKLIBLoadedDataLines();
