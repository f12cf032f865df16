/*
 * Checks windows that are created with a class and a title, found by either one, and reached from
 * other processes through messages, and also the byte form of the record that describes a window.
 * Children started from the QK_TEST_CHILD bodies report handles, own a window until they are
 * killed, or ask for a restore. Windows are visible throughout the session, but a message is
 * handled only when the owning thread runs its loop.
 */
#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/session.h"
#include "platform/window.h"
#include "platform/window_directory.h"
#include "tests/common/session_fixture.h"
#include "tests/common/message_test_support.h"

#include <gmock/gmock.h>

#include <fstream>
#include <set>
#include <thread>

namespace {

using platform::Message;
using platform::WindowHandle;
using qktest::Recorder;
using qktest::ScopedWindow;

class WindowTest : public qktest::SessionTest
{
protected:
    void TearDown() override
    {
        // Empties this thread's queue so that messages left by one test cannot reach the next one
        // in the same process.
        Message left;
        while (platform::peekMessage(left))
            ;
        qktest::SessionTest::TearDown();
    }
};

// For tests that need a window but do not care about its messages: each one is answered with 0.
platform::WindowProcedure silent()
{
    return [](const Message &) { return 0; };
}

TEST_F(WindowTest, WindowsAreFoundByClassOrTitleIgnoringCaseUntilDestroyed)
{
    ScopedWindow first("LinvarWindow", "Linvar", silent());
    ScopedWindow second("OtherClass", "Korvath Test Database Manager", silent());
    ASSERT_NE(first.handle(), 0u);
    ASSERT_NE(second.handle(), 0u);

    struct Case
    {
        // An absent value is not compared. When both are given, one window must match both, so the
        // first window's class with the second one's title finds nothing; with neither given the
        // result is 0 as well.
        std::optional<std::string_view> className;
        std::optional<std::string_view> title;
        WindowHandle expected;
    };
    const Case cases[] = {
            {"LinvarWindow", std::nullopt, first.handle()},
            {"linvarwindow", std::nullopt, first.handle()},
            {std::nullopt, "korvath test database manager", second.handle()},
            {"OtherClass", "Korvath Test Database Manager", second.handle()},
            {"LinvarWindow", "Korvath Test Database Manager", 0},
            {"Linvar", std::nullopt, 0},
            {std::nullopt, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform::findWindow(c.className, c.title), c.expected)
                << c.className.value_or("-") << " / " << c.title.value_or("-");
    }

    EXPECT_TRUE(platform::isWindow(first.handle()));
    EXPECT_EQ(platform::windowClassName(first.handle()), "LinvarWindow");
    EXPECT_EQ(platform::windowText(first.handle()), "Linvar");
    EXPECT_EQ(platform::windowProcess(first.handle()), platform::currentProcessId());
    EXPECT_TRUE(platform::isWindowOfCurrentThread(first.handle()));

    // The byte \xE9 is the same in both spellings, so only the plain letters are put to the test
    // for case.
    ASSERT_TRUE(platform::setWindowText(first.handle(), "Renamed \xE9"));
    EXPECT_EQ(platform::findWindow(std::nullopt, "RENAMED \xE9"), first.handle());
    EXPECT_EQ(platform::findWindow(std::nullopt, "Linvar"), 0u);

    // A bare handle instead of a ScopedWindow, because the test destroys the window itself and
    // goes on using the dead handle.
    WindowHandle gone = platform::createWindow("Gone", "gone", silent());
    ASSERT_TRUE(platform::destroyWindow(gone));
    EXPECT_FALSE(platform::destroyWindow(gone));
    EXPECT_FALSE(platform::isWindow(gone));
    EXPECT_EQ(platform::findWindow("Gone"), 0u);
    EXPECT_EQ(platform::windowText(gone), std::nullopt);
    EXPECT_FALSE(platform::setWindowText(gone, "x"));
}

QK_TEST_CHILD(make_windows)
{
    // Makes windows, destroys them, and writes their handles to the file given.
    std::ofstream out(args.at(0));
    for (int i = 0; i < 3; ++i) {
        WindowHandle w = platform::createWindow("Child", "child", silent());
        if (!w)
            return 1;
        out << w << '\n';
        // Destroyed before the next one is made, which would bring out any reuse of a freed
        // handle.
        platform::destroyWindow(w);
    }
    return 0;
}

TEST_F(WindowTest, HandlesAreNeverHandedOutTwiceInTheSessionAcrossProcesses)
{
    std::set<WindowHandle> seen;
    WindowHandle last = 0;
    // Must be called in the order of creation: the set catches a handle that comes twice, the
    // comparison with last catches one that falls back.
    auto take = [&](WindowHandle w) {
        EXPECT_NE(w, 0u);
        EXPECT_TRUE(seen.insert(w).second) << "handle " << w << " came twice";
        EXPECT_GT(w, last);
        last = w;
    };
    for (int i = 0; i < 3; ++i) {
        WindowHandle w = platform::createWindow("Mine", "mine", silent());
        take(w);
        platform::destroyWindow(w);
    }
    // The child runs between windows of this process, so its handles must lie above the first
    // three and below the one made afterwards.
    auto list = file("child-handles.txt");
    ASSERT_EQ(qktest::runChild("make_windows", {list.string()}), 0);
    std::ifstream in(list);
    WindowHandle w;
    int count = 0;
    while (in >> w) {
        take(w);
        ++count;
    }
    // Without this an empty list would pass unnoticed.
    EXPECT_EQ(count, 3);
    take(platform::createWindow("Mine", "mine", silent()));
    // take() has just stored the newest handle in last.
    platform::destroyWindow(last);
}

QK_TEST_CHILD(window_owner)
{
    // A window of the class given, a loop that never ends on its own.
    WindowHandle w = platform::createWindow(args.at(0), "owner", [](const Message &m) {
        // Ends the loop below by way of the quit message; other messages are ignored.
        if (m.message == platform::WM_CLOSE)
            platform::postQuitMessage(0);
        return 0;
    });
    if (!w)
        return 1;
    // Only the presence of a second argument counts, not its text.
    if (args.size() > 1)
        platform::setIconic(w, true);
    Message m;
    while (platform::getMessage(m))
        platform::dispatchMessage(m);
    return 0;
}

TEST_F(WindowTest, AWindowOfAProcessThatWasKilledIsNoWindow)
{
    auto child = qktest::startChild("window_owner", {"Doomed", "iconic"});
    ASSERT_TRUE(child);
    WindowHandle w = 0;
    // The assignment inside the condition keeps the handle for the checks that follow.
    ASSERT_TRUE(qktest::waitFor([&] { return (w = platform::findWindow("Doomed")) != 0; }));
    EXPECT_TRUE(platform::isWindow(w));
    EXPECT_EQ(platform::windowProcess(w), child->id());
    // The child sets the flag only after creating the window, so finding the window does not yet
    // mean that it is iconic.
    ASSERT_TRUE(qktest::waitFor([&] { return platform::isIconic(w); }));
    EXPECT_FALSE(platform::isWindowOfCurrentThread(w));
    EXPECT_FALSE(platform::destroyWindow(w)) << "another process's window";

    ASSERT_TRUE(child->kill());
    ASSERT_EQ(child->wait(5000), platform::Process::Wait::Exited);
    EXPECT_FALSE(platform::isWindow(w));
    EXPECT_FALSE(platform::isIconic(w));
    EXPECT_EQ(platform::findWindow("Doomed"), 0u);
    // Has to follow the lookups above, since they are what discovers the death and removes the
    // entry.
    EXPECT_TRUE(std::filesystem::is_empty(platform::sessionSubdir("windows")))
            << "the dead window's entry is cleared away once found dead";
}

QK_TEST_CHILD(ask_restore)
{
    auto w = static_cast<WindowHandle>(std::stoul(args.at(0)));
    // The restore is asked for first and the raise only if that worked, which fixes the order in
    // which the owner gets the two messages.
    return platform::showWindow(w, platform::SW_RESTORE) && platform::bringToFront(w) ? 0 : 1;
}

TEST_F(WindowTest, RestoreAndRaiseFromAnotherProcessReachTheOwnerAsMessages)
{
    // Declared before the window so that it is destroyed after it; the window's procedure writes
    // into it.
    Recorder recorder;
    ScopedWindow own("Viewer", "viewer", recorder.procedure());
    ASSERT_TRUE(platform::setIconic(own.handle(), true));
    EXPECT_TRUE(platform::isIconic(own.handle()));
    ASSERT_EQ(qktest::runChild("ask_restore", {std::to_string(own.handle())}), 0);
    // The child has already ended here, but its requests wait in this thread's queue until they
    // are pumped.
    ASSERT_TRUE(qktest::pumpUntil([&] { return recorder.messages.size() >= 2; }));
    EXPECT_EQ(recorder.messages[0].message, platform::WM_PLATFORM_SHOW);
    EXPECT_EQ(recorder.messages[0].wParam, std::uint32_t(platform::SW_RESTORE));
    EXPECT_EQ(recorder.messages[1].message, platform::WM_PLATFORM_RAISE);
    EXPECT_FALSE(platform::showWindow(own.handle() + 1000, platform::SW_RESTORE));
}

TEST(WindowRecordTest, EntriesReadBackAndDamagedOnesAreRefused)
{
    platform::WindowRecord record;
    record.handle = 0x10005;
    record.process = 4321;
    record.endpoint = 0x10004;
    record.flags = platform::WindowIconicFlag;
    record.className = "OstrelWindow";
    record.title = "Titel mit \xE4";
    const std::string bytes = platform::encodeWindowRecord(record);
    auto back = platform::parseWindowRecord(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->handle, record.handle);
    EXPECT_EQ(back->process, record.process);
    EXPECT_EQ(back->endpoint, record.endpoint);
    EXPECT_EQ(back->flags, record.flags);
    EXPECT_EQ(back->className, record.className);
    EXPECT_EQ(back->title, record.title);

    // Works on a copy and replaces four bytes, lowest first: 1000 is written as E8 03 00 00. The
    // rest of the entry stays intact, so the refusal can only come from that field.
    auto withLength = [&](std::size_t offset, std::uint32_t length) {
        std::string damaged = bytes;
        for (int i = 0; i < 4; ++i)
            damaged[offset + std::size_t(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
        return damaged;
    };
    // The class length stands at 20 and its text starts at 24. "OstrelWindow" has 12 characters,
    // so the title length follows at 36.
    const std::size_t titleLength = 24 + record.className.size();
    // The length near 2^32 is aimed at sums that wrap: 24 + 0xFFFFFFF0 is 8 in 32 bits, which
    // would slip through a plain comparison with the entry's size.
    const std::pair<const char *, std::string> damaged[] = {
            {"empty", ""},
            {"bad magic", "X" + bytes.substr(1)},
            {"cut in the head", bytes.substr(0, 10)},
            {"cut in the title", bytes.substr(0, bytes.size() - 1)},
            {"trailing bytes", bytes + "x"},
            {"handle 0", withLength(4, 0)},
            {"class longer than the entry", withLength(20, 1000)},
            {"class length near 2^32", withLength(20, 0xFFFFFFF0u)},
            {"title longer than allowed", withLength(titleLength, platform::MaxTitleLength + 1)},
    };
    for (const auto &[what, data] : damaged)
        EXPECT_FALSE(platform::parseWindowRecord(data)) << what;
}

} // namespace
