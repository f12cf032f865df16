/*
 * Checks the shared memory block as its holders see it: who creates it, who joins it, what size is
 * accepted and when it disappears. A child process writes through its own MemoryShare and reports
 * by exit code, which shows that the bytes are shared between processes and not just within one.
 */
#include "support/memory_share.h"
#include "tests/common/session_fixture.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Joins the block with MemoryShare and writes a text into it. 3 when it had to make the block.
QK_TEST_CHILD(memoryShareWrite)
{
    try {
        // The arguments are block name, block size, write offset and text, in that order.
        MemoryShare share(args.at(0), std::stoul(args.at(1)));
        const std::string &text = args.at(3);
        std::memcpy(share.Data() + std::stoul(args.at(2)), text.data(), text.size());
        // The parent expects 0, which proves that the child joined the existing block; a private
        // new one would give 3.
        return share.IsNew() ? 3 : 0;
    } catch (const InitShareError &) {
        return 2;
    }
}

class MemoryShareTest : public qktest::SessionTest
{};

TEST_F(MemoryShareTest, MakesAZeroFilledBlockThatOthersJoin)
{
    MemoryShare header("QKCurrentDataHeaderBuff", 3370);
    header.CheckInvariant();
    EXPECT_TRUE(header.IsNew());
    EXPECT_EQ(header.Size(), 3370u);
    EXPECT_TRUE(std::all_of(header.Data(), header.Data() + header.Size(),
                            [](std::uint8_t b) { return b == 0; }));

    // The text is 10 bytes long, so from offset 3360 it ends exactly at byte 3370, the end of the
    // block.
    EXPECT_EQ(qktest::runChild("memoryShareWrite",
                               {"QKCurrentDataHeaderBuff", "3370", "3360", "last bytes"}),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(header.Data()) + 3360, 10), "last bytes");

    MemoryShare joined("QKCurrentDataHeaderBuff", 3370);
    EXPECT_FALSE(joined.IsNew());
    EXPECT_EQ(std::string(reinterpret_cast<char *>(joined.Data()) + 3360, 10), "last bytes");
}

TEST_F(MemoryShareTest, ExistingBlockSmallerThanAskedThrows)
{
    MemoryShare slot("QKTxBuff0", 2560);
    EXPECT_THROW(MemoryShare("QKTxBuff0", 2561), InitShareError);
    // The refusal does not harm the block.
    slot.Data()[2559] = 0x5A;
    MemoryShare same("QKTxBuff0", 2560);
    EXPECT_EQ(same.Data()[2559], 0x5A);
}

TEST_F(MemoryShareTest, ZeroSizeThrows)
{
    EXPECT_THROW(MemoryShare("QKTimeStatusBuff", 0), InitShareError);
}

TEST_F(MemoryShareTest, BlockVanishesWithItsLastHolder)
{
    // The optional lets the test release the holder midway, and std::in_place builds the share
    // directly inside it.
    std::optional<MemoryShare> frame(std::in_place, "QKCurrentDataBuff", 678);
    frame->Data()[0] = 0xFF;
    frame.reset();
    MemoryShare again("QKCurrentDataBuff", 678);
    // A new block has to be zeroed again: the 0xFF from the earlier holder must not survive.
    EXPECT_TRUE(again.IsNew());
    EXPECT_EQ(again.Data()[0], 0);
}

} // namespace
