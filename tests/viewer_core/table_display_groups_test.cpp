/*
 * Turns raw channel order blocks into display tables and checks which channels, names and flags
 * arrive in the ten groups of nine slots. Block lays out the bytes, BuildDisplayTable reads them
 * and asks a callback whether a channel is known, and groupSlots reads the result back through the
 * table's own slot(). That reading path matters because slot() also applies the table's fill,
 * which the reset and fill checks change directly. The last test is plain arithmetic on line
 * counts and fills and needs no block.
 */
#include "viewer/core/display_groups.h"

#include "support/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// A channel order block written byte by byte, as a file holds it.
class Block
{
public:
    // Zeroed bytes give an unwritten page an empty name and a count of 0, which is what the tests
    // expect to read as an empty group.
    Block()
        : bytes_(ChannelOrderBlockSize, 0)
    { }

    // The count and the channel list are independent, so a test can declare fewer or more channels
    // than it writes. The caller keeps the page number and the length of the list within the
    // block. Bytes a call does not write keep their value, so a shorter name written over a longer
    // one would keep the old tail.
    void page(int page, const std::string &name, std::int16_t count,
              const std::vector<std::uint16_t> &channels)
    {
        char *start = reinterpret_cast<char *>(bytes_.data()) + page * channelorder::PageSize;
        // No terminator is written: the zeros from the constructor end a short name, while a name
        // that fills the field has none. The NameSize limit keeps a long name inside its field.
        for (std::size_t i = 0; i < name.size() && i < channelorder::NameSize; ++i)
            start[i] = name[i];
        // The cast keeps the bit pattern: -1 is stored as 0xFFFF, which reads back as -1 when
        // taken as a signed 16-bit count.
        qkbytes::writeLE16(start, channelorder::CountOffset, static_cast<std::uint16_t>(count));
        for (std::size_t i = 0; i < channels.size(); ++i)
            qkbytes::writeLE16(start, channelorder::EntriesOffset + i * channelorder::EntrySize,
                               channels[i]);
    }

    // Public so that a test can pass the bytes on whole or cut them short.
    std::vector<std::uint8_t> bytes_;
};

// Goes through slot() instead of entries, so a slot beyond the fill shows up as empty here.
std::vector<std::uint16_t> groupSlots(const DisplayTable &table, int group)
{
    std::vector<std::uint16_t> slots;
    for (int s = 0; s < SlotsPerGroup; ++s)
        slots.push_back(table.slot(group, s));
    return slots;
}

constexpr std::uint16_t E = EmptySlot;

TEST(TableDisplayGroups, BuildTakesValidChannelsBelowTheClampedCount)
{
    const std::set<std::uint16_t> known = {10, 11, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    Block block;
    // Channel 0 and a channel the loaded test does not know keep their columns, empty.
    block.page(0, "Power", 3, {10, 0, 99, 11});
    // A name that fills its whole field has no terminator; a negative count shows nothing.
    block.page(1, std::string(100, 'A'), -1, {10, 11, 12});
    // A count above nine takes the nine slots there are.
    block.page(2, "All nine", 12, {20, 21, 22, 23, 24, 25, 26, 27, 28});
    // Both channels are unknown: the group keeps its name, but with no channel left its flag stays
    // 0.
    block.page(3, "Unknown only", 2, {98, 99});
    // Collects each channel the build asks about, so that the end of the test can also prove which
    // ones it never asked about.
    std::vector<std::uint16_t> asked;
    DisplayTable table;
    // A leftover fill shows that the build sets the fill anew instead of adding to it.
    table.fill = 17;
    BuildDisplayTable(table, block.bytes_, [&](std::uint16_t channel) {
        asked.push_back(channel);
        return known.count(channel) != 0;
    });

    // Ten groups times nine slots: the fill covers the whole table, however few channels are
    // valid.
    EXPECT_EQ(table.fill, 90);
    EXPECT_EQ(table.groups[0].name, "Power");
    // The count of 3 admits 10, 0 and 99. Only 10 is both nonzero and known, and 11 in the fourth
    // entry lies beyond the count, so one channel remains.
    EXPECT_EQ(groupSlots(table, 0), (std::vector<std::uint16_t> {10, E, E, E, E, E, E, E, E}));
    EXPECT_EQ(table.groups[0].hasChannels, 1);
    EXPECT_EQ(table.groups[0].printGroup, 1);

    // One of the 100 characters is given up, leaving 99.
    EXPECT_EQ(table.groups[1].name, std::string(99, 'A'));
    EXPECT_EQ(groupSlots(table, 1), std::vector<std::uint16_t>(9, E));
    EXPECT_EQ(table.groups[1].hasChannels, 0);
    EXPECT_EQ(table.groups[1].printGroup, 0);

    EXPECT_EQ(groupSlots(table, 2),
              (std::vector<std::uint16_t> {20, 21, 22, 23, 24, 25, 26, 27, 28}));
    EXPECT_EQ(table.groups[2].hasChannels, 1);

    EXPECT_EQ(groupSlots(table, 3), std::vector<std::uint16_t>(9, E));
    EXPECT_EQ(table.groups[3].name, "Unknown only");
    EXPECT_EQ(table.groups[3].hasChannels, 0);

    for (int g = 4; g < DisplayGroupCount; ++g) {
        EXPECT_EQ(groupSlots(table, g), std::vector<std::uint16_t>(9, E)) << "group " << g;
        EXPECT_TRUE(table.groups[g].name.empty());
    }
    // Only channels below the count are asked about, never channel 0; slot 3 of page 0 is
    // beyond its count of 3.
    EXPECT_EQ(std::set<std::uint16_t>(asked.begin(), asked.end()),
              (std::set<std::uint16_t> {10, 99, 20, 21, 22, 23, 24, 25, 26, 27, 28, 98}));
}

// The same table is built twice, with a callback that first accepts and then rejects channel 10.
// The second build must write the zeros itself; flags that were merely set when a channel is found
// would stay at 1.
TEST(TableDisplayGroups, ABuildClearsTheFlagsOfAnEarlierOne)
{
    Block block;
    block.page(0, "First", 1, {10});
    DisplayTable table;
    BuildDisplayTable(table, block.bytes_, [](std::uint16_t) { return true; });
    ASSERT_EQ(table.groups[0].printGroup, 1);
    BuildDisplayTable(table, block.bytes_, [](std::uint16_t) { return false; });
    EXPECT_EQ(table.groups[0].hasChannels, 0);
    EXPECT_EQ(table.groups[0].printGroup, 0);
    EXPECT_EQ(table.slot(0, 0), E);
}

TEST(TableDisplayGroups, AShortBlockGivesEmptyPages)
{
    Block block;
    block.page(0, "Only", 2, {10, 11});
    // Page 0 stays whole and page 1 keeps just its first 20 bytes. The build has to respect the
    // shorter length, yet it still sets the full fill of 90.
    std::vector<std::uint8_t> shortBlock(block.bytes_.begin(),
                                         block.bytes_.begin() + channelorder::PageSize + 20);
    DisplayTable table;
    BuildDisplayTable(table, shortBlock, [](std::uint16_t) { return true; });
    EXPECT_EQ(table.fill, 90);
    EXPECT_EQ(table.slot(0, 1), 11);
    EXPECT_EQ(groupSlots(table, 1), std::vector<std::uint16_t>(9, E));
}

TEST(TableDisplayGroups, ResetEmptiesTheTableAndSlotsBeyondTheFillReadEmpty)
{
    Block block;
    block.page(0, "Power", 9, {10, 11, 12, 20, 21, 22, 23, 24, 25});
    DisplayTable table;
    BuildDisplayTable(table, block.bytes_, [](std::uint16_t) { return true; });
    ASSERT_EQ(table.slot(0, 0), 10);

    // With a fill of 4 the indexes 0 to 3 are readable. Entry 4 still holds channel 21 from the
    // build, but slot() answers empty for it.
    table.fill = 4;
    EXPECT_EQ(table.slot(0, 3), 20);
    EXPECT_EQ(table.slot(0, 4), E);
    // A group or slot number outside its range also reads as empty, so slot 9 of group 0 must not
    // run on into the first slot of group 1.
    EXPECT_EQ(table.slot(-1, 0), E);
    EXPECT_EQ(table.slot(0, 9), E);
    EXPECT_EQ(table.slot(10, 0), E);
    table.fill = 500; // a fill beyond the table never reaches past it
    EXPECT_EQ(table.slot(9, 8), E);

    ResetDisplayTable(table);
    EXPECT_EQ(table.fill, 0);
    for (int g = 0; g < DisplayGroupCount; ++g) {
        // The raw entries after a reset are not uniform: the first of each group is 0 and the
        // other eight are EmptySlot. Readers do not see that 0, because the fill of 0 makes slot()
        // answer empty.
        EXPECT_EQ(table.entries[g * SlotsPerGroup], 0) << "group " << g;
        for (int s = 1; s < SlotsPerGroup; ++s)
            EXPECT_EQ(table.entries[g * SlotsPerGroup + s], E) << g << "/" << s;
    }
    EXPECT_EQ(table.slot(0, 0), E);
}

TEST(TableDisplayGroups, PageAndGroupCounts)
{
    const struct
    {
        std::int32_t lines;
        bool columnData;
        int pages;
    } cases[] = {
            {41, true, 2},  {35, true, 1},   {0, true, 1},        {0, false, 1},
            {35, false, 1}, {40, false, 1},  {41, false, 2},      {76, true, 3},
            {75, true, 2},  {-10, false, 1}, {65535, true, 1639},
    };
    // The expected pages fit forty lines to a page, with column data taking the room of five more
    // and one page as the least. For 76 lines with column data, 81 rows need 3 pages; for 75, 80
    // rows need 2.
    for (const auto &c : cases)
        EXPECT_EQ(PrintedPageCount(c.lines, c.columnData), c.pages)
                << c.lines << " lines, column data " << c.columnData;

    const std::pair<std::int32_t, int> lines[] = {{1, 1}, {40, 1}, {41, 2}, {80, 2}, {81, 3}};
    for (const auto &[line, page] : lines)
        EXPECT_EQ(PrintedPageOfLine(line), page) << "line " << line;

    // A group that is partly filled counts whole: a fill of 10 is nine slots and one more, hence
    // 2. A negative fill gives 0.
    const std::pair<std::int32_t, int> fills[]
            = {{90, 10}, {0, 0}, {-9, 0}, {1, 1}, {9, 1}, {10, 2}};
    for (const auto &[fill, groups] : fills)
        EXPECT_EQ(DisplayGroupCountOf(fill), groups) << "fill " << fill;
}

} // namespace
