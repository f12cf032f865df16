// The channel order block's pages as the dialogs edit them: every field at its offset in PC
// order, the bytes around them untouched, counts from files clamped, names bounded.

#include "viewer/core/channel_order_pages.h"

#include "support/byte_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace channelorder;

using Block = std::array<std::uint8_t, BlockSize>;

// Every byte differs from its neighbours, so a write that strays shows.
Block patternBlock()
{
    // Values run from 1 to 251 and never 0, so clearing a byte shows too. Index 0 gives 8 and
    // index 1 gives 21.
    Block block {};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>((i * 13 + 7) % 251 + 1);
    return block;
}

// The bytes that differ between two blocks.
std::vector<std::size_t> changedBytes(const Block &a, const Block &b)
{
    // A byte written with the value it already had does not show up here.
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            changed.push_back(i);
    return changed;
}

std::vector<std::size_t> range(std::size_t from, std::size_t count)
{
    std::vector<std::size_t> bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes.push_back(from + i);
    return bytes;
}

TEST(ChannelOrderPagesTest, FieldsAreReadAtTheirOffsetsInPcOrder)
{
    Block block {};
    // Layout of a page: the name fills 100 bytes, the two counts stand at 100 and 102, and nine
    // entries of 17 bytes run from 104 up to 257, where nine two-byte spec channels begin.
    const std::size_t page = 3 * PageSize;
    std::memcpy(block.data() + page, "Emissions", 9);
    char *bytes = reinterpret_cast<char *>(block.data());
    qkbytes::writeLE16(bytes, page + 100, 5);
    qkbytes::writeLE16(bytes, page + 102, 2);
    // Slot 4 of page 3. The fields set here take 11 of the entry's 17 bytes: channel at 0, plotted
    // at 2, colour at 3 and scale at 7.
    const std::size_t entry = page + 104 + 17 * 4;
    qkbytes::writeLE16(bytes, entry, 0x1234);
    // Reading takes this 7 as plotted, whereas SetPlotted writes 1 or 0.
    block[entry + 2] = 7;
    qkbytes::writeLE32(bytes, entry + 3, 0x00A01020);
    qkbytes::writeLEFloat(bytes, entry + 7, 0.5f);
    qkbytes::writeLE16(bytes, page + 257 + 2 * 8, 99);

    const EditablePages pages(block);
    EXPECT_EQ(pages.Name(3), "Emissions");
    EXPECT_EQ(pages.ChannelCount(3), 5);
    EXPECT_EQ(pages.SpecCount(3), 2);
    EXPECT_EQ(pages.Channel(3, 4), 0x1234);
    EXPECT_TRUE(pages.Plotted(3, 4));
    EXPECT_EQ(pages.Colour(3, 4), 0x00A01020u);
    // Red is the lowest byte of the colour, then green, then blue: 0x00A01020 splits into 0x20,
    // 0x10 and 0xA0.
    EXPECT_EQ(RedOf(pages.Colour(3, 4)), 0x20);
    EXPECT_EQ(GreenOf(pages.Colour(3, 4)), 0x10);
    EXPECT_EQ(BlueOf(pages.Colour(3, 4)), 0xA0);
    EXPECT_EQ(pages.Scale(3, 4), 0.5f);
    EXPECT_EQ(pages.SpecChannel(3, 8), 99);
    // The slot before and the page before are still zero, so an index off by one would be caught.
    EXPECT_FALSE(pages.Plotted(3, 3));
    EXPECT_EQ(pages.Name(2), "");
}

TEST(ChannelOrderPagesTest, EachWriteChangesOnlyItsFieldInItsPage)
{
    // Last page and last slot: the entry starts 240 bytes into the page and ends at 257, right
    // where the spec channels begin.
    const std::size_t page = 9 * PageSize;
    const std::size_t entry = page + 104 + 17 * 8;
    const struct
    {
        const char *what;
        std::function<void(EditablePages &)> write;
        std::vector<std::size_t> bytes;
    } cases[] = {
            {"channel count", [](EditablePages &p) { p.SetChannelCount(9, 4); },
             range(page + 100, 2)},
            {"spec count", [](EditablePages &p) { p.SetSpecCount(9, 6); }, range(page + 102, 2)},
            {"channel", [](EditablePages &p) { p.SetChannel(9, 8, 0xBEEF); }, range(entry, 2)},
            {"plotted", [](EditablePages &p) { p.SetPlotted(9, 8, true); }, range(entry + 2, 1)},
            {"colour", [](EditablePages &p) { p.SetColour(9, 8, 0x00FF00FF); },
             range(entry + 3, 4)},
            {"scale", [](EditablePages &p) { p.SetScale(9, 8, 100.0f); }, range(entry + 7, 4)},
            {"spec channel", [](EditablePages &p) { p.SetSpecChannel(9, 8, 0xCAFE); },
             range(page + 257 + 16, 2)},
            {"name", [](EditablePages &p) { p.SetName(9, std::string(200, 'n')); },
             range(page, 100)},
    };
    for (const auto &c : cases) {
        const Block original = patternBlock();
        Block block = original;
        EditablePages pages(block);
        c.write(pages);
        const std::vector<std::size_t> changed = changedBytes(original, block);
        // Each changed byte must lie in the field, but the whole field need not change, since a
        // new byte may equal the pattern's. Requiring at least one change catches a write that
        // does nothing.
        for (std::size_t byte : changed)
            EXPECT_NE(std::find(c.bytes.begin(), c.bytes.end(), byte), c.bytes.end())
                    << c.what << " changed byte " << byte;
        EXPECT_FALSE(changed.empty()) << c.what;
    }
}

TEST(ChannelOrderPagesTest, WrittenValuesReadBack)
{
    Block block = patternBlock();
    EditablePages pages(block);
    // The setters write straight into block, with no step to commit, and SetName zeroes the rest
    // of the 100 bytes, so nothing of the old pattern remains behind "Intake".
    pages.SetName(0, "Intake");
    pages.SetChannelCount(0, 7);
    pages.SetSpecCount(0, 3);
    pages.SetChannel(0, 2, 231);
    pages.SetPlotted(0, 2, true);
    // Green sits in the second byte, so 160, which is 0xA0, gives 0x0000A000.
    pages.SetColour(0, 2, ColourValue(0, 160, 0));
    pages.SetScale(0, 2, 0.001f);
    pages.SetSpecChannel(0, 0, 77);
    EXPECT_EQ(pages.Name(0), "Intake");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(block.data()), 100),
              std::string("Intake") + std::string(94, '\0'));
    EXPECT_EQ(pages.ChannelCount(0), 7);
    EXPECT_EQ(pages.SpecCount(0), 3);
    EXPECT_EQ(pages.Channel(0, 2), 231);
    EXPECT_TRUE(pages.Plotted(0, 2));
    EXPECT_EQ(block[104 + 17 * 2 + 2], 1);
    pages.SetPlotted(0, 2, false);
    EXPECT_EQ(block[104 + 17 * 2 + 2], 0);
    EXPECT_EQ(pages.Colour(0, 2), 0x0000A000u);
    EXPECT_EQ(pages.Scale(0, 2), 0.001f);
    EXPECT_EQ(pages.SpecChannel(0, 0), 77);
}

TEST(ChannelOrderPagesTest, BadValuesFromFilesAreBoundedAndBadPlacesIgnored)
{
    Block block = patternBlock();
    // A name filling its whole field without a terminator, counts no reader accepts.
    std::memset(block.data() + PageSize, 'A', 100);
    qkbytes::writeLE16(reinterpret_cast<char *>(block.data()), PageSize + 100, 0xFFFF);
    qkbytes::writeLE16(reinterpret_cast<char *>(block.data()), PageSize + 102, 40);
    // Taken after the bad values are in place, so the comparison below shows that neither reading
    // nor the ignored writes altered the block: clamping applies to the answer, not to the stored
    // bytes.
    const Block original = block;
    EditablePages pages(block);
    EXPECT_EQ(pages.Name(1), std::string(100, 'A'));
    // The stored count is a signed 16-bit number, so 0xFFFF reads as -1 and is held to 0, while 40
    // is held to 9.
    EXPECT_EQ(pages.StoredChannelCount(1), -1);
    EXPECT_EQ(pages.ChannelCount(1), 0);
    EXPECT_EQ(pages.StoredSpecCount(1), 40);
    EXPECT_EQ(pages.SpecCount(1), 9);

    // Pages and slots outside the block read as nothing and write nothing.
    for (int page : {-1, 10, 1000}) {
        EXPECT_EQ(pages.Name(page), "");
        EXPECT_EQ(pages.ChannelCount(page), 0);
        EXPECT_EQ(pages.Channel(page, 0), 0);
        pages.SetName(page, "x");
        pages.SetChannelCount(page, 3);
        pages.SetSpecCount(page, 3);
        pages.SetChannel(page, 0, 1);
    }
    // Slots run from 0 to 8, so 9 is the first one outside. Page 0 exists, which leaves the slot
    // as the sole reason to refuse.
    for (int slot : {-1, 9}) {
        EXPECT_EQ(pages.Channel(0, slot), 0);
        EXPECT_EQ(pages.SpecChannel(0, slot), 0);
        pages.SetChannel(0, slot, 1);
        pages.SetPlotted(0, slot, true);
        pages.SetColour(0, slot, 1);
        pages.SetScale(0, slot, 2.0f);
        pages.SetSpecChannel(0, slot, 1);
    }
    EXPECT_TRUE(changedBytes(original, block).empty());

    // Counts written are held to 0..9; a name to 99 characters and its terminator.
    pages.SetChannelCount(2, 12);
    EXPECT_EQ(pages.StoredChannelCount(2), 9);
    pages.SetSpecCount(2, -4);
    EXPECT_EQ(pages.StoredSpecCount(2), 0);
    pages.SetName(2, std::string(150, 'z'));
    EXPECT_EQ(pages.Name(2), std::string(99, 'z'));
    // The terminator takes the field's last byte, offset 99. Reading is more generous: an
    // unterminated field of 100 characters comes back whole, as page 1 shows.
    EXPECT_EQ(block[2 * PageSize + 99], 0);
}

} // namespace
