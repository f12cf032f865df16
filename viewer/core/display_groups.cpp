#include "viewer/core/display_groups.h"

#include <algorithm>

std::uint16_t DisplayTable::slot(int group, int slotIndex) const
{
    if (group < 0 || group >= DisplayGroupCount || slotIndex < 0 || slotIndex >= SlotsPerGroup)
        return EmptySlot;
    const int index = group * SlotsPerGroup + slotIndex;
    // The fill is a field others set; entries beyond it (or beyond the table) are never read.
    if (index >= std::min<std::int32_t>(fill, static_cast<std::int32_t>(entries.size())))
        return EmptySlot;
    return entries[index];
}

void ResetDisplayTable(DisplayTable &table)
{
    for (int group = 0; group < DisplayGroupCount; ++group) {
        for (int s = 0; s < SlotsPerGroup; ++s)
            table.entries[group * SlotsPerGroup + s] = s == 0 ? 0 : EmptySlot;
    }
    table.fill = 0;
}

void BuildDisplayTable(DisplayTable &table, std::span<const std::uint8_t> channelOrder,
                       const std::function<bool(std::uint16_t channel)> &isValid)
{
    ResetDisplayTable(table);
    for (int group = 0; group < DisplayGroupCount; ++group) {
        const channelorder::ChannelPage page = channelorder::readChannelPage(channelOrder, group);
        DisplayGroup &shown = table.groups[group];
        // The group's name field keeps a terminator: 99 bytes of a page name that fills its
        // whole field are shown.
        shown.name = page.name.substr(0, channelorder::NameSize - 1);
        shown.hasChannels = 0;
        shown.printGroup = 0;
        const int count = page.channelCount();
        for (int s = 0; s < SlotsPerGroup; ++s) {
            const std::uint16_t channel = page.channels[s];
            std::uint16_t &entry = table.entries[group * SlotsPerGroup + s];
            // A channel the loaded test does not know keeps its column, empty.
            if (s < count && channel != 0 && isValid && isValid(channel)) {
                entry = channel;
                shown.hasChannels = 1;
                shown.printGroup = 1;
            } else {
                entry = EmptySlot;
            }
            ++table.fill;
        }
    }
}

int PrintedPageCount(std::int32_t lineCount, bool printColumnData)
{
    const std::int64_t rows = std::int64_t(lineCount) + (printColumnData ? 5 : 0);
    const std::int64_t pages = (rows + 39) / 40;
    return pages <= 0 ? 1 : static_cast<int>(pages);
}

int PrintedPageOfLine(std::int32_t line)
{
    return static_cast<int>((std::int64_t(line) + 39) / 40);
}

int DisplayGroupCountOf(std::int32_t fill)
{
    return fill <= 0 ? 0
                     : static_cast<int>((std::int64_t(fill) + SlotsPerGroup - 1) / SlotsPerGroup);
}
