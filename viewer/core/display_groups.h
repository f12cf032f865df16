#pragma once

#include "support/channel_page.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// The data window's view of the channel order: one display group per page, nine slots each, in
// one table of 90 channel numbers. Pure arithmetic on the block and the counts, so it is tested
// without a window.

inline constexpr std::size_t ChannelOrderBlockSize = channelorder::BlockSize;
inline constexpr int DisplayGroupCount = 10;
inline constexpr int SlotsPerGroup = 9;
inline constexpr std::uint16_t EmptySlot = 0xFFFF;

struct DisplayGroup
{
    std::string name;
    std::uint16_t hasChannels = 0; // 1 when a slot holds a channel
    std::uint16_t printGroup = 0; // has channels, and-ed with the "Print Groups" flag
};

struct DisplayTable
{
    std::array<std::uint16_t, DisplayGroupCount * SlotsPerGroup> entries {};
    std::int32_t fill = 0; // entries in use: 90 after a build, 0 after a reset
    std::array<DisplayGroup, DisplayGroupCount> groups {};

    // The channel in slot s of group g, EmptySlot when the slot is empty or beyond the fill.
    std::uint16_t slot(int group, int slotIndex) const;
};

// Entry 9g gets 0, the other eight of each group EmptySlot; the fill ends at 0.
void ResetDisplayTable(DisplayTable &table);

// Reset, then each page of the block in turn: the group takes the page's name; a slot below the
// page's channel count holding a channel that isValid accepts gets it (and the group then has
// channels and prints); every other slot is empty. Ends with a fill of 90.
void BuildDisplayTable(DisplayTable &table, std::span<const std::uint8_t> channelOrder,
                       const std::function<bool(std::uint16_t channel)> &isValid);

// A printed page holds 40 lines; with column data the statistics add 5 rows. Never below 1.
int PrintedPageCount(std::int32_t lineCount, bool printColumnData);
// The printed page that holds a line: ceil(line / 40).
int PrintedPageOfLine(std::int32_t line);
// ceil(fill / 9).
int DisplayGroupCountOf(std::int32_t fill);
