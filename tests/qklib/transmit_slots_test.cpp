// The transmit slots: the bookkeeping on a control block in memory (ages, forced release, tick
// wrap), and the slot exports of the loaded library on the shared block.

#include "qklib/control_block.h"
#include "qklib/segments.h"
#include "qklib/transmit_slots.h"
#include "tests/qklib/library_fixture.h"

#include "platform/clock.h"
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qklib::ControlBlock;
using Ticks = std::array<std::uint32_t, ControlBlock::TxSlotCount>;

constexpr std::uint32_t FreeTick = ControlBlock::SlotTickFree;

// A control block in memory with every slot taken at the given ticks (FreeTick leaves the slot
// free).
struct MemoryBlock
{
    // Declared before block because members are initialised in declaration order and block is
    // built on these bytes. Tests also compare this vector directly to show that a call changed
    // nothing.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(ControlBlock::Size);
    ControlBlock block {bytes};

    explicit MemoryBlock(const Ticks &ticks)
    {
        // Runs before the loop so that a slot skipped for FreeTick keeps the state of a fresh
        // block, which is a free one.
        block.initialise();
        for (std::uint32_t slot = 0; slot < ControlBlock::TxSlotCount; ++slot) {
            if (ticks[slot] == FreeTick)
                continue;
            block.setSlotFree(slot, false);
            // A different size per slot, 100 to 109, lets a test tell a kept size from one written
            // by a later take.
            block.setSlotSize(slot, 100 + slot);
            block.setSlotTick(slot, ticks[slot]);
        }
    }
};

// At tick 1000 the ages of slots 1 and 2 are both 990 and that of slot 4 is 980, so these three
// go, in that order. The take gets the last one released, slot 4, and leaves 1 and 2 free for
// later takes. Releasing resets the free flag and the tick but not the size, so slots 1 and 2
// still show 101 and 102.
TEST(TxSlotBook, FullSlotsReleaseTheThreeOldestAndHandOutTheLast)
{
    MemoryBlock memory({50, 10, 10, 90, 20, 60, 70, 80, 95, 99});
    const qklib::SlotTake take = qklib::takeSlot(memory.block, 77, 1000);
    EXPECT_EQ(take.slot, 4);
    EXPECT_TRUE(take.forced);
    for (std::uint32_t slot : {1u, 2u}) {
        EXPECT_TRUE(memory.block.slotIsFree(slot)) << slot;
        EXPECT_EQ(memory.block.slotTick(slot), FreeTick) << slot;
        EXPECT_EQ(memory.block.slotSize(slot), 100 + slot) << "the kept size stays";
    }
    EXPECT_FALSE(memory.block.slotIsFree(4));
    EXPECT_EQ(memory.block.slotSize(4), 77u);
    EXPECT_EQ(memory.block.slotTick(4), 1000u);
    for (std::uint32_t slot : {0u, 3u, 5u, 6u, 7u, 8u, 9u})
        EXPECT_FALSE(memory.block.slotIsFree(slot)) << slot;
}

// Age is the unsigned difference now minus tick, which stays right when the count has wrapped. In
// the second case, at 10, slot 8 with 0xFFFFFFE0 is 10 + 32 = 42 old, slot 7 is 26, slot 9 is 12
// and slot 6, taken at 0, is 10. Comparing the raw numbers would release slot 6 first.
TEST(TxSlotBook, ReleaseGoesByAgeAcrossTheTickWrap)
{
    struct Case
    {
        const char *name;
        Ticks ticks;
        std::uint32_t now;
        // An entry of -1 means that no taken slot was left to release.
        std::vector<std::int32_t> order; // slots released by three single releases
    };
    const Case cases[] = {
            {"ascending ticks, lowest index on a tie",
             {40, 30, 30, 90, 20, 60, 70, 80, 95, 99},
             500,
             {4, 1, 2}},
            // Slots 7 to 9 were taken just before the count wrapped, the others after it: the
            // numerically large ticks are the oldest.
            {"taken before the wrap",
             {3, 1, 2, 4, 5, 6, 0, 0xFFFFFFF0, 0xFFFFFFE0, 0xFFFFFFFE},
             10,
             {8, 7, 9}},
            {"a free tick on a taken slot is never picked",
             {FreeTick, 8, 9, 7, 50, 50, 50, 50, 50, 50},
             60,
             {3, 1, 2}},
            {"only as many as are taken",
             {FreeTick, FreeTick, 5, FreeTick, FreeTick, FreeTick, FreeTick, FreeTick, FreeTick,
              FreeTick},
             6,
             {2, -1, -1}},
    };
    for (const Case &c : cases) {
        MemoryBlock memory(c.ticks);
        std::vector<std::int32_t> order;
        // Releasing one at a time exposes the order, since the call returns just the index of the
        // last slot it released.
        for (int i = 0; i < 3; ++i)
            order.push_back(qklib::releaseOldestSlots(memory.block, 1, c.now));
        EXPECT_EQ(order, c.order) << c.name;
    }
}

TEST(TxSlotBook, ReleaseCountOutsideOneToSixChangesNothing)
{
    // The values just outside the range, 0 and 7, and the far negative end. The whole block is
    // compared, so a change to a flag, size or tick would show even where the return value is
    // right.
    for (std::int32_t count : {0, -1, 7, INT_MIN}) {
        MemoryBlock memory({50, 10, 10, 90, 20, 60, 70, 80, 95, 99});
        const std::vector<std::uint8_t> before = memory.bytes;
        EXPECT_EQ(qklib::releaseOldestSlots(memory.block, count, 1000), -1) << count;
        EXPECT_EQ(memory.bytes, before) << count;
    }
    MemoryBlock memory({50, 10, 10, 90, 20, 60, 70, 80, 95, 99});
    // The 6 returned is a slot index and not the count: the slots go in the order 1, 2, 4, 0, 5,
    // 6, and slot 6 holds tick 70.
    EXPECT_EQ(qklib::releaseOldestSlots(memory.block, 6, 1000), 6) << "ticks 10 10 20 50 60 70";
}

// The clock can reach the very value that marks a free slot. A take at that moment stores
// SlotTickLatest instead, so the tick of a taken slot stays distinct from that of a free one.
TEST(TxSlotBook, TakeAtTheFreeTickKeepsAnotherTick)
{
    MemoryBlock memory({FreeTick, FreeTick, FreeTick, FreeTick, FreeTick, FreeTick, FreeTick,
                        FreeTick, FreeTick, FreeTick});
    const qklib::SlotTake take = qklib::takeSlot(memory.block, 5, FreeTick);
    EXPECT_EQ(take.slot, 0);
    EXPECT_FALSE(take.forced);
    EXPECT_EQ(memory.block.slotTick(0), ControlBlock::SlotTickLatest);
    // And that slot is still found as the oldest one later.
    EXPECT_EQ(qklib::releaseOldestSlots(memory.block, 1, 3), 0);
}

// Fills all ten slots with the library's own writer and takes one more, with the debugger output
// going to the file args[0]. Exits with the index of the last take.
QK_TEST_CHILD(fill_slots)
{
    // Redirected before the library is loaded, so that whatever it reports from then on lands in
    // the file. The exit codes from 100 up cannot be confused with a slot index, which is 0 to 9.
    if (args.empty() || std::freopen(args[0].c_str(), "w", stderr) == nullptr)
        return 100;
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded())
        return 101;
    auto write = library.function<std::int32_t (*)(const char *, std::int32_t)>(
            "QKWriteInternalData");
    const char data[] = "slot data";
    for (int i = 0; i < ControlBlock::TxSlotCount; ++i) {
        // Expecting index i requires all slots to be free at the start and handed out from the
        // lowest up.
        if (write(data, sizeof data) != i)
            return 102;
    }
    // Four bytes instead of the ten written before, so the parent can see from the kept size which
    // slot was taken again.
    return write(data, 4);
}

class TxSlotTest : public qktest::LibraryTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function alone, so the failure has
        // to be checked here before going on.
        LibraryTest::SetUp();
        if (HasFatalFailure())
            return;
        // Opens what the loaded library has already created, so this has to follow the base SetUp.
        segment_ = platform::SharedMemory::openExisting("QKGlobalDllData");
        ASSERT_TRUE(segment_) << "the library has not made the control block";
        auto slot = platform::SharedMemory::openExisting("QKTxBuff0");
        ASSERT_TRUE(slot);
        slot0_ = std::move(*slot);
        write_ = fn<std::int32_t(const char *, std::int32_t)>("QKWriteInternalData");
        read_ = fn<std::int32_t(std::int32_t, char *, std::int32_t)>("QKReadInternalData");
    }

    // A view on the shared bytes, not a copy: what the test sets here is seen by the library, and
    // the reverse. It needs segment_ to be filled, which SetUp asserts.
    ControlBlock control() { return ControlBlock(segment_->bytes()); }
    std::vector<std::uint8_t> controlBytes()
    {
        // A copy, so it can be held against the block's later state.
        return {segment_->data(), segment_->data() + ControlBlock::Size};
    }

    std::optional<platform::SharedMemory> segment_;
    platform::SharedMemory slot0_;
    std::int32_t (*write_)(const char *, std::int32_t) = nullptr;
    std::int32_t (*read_)(std::int32_t, char *, std::int32_t) = nullptr;
};

TEST_F(TxSlotTest, WrittenDataIsReadBoundedByTheMaximumAndFreesTheSlot)
{
    const std::string data = "0123456789";
    ASSERT_EQ(write_(data.data(), 10), 0);
    EXPECT_FALSE(control().slotIsFree(0));
    EXPECT_EQ(control().slotSize(0), 10u);
    EXPECT_NE(control().slotTick(0), FreeTick);
    EXPECT_EQ(std::memcmp(slot0_.data(), data.data(), 10), 0);

    std::string buffer(8, '#');
    // The read frees the slot even though it fetched 4 of the 10 bytes; the other six cannot be
    // read afterwards.
    EXPECT_EQ(read_(0, buffer.data(), 4), 0);
    EXPECT_EQ(buffer, "0123####") << "exactly four bytes, no terminator added";
    EXPECT_TRUE(control().slotIsFree(0));
    EXPECT_EQ(control().slotTick(0), FreeTick);
    EXPECT_EQ(control().slotSize(0), 10u) << "the kept size stays until the next take";

    // The next take finds slot 0 free again; a slot of size 0 reads as an empty text.
    ASSERT_EQ(write_(data.data(), 0), 0);
    // With size 0 a single terminator is written, so the "123" of the earlier read is still behind
    // it.
    EXPECT_EQ(read_(0, buffer.data(), 8), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer.substr(1), "123####");
}

TEST_F(TxSlotTest, BadLengthsAndIndexesChangeNothing)
{
    const std::vector<std::uint8_t> before = controlBytes();
    const std::string big(2561, 'x');
    // One byte more than the 2560 a slot holds. A bad length gives -2, a null pointer with a valid
    // length -1.
    EXPECT_EQ(write_(big.data(), 2561), -2);
    EXPECT_EQ(write_(big.data(), -1), -2);
    EXPECT_EQ(write_(nullptr, 5), -1);
    EXPECT_EQ(controlBytes(), before) << "no slot taken";

    ASSERT_EQ(write_("abc", 3), 0);
    // Taken after the write, so the comparison at the end proves that a refused read does not free
    // slot 0.
    const std::vector<std::uint8_t> taken = controlBytes();
    char buffer[8] = {};
    for (std::int32_t slot : {-1, 10, INT_MIN, INT_MAX})
        EXPECT_EQ(read_(slot, buffer, 8), 1) << slot;
    EXPECT_EQ(read_(0, buffer, -1), 1) << "negative maximum";
    EXPECT_EQ(read_(0, nullptr, 8), 1) << "no buffer";
    EXPECT_EQ(controlBytes(), taken) << "slot 0 is still taken";
}

TEST_F(TxSlotTest, KeptSizeBeyondTheSlotIsClampedToTheSlot)
{
    ASSERT_EQ(write_("abc", 3), 0);
    // Another process left a kept size larger than the slot.
    control().setSlotSize(0, 5000);
    std::memset(slot0_.data(), 'S', qklib::TxSlotSize);
    std::vector<char> buffer(6000, '#');
    // The copy is bounded by the smallest of the kept size 5000, the maximum 6000 and the slot's
    // 2560 bytes. The 3440 untouched '#' show that nothing is written past that.
    EXPECT_EQ(read_(0, buffer.data(), 6000), 0);
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 2560, 'S'), 2560);
    EXPECT_EQ(std::count(buffer.begin() + 2560, buffer.end(), '#'), 6000 - 2560);
}

TEST_F(TxSlotTest, SlotTakenBeforeTheTickWrapIsReleasedFirst)
{
    // Slot 0 shows a tick numerically above the current count: it was taken before the count
    // last went round, so it is the oldest even though its number is the largest.
    const std::uint32_t now = platform::tickCount();
    ControlBlock block = control();
    for (std::uint32_t slot = 0; slot < ControlBlock::TxSlotCount; ++slot) {
        block.setSlotFree(slot, false);
        block.setSlotSize(slot, 1);
        block.setSlotTick(slot, now - 1000 + slot);
    }
    // The unsigned age of slot 0 becomes 2^32 - 600000, far above the 999 of slot 1. The large
    // lead also leaves time for the test to run: once the count passed this tick, slot 0 would
    // look newly taken.
    block.setSlotTick(0, now + 600000);
    // Guards against the sum happening to hit the value reserved for free slots.
    ASSERT_NE(block.slotTick(0), FreeTick);
    EXPECT_EQ(write_("new", 3), 2) << "slots 0, 1 and 2 are the oldest";
    EXPECT_TRUE(block.slotIsFree(0));
    EXPECT_TRUE(block.slotIsFree(1));
    EXPECT_FALSE(block.slotIsFree(3));
    EXPECT_EQ(block.slotSize(2), 3u);
}

TEST_F(TxSlotTest, ForcedReleaseIsReportedToTheDebuggerOutput)
{
    const std::filesystem::path log = file("child.stderr");
    // The child's ten quick writes may share a tick; on a tie the lowest index goes first, so the
    // result does not depend on timing.
    EXPECT_EQ(qktest::runChild("fill_slots", {log.string()}), 2)
            << "ten slots taken at once: slots 0, 1 and 2 go, the new data gets slot 2";
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("released the 3 oldest and took slot 2"), std::string::npos)
            << text.str();
    // The child worked on the same shared block, which this process keeps open, so the slots it
    // left behind can be checked after it has ended.
    ControlBlock block = control();
    EXPECT_TRUE(block.slotIsFree(0));
    EXPECT_TRUE(block.slotIsFree(1));
    EXPECT_FALSE(block.slotIsFree(2));
    EXPECT_EQ(block.slotSize(2), 4u);
}

} // namespace
