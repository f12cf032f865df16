// The process registry and the small shared fields of the control block, seen through the
// library's exports, with peer windows owned by other processes.

#include "qklib/control_block.h"
#include "qklib/peer_messages.h"
#include "tests/qklib/library_fixture.h"

#include "platform/message_queue.h"
#include "platform/shared_memory.h"
#include "platform/window.h"
#include "support/registry_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qklib::ControlBlock;

// A peer program: one window of class args[0] and title args[1] that writes "started show=<n>"
// and then "<message> <wParam> <lParam>" for every message it gets into the file args[2]. With a
// program number in args[3] it loads the library and registers the window as that program, a
// little after it first waited for messages, so a starter has to wait for the registration.
// It ends on WM_CLOSE, or after a minute so that no test leaves it behind.
QK_TEST_CHILD(peer)
{
    if (args.size() < 3)
        return 10;
    std::ofstream record(args[2], std::ios::app);
    auto write = [&](const std::string &line) { record << line << std::endl; };
    platform::DynamicLibrary library;
    const int program = args.size() >= 4 ? std::stoi(args[3]) : 0;
    if (program != 0) {
        library = qktest::loadInterfaceLibrary();
        if (!library.isLoaded())
            return 2;
    }
    const platform::WindowHandle window
            = platform::createWindow(args[0], args[1], [&](const platform::Message &m) {
                  write(std::to_string(m.message) + " " + std::to_string(m.wParam) + " "
                        + std::to_string(m.lParam));
                  if (m.message == platform::WM_CLOSE)
                      platform::postQuitMessage(0);
                  return 0;
              });
    if (window == 0)
        return 3;
    write("started show=" + std::to_string(platform::startupShowValue()));
    if (program != 0) {
        platform::waitMessage(300);
        library.function<std::int32_t (*)(std::uint32_t, std::int32_t, std::int32_t)>(
                "QKInitMx610")(window, program, platform::currentProcessId());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        platform::waitMessage(500);
        if (!platform::processPendingMessages())
            break;
    }
    return 0;
}

std::vector<std::string> recordLines(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ProcessRegistryTest : public qktest::LibraryTest
{
protected:
    struct Peer
    {
        platform::Process process;
        platform::WindowHandle window = 0;
        std::filesystem::path record;
    };

    // A peer window in another process, not registered.
    Peer startPeer(const std::string &className)
    {
        Peer peer;
        peer.record = file(className + ".record");
        auto process = qktest::startChild("peer", {className, "Peer", peer.record.string()});
        EXPECT_TRUE(process);
        if (!process)
            return peer;
        peer.process = std::move(*process);
        EXPECT_TRUE(qktest::waitFor([&] {
            peer.window = platform::findWindow(className);
            return peer.window != 0;
        }));
        return peer;
    }

    static void end(Peer &peer)
    {
        if (peer.process.valid() && peer.process.running()) {
            peer.process.kill();
            peer.process.wait(30000);
        }
    }

    static void waitUntilGone(Peer &peer)
    {
        peer.process.kill();
        peer.process.wait(30000);
        EXPECT_TRUE(qktest::waitFor([&] { return !platform::isWindow(peer.window); }));
    }

    // The control block as the library keeps it, mapped by the test itself.
    std::vector<std::uint8_t> controlBytes()
    {
        auto segment = platform::SharedMemory::openExisting("QKGlobalDllData");
        EXPECT_TRUE(segment);
        if (!segment)
            return {};
        return {segment->data(), segment->data() + ControlBlock::Size};
    }
    ControlBlock control()
    {
        if (!segment_)
            segment_ = platform::SharedMemory::openExisting("QKGlobalDllData");
        EXPECT_TRUE(segment_) << "the library has not made the control block";
        // Without it the checks fail on a block of zeros rather than crash the run.
        return ControlBlock(segment_ ? segment_->bytes() : std::span<std::uint8_t>(missing_));
    }

    void TearDown() override
    {
        segment_.reset();
        LibraryTest::TearDown();
    }

    using InitFn = std::int32_t(std::uint32_t, std::int32_t, std::int32_t);
    using UnInitFn = std::int32_t(std::uint32_t);
    using GetWinFn = std::uint32_t(std::int32_t);
    using SetWinFn = void(std::uint32_t, std::int32_t);

private:
    std::optional<platform::SharedMemory> segment_;
    std::array<std::uint8_t, ControlBlock::Size> missing_ {};
};

TEST_F(ProcessRegistryTest, ProgramsRegisterAndLeaveByNumber)
{
    auto init = fn<InitFn>("QKInitMx610");
    auto uninit = fn<UnInitFn>("QKUnInitMx610");
    auto getWin = fn<GetWinFn>("QKGetWinHandle");
    auto getPid = fn<std::int32_t(std::int32_t)>("QKGetProcessID");
    auto status = fn<std::int32_t()>("QKGetCommStatus");
    Peer peer = startPeer("RegistryPeer");
    ASSERT_NE(peer.window, 0u);

    for (std::int32_t program = 1; program <= 4; ++program) {
        SCOPED_TRACE(program);
        EXPECT_EQ(init(peer.window, program, 4321), 1);
        EXPECT_EQ(getWin(program), peer.window);
        EXPECT_EQ(control().window(program), peer.window);
        if (program == 1) {
            EXPECT_EQ(status(), 1);
            EXPECT_EQ(getPid(1), 4321);
        }
        EXPECT_EQ(uninit(peer.window), 0);
        if (program == 1) {
            // The communications program's window field keeps its value.
            EXPECT_EQ(status(), -1);
            EXPECT_EQ(getPid(1), 0);
            EXPECT_EQ(control().window(1), peer.window);
            fn<SetWinFn>("QKSetWinHandle")(0, 1);
        } else {
            EXPECT_EQ(control().window(program), 0u);
            EXPECT_EQ(getWin(program), 0u);
        }
    }
    // Only program 1 has a process id.
    EXPECT_EQ(init(peer.window, 2, 99), 1);
    EXPECT_EQ(getPid(2), 0);
    end(peer);
}

TEST_F(ProcessRegistryTest, NumbersOutsideTheRegistryAndNullWindowsChangeNothing)
{
    auto init = fn<InitFn>("QKInitMx610");
    auto setWin = fn<SetWinFn>("QKSetWinHandle");
    auto getWin = fn<GetWinFn>("QKGetWinHandle");
    Peer peer = startPeer("OutsidePeer");
    ASSERT_NE(peer.window, 0u);
    const std::vector<std::uint8_t> before = controlBytes();

    for (std::int32_t program : {0, 5, -1, -4, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(init(peer.window, program, 1), 1);
        setWin(peer.window, program);
        EXPECT_EQ(getWin(program), 0u);
        EXPECT_EQ(fn<std::int32_t(std::int32_t)>("QKGetProcessID")(program), 0);
    }
    EXPECT_EQ(init(0, 1, 1234), 1);
    EXPECT_EQ(controlBytes(), before);
    end(peer);
}

TEST_F(ProcessRegistryTest, AWindowThatDiedReadsAsNoneThoughItsSlotStillHoldsIt)
{
    auto getWin = fn<GetWinFn>("QKGetWinHandle");
    Peer peer = startPeer("DyingPeer");
    ASSERT_NE(peer.window, 0u);
    fn<InitFn>("QKInitMx610")(peer.window, 1, peer.process.id());
    fn<SetWinFn>("QKSetWinHandle")(peer.window, 3);
    EXPECT_EQ(getWin(1), peer.window);

    waitUntilGone(peer);
    EXPECT_EQ(getWin(1), 0u);
    EXPECT_EQ(getWin(3), 0u);
    EXPECT_EQ(control().window(1), peer.window);
    EXPECT_EQ(control().window(3), peer.window);
    // The link status is the communications program's to change; a crash leaves it.
    EXPECT_EQ(fn<std::int32_t()>("QKGetCommStatus")(), 1);
}

TEST_F(ProcessRegistryTest, RecordedDataReadyIsPostedOnceOnTheChangeAndOnlyToALiveWindow)
{
    auto setStatus = fn<void(std::int32_t)>("QKSetCommStatus");
    auto status = fn<std::int32_t()>("QKGetCommStatus");
    Peer peer = startPeer("CommPeer");
    ASSERT_NE(peer.window, 0u);
    fn<InitFn>("QKInitMx610")(peer.window, 1, peer.process.id());

    setStatus(100);
    setStatus(101);
    setStatus(101);
    EXPECT_EQ(status(), 101);
    // Posted after the library's posts, so once it is there everything before it is too.
    constexpr std::uint32_t Marker = platform::WM_USER + 1;
    ASSERT_TRUE(platform::postMessage(peer.window, Marker, 7, 7));
    const std::string markerLine = std::to_string(Marker) + " 7 7";
    ASSERT_TRUE(qktest::waitFor([&] {
        const auto lines = recordLines(peer.record);
        return std::find(lines.begin(), lines.end(), markerLine) != lines.end();
    }));
    const std::string ready = std::to_string(qklib::RecordedDataReadyMessage) + " 0 0";
    std::vector<std::string> lines = recordLines(peer.record);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ready), 1);

    // With the communications program gone the status still changes; nothing is posted.
    waitUntilGone(peer);
    setStatus(100);
    setStatus(101);
    EXPECT_EQ(status(), 101);
}

TEST_F(ProcessRegistryTest, SystemTypeIsTheCommunicationsProgramsToSet)
{
    auto setType = fn<void(std::uint32_t, std::int32_t)>("QKSetSystemType");
    auto getType = fn<std::int32_t()>("QKGetSystemType");
    Peer comm = startPeer("TypeCommPeer");
    Peer other = startPeer("TypeOtherPeer");
    ASSERT_TRUE(comm.window && other.window);
    auto frame = platform::SharedMemory::openExisting("QKCurrentDataBuff");
    ASSERT_TRUE(frame);
    std::memset(frame->data(), 0x77, 678);

    EXPECT_EQ(getType(), -1);
    setType(0, 99); // no window is program 1's while none is registered
    setType(comm.window, 99);
    EXPECT_EQ(getType(), -1);
    fn<InitFn>("QKInitMx610")(comm.window, 1, comm.process.id());
    setType(other.window, 99);
    EXPECT_EQ(getType(), -1);
    EXPECT_EQ(frame->data()[677], 0x77);

    setType(comm.window, 99);
    EXPECT_EQ(getType(), 99);
    // The I/O area (the last 284 bytes) is cleared, the rest of the frame stays.
    EXPECT_EQ(frame->data()[393], 0x77);
    for (std::size_t i = 394; i < 678; ++i)
        ASSERT_EQ(frame->data()[i], 0) << i;

    // Only a change to 99 clears it.
    std::memset(frame->data() + 394, 0x77, 284);
    setType(comm.window, 99);
    EXPECT_EQ(frame->data()[500], 0x77);
    setType(comm.window, 3);
    EXPECT_EQ(getType(), 3);
    EXPECT_EQ(frame->data()[500], 0x77);
    end(comm);
    end(other);
}

TEST_F(ProcessRegistryTest, StatusFlagsTakeOnlyTheirOwnNumbers)
{
    auto get = fn<std::uint8_t(std::int32_t)>("QKGetStatusFlag");
    auto set = fn<std::uint8_t(std::int32_t)>("QKSetStatusFlag");
    auto clear = fn<std::uint8_t(std::int32_t)>("QKClearStatusFlag");

    EXPECT_EQ(set(20), 0);
    EXPECT_EQ(get(20), 1);
    EXPECT_EQ(set(20), 1);
    EXPECT_EQ(clear(20), 1);
    EXPECT_EQ(get(20), 0);
    EXPECT_EQ(set(0), 0);
    EXPECT_EQ(control().statusFlag(0), 1);

    // Negative numbers would reach the fields before the flags, large ones those after.
    const std::vector<std::uint8_t> before = controlBytes();
    for (std::int32_t flag : {21, 22, 255, -1, -2, -144, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(flag);
        EXPECT_EQ(get(flag), 255);
        EXPECT_EQ(set(flag), 255);
        EXPECT_EQ(clear(flag), 255);
    }
    EXPECT_EQ(controlBytes(), before);
}

TEST_F(ProcessRegistryTest, UserAccessCommandMasterNodeNameAndVersion)
{
    auto has = fn<std::int32_t(std::uint32_t)>("QKHasUserAccess");
    // The first value, 0x143A0, has 0x20 set and 0x1 clear.
    EXPECT_EQ(has(0x20), 1);
    EXPECT_EQ(has(0x1), 0);
    fn<void(std::uint32_t)>("QKSetUserAccess")(0x2);
    EXPECT_EQ(has(0x2), 1);
    EXPECT_EQ(has(0x3), 1);
    EXPECT_EQ(has(0x20), 0);
    EXPECT_EQ(has(0), 0);
    EXPECT_EQ(control().userAccess(), 0x2u);

    fn<void(std::uint8_t)>("QKSetCommandMaster")(0xAB);
    EXPECT_EQ(fn<std::uint8_t()>("QKGetCommandMaster")(), 0xAB);

    auto setNode = fn<void(const char *)>("QKSetCommNodeName");
    setNode("NODE-15-CHARS-X");
    EXPECT_EQ(control().nodeName(), "NODE-15-CHARS-X");
    setNode("SIXTEEN-CHARS-XY");
    setNode(nullptr);
    EXPECT_EQ(control().nodeName(), "NODE-15-CHARS-X");
    setNode("N2");
    EXPECT_EQ(control().nodeName(), "N2");
    // The rest of the field is cleared, so the old name leaves nothing behind.
    EXPECT_EQ(control().bytes()[ControlBlock::NodeNameOffset + 3], 0);

    auto version = fn<char *()>("QKGetMx610Version");
    EXPECT_STREQ(version(), "6.7.0");
    EXPECT_EQ(version(), version());
}

TEST_F(ProcessRegistryTest, LoadedFileNameStaysInsideItsFieldAndTheBuffer)
{
    auto name = fn<std::int32_t(std::int32_t, char *, std::int32_t *)>("QKGetLoadedFileName");
    auto frame = platform::SharedMemory::openExisting("QKCurrentDataBuff");
    ASSERT_TRUE(frame);
    // The field is written by the communications program, here without a terminator.
    std::memcpy(frame->data() + 434, "ABCDEFGHIJKLMNOP", 16);

    struct Case
    {
        std::int32_t type;
        std::int32_t length;
        const char *text;
    };
    for (const Case &c :
         {Case {9, 64, "ABCDEFGHIJ"}, Case {9, 11, "ABCDEFGHIJ"}, Case {9, 5, "ABCD"},
          Case {9, 1, ""}, Case {0, 64, ""}, Case {-9, 64, ""}}) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.length));
        char buffer[80];
        std::memset(buffer, '#', sizeof buffer);
        std::int32_t length = c.length;
        EXPECT_EQ(name(c.type, buffer, &length), 0);
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(length, std::int32_t(std::strlen(c.text)));
        EXPECT_EQ(buffer[c.length], '#') << "written past the given length";
    }

    frame->data()[434 + 3] = 0;
    char buffer[16];
    std::int32_t length = sizeof buffer;
    name(9, buffer, &length);
    EXPECT_STREQ(buffer, "ABC");
    EXPECT_EQ(length, 3);

    length = 0;
    buffer[0] = '#';
    EXPECT_EQ(name(9, buffer, &length), 0);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(length, 0);
    EXPECT_EQ(name(9, nullptr, &length), 0);
    EXPECT_EQ(name(9, buffer, nullptr), 0);
}

class LaunchTest : public ProcessRegistryTest
{
protected:
    // A program file "Archeon" in the programs folder that runs the registering peer as the
    // test database manager (program 4), recording into peerRecord().
    void installDatabaseManager()
    {
        const std::filesystem::path folder = workDir() / "Program Files";
        std::filesystem::create_directories(folder);
        const std::filesystem::path program = folder / "Archeon";
        std::ofstream(program) << "#!/bin/sh\nexec '" << platform::programFile().string()
                               << "' --qk-child peer ArcheonStandIn"
                               << " 'Korvath Test Database Manager' '" << peerRecord().string()
                               << "' 4\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Programs", folder.string()));
    }

    std::filesystem::path peerRecord() const { return file("archeon.record"); }

    void endStarted(platform::WindowHandle window)
    {
        if (window != 0)
            platform::postMessage(window, platform::WM_CLOSE, 0, 0);
        EXPECT_TRUE(qktest::waitFor([&] { return !platform::isWindow(window); }, 20000));
    }

    using LaunchFn = std::uint32_t(std::int32_t, std::int32_t);
};

TEST_F(LaunchTest, StartsAProgramFromTheProgramsFolderAndWaitsForItsRegistration)
{
    installDatabaseManager();
    auto launch = fn<LaunchFn>("QKLaunchRegisteredApplication");

    const platform::WindowHandle window = launch(4, 1);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(platform::windowText(window), "Korvath Test Database Manager");
    EXPECT_NE(platform::windowProcess(window), platform::currentProcessId());
    EXPECT_EQ(fn<GetWinFn>("QKGetWinHandle")(4), window);
    std::vector<std::string> lines = recordLines(peerRecord());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "started show=" + std::to_string(platform::SW_SHOWNORMAL));

    // Running and registered: it is brought to the front, not started again.
    EXPECT_EQ(launch(4, 1), window);
    const std::string raise = std::to_string(platform::WM_PLATFORM_RAISE) + " 0 0";
    EXPECT_TRUE(qktest::waitFor([&] {
        const auto now = recordLines(peerRecord());
        return std::find(now.begin(), now.end(), raise) != now.end();
    }));
    lines = recordLines(peerRecord());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.rfind("started", 0) == 0; }),
              1);
    endStarted(window);
}

TEST_F(LaunchTest, NothingIsStartedWithoutAProgramToStart)
{
    auto launch = fn<LaunchFn>("QKLaunchRegisteredApplication");
    for (std::int32_t program : {0, 5, -1, INT_MIN})
        EXPECT_EQ(launch(program, 1), 0u) << program;

    // No "Programs" parameter at all, then a folder without the program.
    EXPECT_EQ(launch(4, 0), 0u);
    ASSERT_TRUE(SetSuiteRegString("Paths\\Active", "Programs", (workDir() / "empty").string()));
    EXPECT_EQ(launch(4, 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(peerRecord()));
}

} // namespace
