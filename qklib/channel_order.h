#pragma once

#include "qklib/export.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The channel order block: ten pages of the channels that the viewer and the printer show, with
// their plot colours, scales, specification channels and zoom. A block lives in a test group
// file, in a QKD file (its last section) or in the active test group (the test group file that
// the active system's "Session File" names). The block's bytes are passed through as they are:
// readers of its entries clamp counts and terminate names themselves.
namespace qklib {

inline constexpr std::size_t ChannelOrderBlockSize = 3090;
inline constexpr std::size_t ChannelPageSize = 309;
inline constexpr int ChannelPageCount = 10;

// Fills a block with the default pages.
void DefaultChannelPages(std::span<std::uint8_t, ChannelOrderBlockSize> block);

// The block of a test group file, or of the active test group for a null path: the defaults
// first, then the test group's block. 0, or the test group load's code (1, 3, 4); no active
// test group named ("Session File" empty) gives 0 with the defaults.
std::int32_t ReadTestGroupChannelOrder(const char *path,
                                       std::span<std::uint8_t, ChannelOrderBlockSize> block);
// Loads the test group, replaces its block and saves it whole (as version 102): 0, the load's
// code 1, 3 or 4, the save's 1 or 2, or 4 when no active test group is named.
std::int32_t
WriteTestGroupChannelOrder(const char *path,
                           std::span<const std::uint8_t, ChannelOrderBlockSize> block);
// The block of a QKD file at the offset its head holds at 20: 0; 1 cannot open; 2 not a
// readable QKD head, or a section that does not lie after the data and inside the file (the
// block is then unchanged). A "1.00" file, which has none, gives the active test group's
// block and that read's answer.
std::int32_t ReadFileChannelOrder(const char *path,
                                  std::span<std::uint8_t, ChannelOrderBlockSize> block);
// Writes the block in place over the QKD file's section: 0; 1 cannot open (also read-only);
// 3 not a "1.10" file or a section that does not lie after the data and inside the file
// (nothing written); 2 the write failed.
std::int32_t WriteFileChannelOrder(const char *path,
                                   std::span<const std::uint8_t, ChannelOrderBlockSize> block);

} // namespace qklib

// Reads or writes the block of the active test group (null path), a test group file or a QKD
// file, with the answers of the routines above; 3 for any other file (the caller's block and
// the file are then unchanged), 1 for a null block.
QK_EXPORT std::int32_t QKReadChannelOrder(const char *path, char *block);
QK_EXPORT std::int32_t QKWriteChannelOrder(const char *path, const char *block);
