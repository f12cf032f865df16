// Attach and detach of the interface library across processes: who initialises the shared
// state, how later processes join it, and when it starts over.

#include "qklib/control_block.h"
#include "qklib/segments.h"
#include "tests/qklib/library_fixture.h"

#include "platform/shared_memory.h"
#include "support/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using qklib::ControlBlock;

// Loads the library, leaves a mark when asked (status flag args[2] and node name args[3]), says
// it is ready by making the file args[0] and holds the library until the file args[1] appears.
QK_TEST_CHILD(attach_and_hold)
{
    // The exit codes tell the failures apart: 10 for too few arguments, 2 for a library that did
    // not load, 3 for one that loaded without attaching, 4 for a release file that did not come in
    // time. The parent accepts nothing but 0.
    if (args.size() < 2)
        return 10;
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    if (!library.isLoaded())
        return 2;
    // A load can succeed while the attach is refused, so the library is asked as well.
    if (library.function<std::int32_t (*)()>("QKLibAttached")() != 1)
        return 3;
    if (args.size() >= 4) {
        library.function<std::uint8_t (*)(std::int32_t)>("QKSetStatusFlag")(std::stoi(args[2]));
        library.function<void (*)(const char *)>("QKSetCommNodeName")(args[3].c_str());
    }
    // Written after the attach and the mark, so a parent that sees this file can already read both
    // in the shared block.
    std::ofstream(args[0]) << "ready";
    // The limit of a minute ends the child by itself when the parent stops before it writes the
    // release file.
    if (!qktest::waitFor([&] { return std::filesystem::exists(args[1]); }, 60000))
        return 4;
    return 0;
}

std::uint32_t instanceCounter(const platform::SharedMemory &book)
{
    // The instance counter is the first four bytes of the bookkeeping block, lowest byte first.
    return qkbytes::readLE32({reinterpret_cast<const char *>(book.data()), book.size()}, 0);
}

class AttachTest : public qktest::SessionTest
{
protected:
    struct Holder
    {
        platform::Process process;
        std::filesystem::path release;
    };

    // Starts a process that attaches and holds the library; returns once it has attached.
    Holder startHolder(const std::vector<std::string> &mark = {})
    {
        // The running number gives each holder its own files; the ready file of an earlier holder
        // would end the wait below at once.
        const std::string name = "holder" + std::to_string(++holders_);
        Holder holder;
        holder.release = file(name + ".release");
        const std::filesystem::path ready = file(name + ".ready");
        std::vector<std::string> args = {ready.string(), holder.release.string()};
        // The mark goes behind the two paths because the child reads it from args[2] and args[3].
        args.insert(args.end(), mark.begin(), mark.end());
        auto process = qktest::startChild("attach_and_hold", args);
        EXPECT_TRUE(process.has_value());
        // A fatal assertion cannot be used in a function that returns a value, so the failed start
        // is recorded above and an empty holder returned.
        if (!process)
            return holder;
        holder.process = std::move(*process);
        EXPECT_TRUE(qktest::waitFor([&] { return std::filesystem::exists(ready); }))
                << name << " did not attach";
        return holder;
    }

    // Lets the child go and waits until it has exited, so the caller sees the shared state after
    // the child's detach. Exit code 0 shows that the child got through its steps.
    void release(Holder &holder)
    {
        std::ofstream(holder.release) << "go";
        int code = -1;
        EXPECT_EQ(holder.process.wait(30000, &code), platform::Process::Wait::Exited);
        EXPECT_EQ(code, 0);
    }

    // Opens a segment without creating it, so an empty result can show that nobody holds it.
    static std::optional<platform::SharedMemory> openSegment(const qklib::SegmentSpec &spec)
    {
        return platform::SharedMemory::openExisting(spec.name);
    }
    static std::optional<platform::SharedMemory> openControlBlock()
    {
        return openSegment(qklib::SegmentTable[qklib::ControlSegment]);
    }

private:
    int holders_ = 0;
};

TEST_F(AttachTest, FirstProcessInitialisesLaterOnesJoinAndTheLastOneEndsTheState)
{
    Holder first = startHolder({"5", "FIRST"});
    auto segment = openControlBlock();
    ASSERT_TRUE(segment);
    auto book = openSegment(qklib::BookkeepingSegment);
    ASSERT_TRUE(book);
    ControlBlock block(segment->bytes());
    // The values checked below belong to an initialised block, so the test stops here without the
    // sentinel.
    ASSERT_TRUE(block.hasSentinel());
    EXPECT_EQ(block.attachCount(), 1u);
    EXPECT_EQ(instanceCounter(*book), 1u);
    // The first values, then the first holder's own marks.
    EXPECT_EQ(qkbytes::readLE32({reinterpret_cast<const char *>(block.bytes().data()), 182}, 12),
              0xFFFFFFFFu);
    EXPECT_EQ(block.linkStatus(), -1);
    EXPECT_EQ(block.systemType(), -1);
    EXPECT_EQ(block.userAccess(), 0x143A0u);
    for (std::uint32_t slot = 0; slot < 10; ++slot) {
        EXPECT_TRUE(block.slotIsFree(slot)) << slot;
        EXPECT_EQ(block.slotTick(slot), 0xFFFFFFFFu) << slot;
        EXPECT_EQ(block.slotSize(slot), 0u) << slot;
    }
    EXPECT_EQ(block.statusFlag(5), 1);
    EXPECT_EQ(block.nodeName(), "FIRST");
    // A copy, because block reads the live mapping and would show later changes on both sides of
    // the comparison.
    const std::vector<std::uint8_t> before(block.bytes().begin(), block.bytes().end());

    // The second process changes nothing but the count, and gets instance number 2.
    Holder second = startHolder();
    EXPECT_EQ(block.attachCount(), 2u);
    EXPECT_EQ(instanceCounter(*book), 2u);
    std::vector<std::uint8_t> after(block.bytes().begin(), block.bytes().end());
    // The count goes from 1 to 2, which changes its lowest byte alone; with that byte put back,
    // the two copies must be equal.
    after[ControlBlock::AttachCountOffset] = before[ControlBlock::AttachCountOffset];
    EXPECT_EQ(after, before);

    // One holder crashes, the other ends normally: nobody holds the segments any more.
    segment.reset();
    book.reset();
    // A killed process runs no detach of its own, so the end of the state must come from the
    // segments disappearing with their last holder. The test has dropped its own mappings first,
    // since they would keep the segments alive.
    ASSERT_TRUE(first.process.kill());
    first.process.wait(30000);
    release(second);
    EXPECT_FALSE(openControlBlock()) << "the control block outlived its last holder";

    // So the next process starts over.
    Holder third = startHolder();
    segment = openControlBlock();
    book = openSegment(qklib::BookkeepingSegment);
    ASSERT_TRUE(segment && book);
    // The earlier block views the mapping that was dropped, so the new mapping needs a view of its
    // own.
    ControlBlock fresh(segment->bytes());
    EXPECT_TRUE(fresh.hasSentinel());
    EXPECT_EQ(fresh.attachCount(), 1u);
    EXPECT_EQ(instanceCounter(*book), 1u);
    // The marks of the first holder are gone, which tells a new block from the old one.
    EXPECT_EQ(fresh.statusFlag(5), 0);
    EXPECT_EQ(fresh.nodeName(), "");
    segment.reset();
    book.reset();
    release(third);
}

TEST_F(AttachTest, ConcurrentAttachesAreAllCountedAndInstanceNumbersNeverComeBack)
{
    constexpr int Count = 6;
    std::vector<std::optional<platform::Process>> started;
    std::vector<std::filesystem::path> ready;
    const std::filesystem::path releaseAll = file("all.release");
    // The children are started without waiting in between, so that their attaches can overlap; the
    // waits follow in a second loop.
    for (int i = 0; i < Count; ++i) {
        ready.push_back(file("concurrent" + std::to_string(i) + ".ready"));
        started.push_back(qktest::startChild("attach_and_hold",
                                             {ready.back().string(), releaseAll.string()}));
        ASSERT_TRUE(started.back());
    }
    for (const auto &path : ready)
        ASSERT_TRUE(qktest::waitFor([&] { return std::filesystem::exists(path); }));

    auto segment = openControlBlock();
    auto book = openSegment(qklib::BookkeepingSegment);
    ASSERT_TRUE(segment && book);
    ControlBlock block(segment->bytes());
    // An update lost between two attaching processes would leave a number below 6 here.
    EXPECT_EQ(block.attachCount(), std::uint32_t(Count));
    EXPECT_EQ(instanceCounter(*book), std::uint32_t(Count));

    // A process that leaves lowers the holder count, but its number is not handed out again.
    Holder leaving = startHolder();
    EXPECT_EQ(instanceCounter(*book), std::uint32_t(Count + 1));
    release(leaving);
    EXPECT_EQ(block.attachCount(), std::uint32_t(Count));
    Holder joining = startHolder();
    // The holder count went 6, 7, 6 and is 7 again, while the instance counter went from 6 to 7
    // and on to 8.
    EXPECT_EQ(block.attachCount(), std::uint32_t(Count + 1));
    EXPECT_EQ(instanceCounter(*book), std::uint32_t(Count + 2));

    std::ofstream(releaseAll) << "go";
    release(joining);
    for (auto &process : started) {
        int code = -1;
        EXPECT_EQ(process->wait(30000, &code), platform::Process::Wait::Exited);
        EXPECT_EQ(code, 0);
    }
    // The test still maps the segment, so the block outlives the children and the count can be
    // read after the last one has left.
    EXPECT_EQ(block.attachCount(), 0u);
}

TEST_F(AttachTest, TheSentinelDecidesWhetherSharedStateIsReset)
{
    struct Case
    {
        const char *name;
        bool sentinel;
    };
    for (const Case &c : {Case {"no sentinel", false}, Case {"sentinel", true}}) {
        SCOPED_TRACE(c.name);
        // Blocks left by earlier processes: every byte set, and the sentinel or not.
        auto control = platform::SharedMemory::createOrOpen("QKGlobalDllData", 182);
        auto frame = platform::SharedMemory::createOrOpen("QKCurrentDataBuff", 678);
        auto config = platform::SharedMemory::createOrOpen("QKConfigXferBuff", 8192);
        ASSERT_TRUE(control && frame && config);
        // The fill makes a reset visible: a byte that the attach clears no longer reads 0x5A.
        std::memset(control->data(), 0x5A, 182);
        std::memset(frame->data(), 0x5A, frame->size());
        std::memset(config->data(), 0x5A, config->size());
        if (c.sentinel)
            std::memcpy(control->data(), ControlBlock::Sentinel.data(), 8);
        ControlBlock block(control->bytes());
        const std::uint32_t countBefore = block.attachCount();

        Holder holder = startHolder();
        if (c.sentinel) {
            EXPECT_EQ(block.attachCount(), countBefore + 1);
            EXPECT_EQ(block.linkStatus(), 0x5A5A5A5A);
            EXPECT_EQ(frame->data()[0], 0x5A);
            EXPECT_EQ(config->data()[8191], 0x5A);
        } else {
            EXPECT_TRUE(block.hasSentinel());
            EXPECT_EQ(block.attachCount(), 1u);
            EXPECT_EQ(block.linkStatus(), -1);
            EXPECT_EQ(block.nodeName(), "");
            EXPECT_EQ(block.commandMaster(), 0);
            EXPECT_EQ(block.window(1), 0u);
            const std::vector<std::uint8_t> zeros(8192, 0);
            EXPECT_EQ(std::memcmp(frame->data(), zeros.data(), 678), 0);
            EXPECT_EQ(std::memcmp(config->data(), zeros.data(), 8192), 0);
        }
        release(holder);
    }
}

TEST_F(AttachTest, ASegmentThatCannotBeMappedRefusesTheLoad)
{
    // A block of the name that is too small for the slot: the library cannot use it.
    auto blocker = platform::SharedMemory::createOrOpen("QKTxBuff3", 100);
    ASSERT_TRUE(blocker);
    // A pattern by which the check further down can see whether the refused load wrote into this
    // block.
    std::memset(blocker->data(), 0x11, 100);

    testing::internal::CaptureStderr();
    platform::DynamicLibrary library = qktest::loadInterfaceLibrary();
    const std::string output = testing::internal::GetCapturedStderr();
    // The load itself succeeds; it is the attach that is refused, so the exports can still be
    // called.
    ASSERT_TRUE(library.isLoaded());
    EXPECT_NE(output.find("QKTxBuff3"), std::string::npos) << output;

    EXPECT_EQ(library.function<std::int32_t (*)()>("QKLibAttached")(), 0);
    // Every export still answers, without shared state.
    EXPECT_EQ(library.function<std::int32_t (*)()>("QKGetCommStatus")(), -1);
    EXPECT_EQ(library.function<std::uint8_t (*)(std::int32_t)>("QKSetStatusFlag")(3), 255);
    EXPECT_EQ(library.function<std::int32_t (*)(std::uint32_t)>("QKHasUserAccess")(0xFFFFFFFF), 0);
    // Nothing stays mapped, and the blocking block is left as it was.
    EXPECT_FALSE(openControlBlock());
    EXPECT_FALSE(openSegment(qklib::SegmentTable[qklib::LiveHeaderSegment]));
    EXPECT_EQ(blocker->size(), 100u);
    EXPECT_EQ(blocker->data()[99], 0x11);

    const std::filesystem::path path = library.path();
    library.unload();
    EXPECT_FALSE(qktest::isMappedInProcess(path));

    // Once the name is free again, a load attaches.
    blocker.reset();
    Holder holder = startHolder();
    auto segment = openControlBlock();
    ASSERT_TRUE(segment);
    // A count of 1 shows that the refused load left no holder behind.
    EXPECT_EQ(ControlBlock(segment->bytes()).attachCount(), 1u);
    segment.reset();
    release(holder);
}

class AttachInProcessTest : public qktest::LibraryTest
{
};

TEST_F(AttachInProcessTest, UnloadingDetachesAndReloadingAttachesAfresh)
{
    auto segment = platform::SharedMemory::openExisting("QKGlobalDllData");
    ASSERT_TRUE(segment);
    ControlBlock block(segment->bytes());
    EXPECT_EQ(block.attachCount(), 1u);
    fn<std::uint8_t(std::int32_t)>("QKSetStatusFlag")(7);
    // The test's own mapping has to go before the unload; it would keep the segment alive and the
    // check below would fail.
    segment.reset();

    unloadLibrary();
    EXPECT_FALSE(platform::SharedMemory::openExisting("QKGlobalDllData"))
            << "the segments outlived the only process that held them";

    reloadLibrary();
    // The exports are looked up again, since addresses from before the unload no longer hold.
    EXPECT_EQ(fn<std::int32_t()>("QKLibAttached")(), 1);
    EXPECT_EQ(fn<std::uint8_t(std::int32_t)>("QKGetStatusFlag")(7), 0);
}

} // namespace
