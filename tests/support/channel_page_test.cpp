/*
 * Builds channel-order blocks in memory and checks what readChannelPage takes from them.
 * blockWithPage puts a name, a count and a run of consecutive channel numbers into one page of a
 * zero-filled block; the tests then read that page, another page or one outside the block.
 */
#include "support/channel_page.h"

#include "support/byte_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using channelorder::readChannelPage;

std::vector<std::uint8_t> blockWithPage(int page, const std::string &name, std::uint16_t count,
                                        std::uint16_t firstChannel)
{
    std::string bytes(channelorder::BlockSize, '\0');
    char *at = bytes.data() + page * channelorder::PageSize;
    // No terminator is written: the zero fill ends a shorter name, and a longer one is cut at
    // NameSize.
    for (std::size_t i = 0; i < name.size() && i < channelorder::NameSize; ++i)
        at[i] = name[i];
    qkbytes::writeLE16(at, channelorder::CountOffset, count);
    for (int entry = 0; entry < channelorder::MaxChannels; ++entry)
        qkbytes::writeLE16(at, channelorder::EntriesOffset + entry * channelorder::EntrySize,
                           static_cast<std::uint16_t>(firstChannel + entry));
    return {bytes.begin(), bytes.end()};
}

TEST(ChannelPage, ReadsNameCountAndAllNineEntries)
{
    const auto block = blockWithPage(3, "Power", 3, 200);
    const channelorder::ChannelPage page = readChannelPage(block, 3);
    EXPECT_EQ(page.name, "Power");
    EXPECT_EQ(page.channelCount(), 3);
    EXPECT_EQ(page.channels[0], 200);
    // All entries are filled whatever the count says, so index 8 holds 200 + 8 although the count
    // is 3.
    EXPECT_EQ(page.channels[8], 208);
    EXPECT_EQ(readChannelPage(block, 2).name, "");
}

TEST(ChannelPage, BoundsWhatAFileCanHold)
{
    // A name filling its whole field has no terminator: it ends with the field.
    const auto full = blockWithPage(0, std::string(100, 'N'), 12, 1);
    EXPECT_EQ(readChannelPage(full, 0).name, std::string(100, 'N'));
    EXPECT_EQ(readChannelPage(full, 0).channelCount(), 9);
    // 0xFFFF reads as -1 in signed 16 bits; storedCount keeps it, while channelCount() gives 0.
    const auto negative = blockWithPage(9, "Last", 0xFFFF, 1);
    EXPECT_EQ(readChannelPage(negative, 9).storedCount, -1);
    EXPECT_EQ(readChannelPage(negative, 9).channelCount(), 0);
    // Pages outside the block, and blocks too short for the page, are empty.
    EXPECT_EQ(readChannelPage(full, 10).channelCount(), 0);
    EXPECT_EQ(readChannelPage(full, -1).name, "");
    const std::vector<std::uint8_t> shortBlock(full.begin(), full.begin() + 308);
    EXPECT_EQ(readChannelPage(shortBlock, 0).name, "");
}

} // namespace
