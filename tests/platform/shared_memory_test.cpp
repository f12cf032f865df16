/*
 * Exercises named memory blocks shared between processes, and atomic operations on single bytes in
 * them. A QK_TEST_CHILD body runs in a process of its own, takes its input as strings in args and
 * answers through its exit code, which the parent compares. A block lives as long as somebody
 * holds it, so the order in which the tests close, reset or move their objects, or kill a child,
 * is part of what they check.
 */
#include "platform/atomic_bytes.h"
#include "platform/shared_memory.h"
#include "tests/common/session_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::SharedMemory;

// The explicit length lets zero bytes be part of the result. Nothing is checked here, so offset +
// length must stay within the block.
std::string textAt(const SharedMemory &block, std::size_t offset, std::size_t length)
{
    return std::string(reinterpret_cast<const char *>(block.data()) + offset, length);
}

// Copies the characters without a terminator; the caller keeps offset + text.size() within the
// block.
void putText(const SharedMemory &block, std::size_t offset, const std::string &text)
{
    std::memcpy(block.data() + offset, text.data(), text.size());
}

// The control block's counters are 32-bit little-endian fields at odd offsets.
std::uint32_t readCount(const std::uint8_t *bytes)
{
    // Each byte is widened to 32 bits before it is shifted, and reading single bytes makes the odd
    // address harmless. The bytes 01 02 00 00 give 1 + 2 * 256 = 513.
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16
           | std::uint32_t(bytes[3]) << 24;
}

// The counterpart of readCount(), lowest byte first: 20000, which is 0x4E20, is stored as 20 4E 00
// 00.
void writeCount(std::uint8_t *bytes, std::uint32_t count)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(count >> (8 * i));
}

bool allZero(const SharedMemory &block)
{
    auto bytes = block.bytes();
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Joins (or makes) the block and writes a text into it. 3 when it had to make the block.
QK_TEST_CHILD(shmWrite)
{
    // The arguments are name, size, offset and text.
    auto block = SharedMemory::createOrOpen(args.at(0), std::stoul(args.at(1)));
    if (!block)
        return 2;
    putText(*block, std::stoul(args.at(2)), args.at(3));
    // Since a made block gives 3, a parent that expects 0 also proves that the child joined its
    // block instead of making another one.
    return block->isNew() ? 3 : 0;
}

// Opens the existing block and compares a text in it: 0 equal, 1 different, 2 not opened.
QK_TEST_CHILD(shmExpect)
{
    auto block = SharedMemory::openExisting(args.at(0));
    if (!block)
        return 2;
    // The arguments are name, offset and text; the text's own length decides how many bytes are
    // compared.
    const std::string &expected = args.at(2);
    return textAt(*block, std::stoul(args.at(1)), expected.size()) == expected ? 0 : 1;
}

// Makes a 4096-byte block, marks it, tells the parent through a file, and waits to be killed.
QK_TEST_CHILD(shmHold)
{
    auto block = SharedMemory::createOrOpen(args.at(0), 4096);
    if (!block)
        return 2;
    // The mark is written before the ready file, so a parent that sees the file can rely on
    // finding "held" in the block.
    putText(*block, 0, "held");
    std::ofstream(args.at(1)) << "ready";
    // Long enough for the parent to kill this process in the middle of the sleep; the 1 below is
    // reached only when that did not happen.
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 1;
}

// Opens and closes the block over and over; the number of opens that failed.
QK_TEST_CHILD(shmChurn)
{
    int failures = 0;
    // The block is dropped at the end of each pass, so with several such processes the last holder
    // keeps changing.
    for (int i = 0; i < std::stoi(args.at(1)); ++i) {
        auto block = SharedMemory::createOrOpen(args.at(0), 64);
        if (!block || block->size() != 64)
            ++failures;
    }
    // An exit status carries only eight bits, so 256 failures would arrive as 0 and look like
    // success. The cap keeps a failing run visible.
    return std::min(failures, 100);
}

// Adds helpers for a holder that dies without cleaning up: startHolder() returns a process that
// has the block open, and kill() ends it and waits until it is gone.
class SharedMemoryTest : public qktest::SessionTest
{
protected:
    // A child that holds "QKTransferFile3" (marked "held") until it is killed.
    platform::Process startHolder()
    {
        auto ready = file("ready");
        auto child = qktest::startChild("shmHold", {"QKTransferFile3", ready.string()});
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed start gives
        // an empty Process, which the caller must check with valid().
        EXPECT_TRUE(child);
        if (!child)
            return {};
        EXPECT_TRUE(qktest::waitFor([&] { return std::filesystem::exists(ready); }));
        // The block is alive and joined, not made, by a second holder; closing that second
        // holder leaves it to the child.
        auto seen = SharedMemory::openExisting("QKTransferFile3");
        EXPECT_TRUE(seen);
        if (seen) {
            EXPECT_FALSE(seen->isNew());
            EXPECT_EQ(textAt(*seen, 0, 4), "held");
        }
        return std::move(*child);
    }

    static void kill(platform::Process &child)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(child.kill());
        int code = 0;
        ASSERT_EQ(child.wait(10000, &code), platform::Process::Wait::Exited);
        // 137 stands for death by signal 9; a child that woke up by itself would report 1.
        EXPECT_EQ(code, 128 + 9);
    }
};

TEST_F(SharedMemoryTest, ProcessesSeeEachOthersBytes)
{
    auto block = SharedMemory::createOrOpen("QKCurrentDataBuff", 678);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->isNew());
    EXPECT_EQ(qktest::runChild("shmWrite", {"QKCurrentDataBuff", "678", "10", "from child"}), 0);
    EXPECT_EQ(textAt(*block, 10, 10), "from child");

    // 668 + 10 = 678, so the text fills the last ten bytes and shows that the block is shared up
    // to its end.
    putText(*block, 668, "parent end");
    EXPECT_EQ(qktest::runChild("shmExpect", {"QKCurrentDataBuff", "668", "parent end"}), 0);
    // The same place with another spelling must give 1, which shows that the child really
    // compares.
    EXPECT_EQ(qktest::runChild("shmExpect", {"QKCurrentDataBuff", "668", "parent END"}), 1);
}

TEST_F(SharedMemoryTest, NewBlockIsZeroFilledAndVanishesWithItsLastHolder)
{
    auto first = SharedMemory::createOrOpen("QKCurrentDataConfigBuff", 8192);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isNew());
    EXPECT_EQ(first->size(), 8192u);
    EXPECT_TRUE(allZero(*first));
    putText(*first, 8000, "config");

    auto second = SharedMemory::openExisting("QKCurrentDataConfigBuff");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isNew());
    EXPECT_EQ(second->size(), 8192u);
    first->close();
    EXPECT_FALSE(first->isValid());
    // One holder left: the block and its bytes stay.
    EXPECT_EQ(textAt(*second, 8000, 6), "config");
    // This extra holder is a temporary that ends with the statement, so second is the last holder
    // again.
    EXPECT_TRUE(SharedMemory::openExisting("QKCurrentDataConfigBuff"));
    second.reset();

    SharedMemory::Error error = SharedMemory::Error::None;
    EXPECT_FALSE(SharedMemory::openExisting("QKCurrentDataConfigBuff", &error));
    EXPECT_EQ(error, SharedMemory::Error::Absent);
    // A size other than the old 8192 shows that nothing of the former block is reused.
    auto again = SharedMemory::createOrOpen("QKCurrentDataConfigBuff", 100);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isNew());
    EXPECT_EQ(again->size(), 100u);
    EXPECT_TRUE(allZero(*again));
}

TEST_F(SharedMemoryTest, OpeningAndClosingRacesAreHarmless)
{
    // Processes that make, join and remove the same block at once must never see one another
    // half way (a block just removed, or made twice).
    std::vector<platform::Process> children;
    for (int c = 0; c < 4; ++c) {
        auto child = qktest::startChild("shmChurn", {"QKTransferFile1", "300"});
        ASSERT_TRUE(child);
        children.push_back(std::move(*child));
    }
    // The waiting starts only after all four children were started, so that their loops can
    // overlap.
    for (auto &child : children) {
        // Starts at -1 so that an exit code that was never filled in cannot pass for 0 failures.
        int failures = -1;
        ASSERT_EQ(child.wait(30000, &failures), platform::Process::Wait::Exited);
        EXPECT_EQ(failures, 0);
    }
    EXPECT_FALSE(SharedMemory::openExisting("QKTransferFile1"));
}

TEST_F(SharedMemoryTest, OpenExistingFailsWhenAbsent)
{
    SharedMemory::Error error = SharedMemory::Error::None;
    EXPECT_FALSE(SharedMemory::openExisting("QKTimeStatusBuff", &error));
    EXPECT_EQ(error, SharedMemory::Error::Absent);
    // Asking did not make it.
    EXPECT_FALSE(SharedMemory::openExisting("QKTimeStatusBuff"));
}

TEST_F(SharedMemoryTest, ExistingBlockSmallerThanAskedIsRefusedAndLeftIntact)
{
    auto block = SharedMemory::createOrOpen("QKTxBuff4", 100);
    ASSERT_TRUE(block);
    // The text takes bytes 96 to 99, the very end of the block, so a block that was cut or made
    // anew would show.
    putText(*block, 96, "tail");

    SharedMemory::Error error = SharedMemory::Error::None;
    EXPECT_FALSE(SharedMemory::createOrOpen("QKTxBuff4", 101, &error));
    EXPECT_EQ(error, SharedMemory::Error::TooSmall);

    // A smaller request joins and sees the whole block.
    auto smaller = SharedMemory::createOrOpen("QKTxBuff4", 50, &error);
    ASSERT_TRUE(smaller);
    // The variable still held TooSmall from the refused call, so this also checks that a success
    // resets it.
    EXPECT_EQ(error, SharedMemory::Error::None);
    EXPECT_FALSE(smaller->isNew());
    EXPECT_EQ(smaller->size(), 100u);
    EXPECT_EQ(textAt(*smaller, 96, 4), "tail");
}

TEST_F(SharedMemoryTest, ZeroSizeIsRefused)
{
    SharedMemory::Error error = SharedMemory::Error::None;
    EXPECT_FALSE(SharedMemory::createOrOpen("QKTimeStatusBuff", 0, &error));
    EXPECT_EQ(error, SharedMemory::Error::Failed);
}

TEST_F(SharedMemoryTest, KilledLastHolderLeavesNothingBehind)
{
    auto child = startHolder();
    ASSERT_TRUE(child.valid());
    // kill() waits for the exit, so the next call cannot meet a holder that is still alive.
    kill(child);
    // The dead holder's bytes (and its larger size) must not be taken over.
    auto block = SharedMemory::createOrOpen("QKTransferFile3", 100);
    ASSERT_TRUE(block);
    EXPECT_TRUE(block->isNew());
    EXPECT_EQ(block->size(), 100u);
    EXPECT_TRUE(allZero(*block));
}

TEST_F(SharedMemoryTest, BlockOfKilledLastHolderCannotBeOpenedAsExisting)
{
    auto child = startHolder();
    ASSERT_TRUE(child.valid());
    kill(child);
    // No createOrOpen() comes in between here: openExisting() itself has to notice that the only
    // holder is dead.
    SharedMemory::Error error = SharedMemory::Error::None;
    EXPECT_FALSE(SharedMemory::openExisting("QKTransferFile3", &error));
    EXPECT_EQ(error, SharedMemory::Error::Absent);
}

TEST_F(SharedMemoryTest, NamesAreKeptApart)
{
    // Case matters, and bytes with a path meaning are only part of the name.
    const std::vector<std::string> names {"QK_XMT_MEMORY_BUFF_1", "qk_xmt_memory_buff_1",
                                          "a/../b", "..", "a%2Fb", "Stra\xdf" "e 1"};
    // Keeps every block held until the second loop; a block dropped at the end of its pass would
    // vanish before it could be opened again.
    std::vector<SharedMemory> blocks;
    for (const auto &name : names) {
        auto block = SharedMemory::createOrOpen(name, 64);
        ASSERT_TRUE(block) << name;
        EXPECT_TRUE(block->isNew()) << name;
        putText(*block, 0, name);
        blocks.push_back(std::move(*block));
    }
    for (const auto &name : names) {
        auto block = SharedMemory::openExisting(name);
        ASSERT_TRUE(block) << name;
        // The extra byte must still be the zero of the fresh block. If ".." had been written over
        // "a/../b", the third byte would be a dot.
        EXPECT_EQ(textAt(*block, 0, name.size() + 1), name + '\0') << name;
    }
}

TEST_F(SharedMemoryTest, SessionsWithTheSameNameDoNotMeet)
{
    auto ours = SharedMemory::createOrOpen("QKGlobalDllData", 182);
    ASSERT_TRUE(ours);
    putText(*ours, 0, "ours");

    // Copied into a string because the pointer from getenv() may become invalid once setenv()
    // changes the variable. The variable must be set at this point.
    std::string session = std::getenv("QK_SESSION");
    ::setenv("QK_SESSION", (workDir() / "other-session").c_str(), 1);
    auto theirs = SharedMemory::createOrOpen("QKGlobalDllData", 182);
    // The findings are kept as plain values so that the second block can be closed while its own
    // session is still selected, and the variable is restored before anything is checked.
    bool theirsIsNew = theirs && theirs->isNew();
    bool theirsIsZero = theirs && allZero(*theirs);
    theirs.reset();
    ::setenv("QK_SESSION", session.c_str(), 1);

    EXPECT_TRUE(theirsIsNew);
    EXPECT_TRUE(theirsIsZero);
    EXPECT_EQ(textAt(*ours, 0, 4), "ours");
}

TEST_F(SharedMemoryTest, MovedBlockKeepsItsClaim)
{
    auto block = SharedMemory::createOrOpen("QKConfigXferBuff", 8192);
    ASSERT_TRUE(block);
    SharedMemory moved(std::move(*block));
    EXPECT_FALSE(block->isValid());
    block.reset(); // the moved-from object must not give up the claim
    ASSERT_TRUE(moved.isValid());
    auto joined = SharedMemory::openExisting("QKConfigXferBuff");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->size(), 8192u);
    // Two openings in one process have handles of their own even though they share the bytes.
    EXPECT_NE(joined->handle(), moved.handle());
}

TEST_F(SharedMemoryTest, TestAndSetActsOnTheSharedByte)
{
    auto a = SharedMemory::createOrOpen("QKGlobalDllData", 182);
    auto b = SharedMemory::openExisting("QKGlobalDllData");
    ASSERT_TRUE(a && b);
    // Two mappings at different addresses are needed here; with a single address the test would
    // say nothing about sharing between mappings.
    ASSERT_NE(a->data(), b->data());
    std::uint8_t *logLockA = a->data() + 165;
    std::uint8_t *logLockB = b->data() + 165;
    // The result is the former state: false means the byte was clear and the caller now has it,
    // true means somebody else had it already.
    EXPECT_FALSE(platform::testAndSet(logLockA));
    EXPECT_TRUE(platform::testAndSet(logLockB));
    platform::clear(logLockB);
    EXPECT_EQ(platform::loadByte(logLockA), 0);

    // A slot flag that is free at 1 is claimed once.
    platform::storeByte(a->data() + 46, 1);
    // The exchange happens only while the byte is 1. The first call turns it to 0 through one
    // mapping, so the second call finds 0 through the other and fails.
    EXPECT_TRUE(platform::compareExchange(b->data() + 46, 1, 0));
    EXPECT_FALSE(platform::compareExchange(a->data() + 46, 1, 0));
    EXPECT_EQ(platform::loadByte(b->data() + 46), 0);
}

TEST_F(SharedMemoryTest, TestAndSetExcludesHoldersOfSeparateMappings)
{
    // Held by the main thread throughout, so the threads find a block to open and the counter
    // outlives their mappings.
    auto block = SharedMemory::createOrOpen("QKGlobalDllData", 182);
    ASSERT_TRUE(block);
    constexpr int threadCount = 4;
    constexpr int rounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([] {
            auto own = SharedMemory::openExisting("QKGlobalDllData");
            // A thread that could not open the block adds nothing, which the final count reveals:
            // three working threads reach only 15000.
            if (!own)
                return;
            std::uint8_t *lock = own->data() + 165;
            for (int i = 0; i < rounds; ++i) {
                while (platform::testAndSet(lock))
                    std::this_thread::yield();
                std::uint32_t count = readCount(own->data() + 8);
                // Giving way between reading and writing invites a clash: without the lock two
                // threads could both read 7 and both write 8, losing one step.
                std::this_thread::yield();
                writeCount(own->data() + 8, count + 1);
                // Comes after the write, so that the next thread to get the lock reads the new
                // count.
                platform::clear(lock);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // 4 * 5000 = 20000; any lost step leaves the count lower.
    EXPECT_EQ(readCount(block->data() + 8), std::uint32_t(threadCount * rounds));
}

} // namespace
