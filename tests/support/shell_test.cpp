/*
 * Starts documents, folders and mail addresses through the shell functions and compares what the
 * started program received with what was expected. The opener and the registered verbs both lead
 * to one small script, which leaves its arguments and show value in a record file that the test
 * waits for. The window tests take a second path: a handler notes the messages that were run,
 * while a look into the queue shows the ones that were left. Between them, a short test swaps the
 * process's source of key states and puts the old one back.
 */
#include "platform/files.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "platform/shell_execute.h"
#include "platform/window.h"
#include "support/message_pump.h"
#include "support/shell.h"
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes its arguments (one per line in brackets) and its show value to $QK_RECORD, through a
// temporary file so that a reader never sees half.
constexpr const char *RecorderScript = R"sh(#!/bin/sh
{
  for a in "$@"; do printf '[%s]\n' "$a"; done
  printf 'show=%s\n' "$QK_SHOW_COMMAND"
} > "$QK_RECORD.tmp" && mv "$QK_RECORD.tmp" "$QK_RECORD"
)sh";

class ShellTest : public qktest::SessionTest
{
protected:
    // The two variables are set after the base fixture is up and cleared before it goes down. The
    // script needs its execute bit, which a newly written file does not have, because it is
    // started as a program.
    void SetUp() override
    {
        SessionTest::SetUp();
        ::setenv("QK_RECORD", record().c_str(), 1);
        recorder_ = writeFile("bin/recorder", RecorderScript);
        fs::permissions(recorder_, fs::perms::owner_all);
        ::setenv("QK_XDG_OPEN", recorder_.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("QK_XDG_OPEN");
        ::unsetenv("QK_RECORD");
        SessionTest::TearDown();
    }

    fs::path record() const { return file("record.txt"); }
    const fs::path &recorder() const { return recorder_; }

    // The started program runs on its own, so this waits for the record to appear before reading
    // it. If it never comes, the wait fails the test without stopping it, and the placeholder text
    // makes the caller's comparison fail too.
    std::string recorded() const
    {
        EXPECT_TRUE(qktest::waitFor([&] { return platform::entryExists(record()); }));
        return platform::readWholeFile(record()).value_or("<nothing recorded>");
    }

    // A verb of the ".qks" documents that starts the recorder with the document.
    void registerVerb(const std::string &verb) const
    {
        // Two keys are needed: the extension's default value names a class, and the class holds
        // the command of the verb. For "print" the command is the recorder's path followed by
        // --print "%1". The first argument shows which verb ran, and the quotes keep a document
        // name with spaces in one piece.
        const std::vector<std::pair<std::string, std::string>> keys {
                {".qks", "QKS_auto_file"},
                {"QKS_auto_file\\shell\\" + verb + "\\command",
                 recorder_.string() + " --" + verb + " \"%1\""},
        };
        for (const auto &[path, text] : keys) {
            platform::RegistryKey key;
            ASSERT_EQ(platform::RegistryKey::classesRoot().createKey(
                              path, platform::RegAccess::ReadWrite, &key),
                      platform::RegStatus::Ok);
            // The terminator is stored as part of the value, so it is added to the string and
            // counted in its length.
            ASSERT_EQ(key.setValue("", platform::RegString, text + '\0'), platform::RegStatus::Ok);
        }
    }

private:
    fs::path recorder_;
};

TEST_F(ShellTest, EachVerbReachesTheShellWithItsFileParametersAndShowCommand)
{
    registerVerb("print");
    // Registered as "Overlay" but called below as "overlay": the verb is found whatever its case,
    // and the record shows the spelling of the registered command.
    registerVerb("Overlay");
    const std::string doc = writeFile("run (1).qks", "x").string();
    const std::string folder = (workDir() / "Some Folder").string();
    fs::create_directories(folder);
    // The outer spaces and inner quotes must arrive untouched, as one argument. Splitting or
    // trimming on the way would change the single bracketed line that is expected.
    const std::string parameters = " -a \"b c\" ";
    // The calls are kept as functions so that nothing starts while the table is built; each one
    // runs only after the previous record has been removed.
    struct Case
    {
        std::string name;
        std::function<std::int32_t()> call;
        std::string expected;
    };
    const std::vector<Case> cases {
            {"print", [&] { return ShellPrint(doc); }, "[--print]\n[" + doc + "]\nshow=1\n"},
            {"verb", [&] { return ShellVerb("overlay", doc); },
             "[--Overlay]\n[" + doc + "]\nshow=1\n"},
            {"explore", [&] { return ShellExplore(folder); }, "[" + folder + "]\nshow=1\n"},
            {"open", [&] { return ShellOpen(folder); }, "[" + folder + "]\nshow=1\n"},
            {"open with parameters",
             [&] { return ShellOpenWithParams(recorder().string(), parameters, 7); },
             "[" + parameters + "]\nshow=7\n"},
            {"mail", [&] { return ShellMailTo("service@example.com"); },
             "[mailto:service@example.com]\nshow=1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, recorded() would find the file of the previous case at once and compare
        // the wrong call.
        fs::remove(record());
        // As with ShellExecute, a result above 32 means the start succeeded; errors are 32 or
        // less.
        EXPECT_GT(c.call(), 32);
        EXPECT_EQ(recorded(), c.expected);
    }
    // The shell's own errors come back unchanged.
    EXPECT_EQ(ShellPrint(file("missing.qks").string()), platform::ShellFileNotFound);
}

TEST_F(ShellTest, AMailAddressLongerThanThePathBufferIsRefusedWhole)
{
    // "@example.com" has 12 characters, so this address is exactly MaxMailToAddressLength long.
    // The "b" put in front below makes it one too long, which must start nothing rather than send
    // a shortened address.
    const std::string longest = std::string(MaxMailToAddressLength - 12, 'a') + "@example.com";
    EXPECT_GT(ShellMailTo(longest), 32);
    EXPECT_EQ(recorded(), "[mailto:" + longest + "]\nshow=1\n");

    fs::remove(record());
    EXPECT_EQ(ShellMailTo("b" + longest), platform::ShellStartFailed);
    EXPECT_FALSE(platform::entryExists(record()));
}

TEST(KeyState, KeysAreUpUntilAGuiGivesTheirState)
{
    EXPECT_FALSE(IsKeyDown(0x10));
    // The source is shared by the whole process, so the previous one is kept and put back;
    // otherwise later tests would see key 0x10 held down.
    const KeyStateSource previous = setKeyStateSource([](int key) { return key == 0x10; });
    EXPECT_TRUE(IsKeyDown(0x10));
    EXPECT_FALSE(IsKeyDown(0x11));
    setKeyStateSource(previous);
    EXPECT_FALSE(IsKeyDown(0x10));
}

// Messages of a window of the test thread, taken off the queue without running them.
std::vector<platform::Message> takeAll()
{
    std::vector<platform::Message> messages;
    platform::Message message;
    while (platform::peekMessage(message, platform::PeekMode::Remove))
        messages.push_back(message);
    return messages;
}

// Tells messages that were run from messages that only wait: the handler puts the number of each
// one it is given into dispatched_, in order, and takeAll() empties the queue without calling it.
class WindowTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        window_ = platform::createWindow("QkShellTest", "Shell Test",
                                         [this](const platform::Message &message) {
                                             dispatched_.push_back(message.message);
                                             return 0;
                                         });
        ASSERT_NE(window_, 0u);
    }
    void TearDown() override
    {
        // The handler holds a pointer to this fixture, so the window goes first. Emptying the
        // queue afterwards keeps leftover messages from reaching the next test on the same thread.
        platform::destroyWindow(window_);
        takeAll();
        SessionTest::TearDown();
    }

    platform::WindowHandle window_ = 0;
    std::vector<std::uint32_t> dispatched_;
};

TEST_F(WindowTest, RestoreAndActivateRestoresOnlyAMinimisedWindowAndAlwaysRaisesIt)
{
    for (bool iconic : {true, false}) {
        SCOPED_TRACE(iconic);
        ASSERT_TRUE(platform::setIconic(window_, iconic));
        ASSERT_TRUE(RestoreAndActivate(window_));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> requests;
        for (const platform::Message &message : takeAll())
            requests.emplace_back(message.message, message.wParam);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
        // A minimised window gets two requests, restore and then raise; otherwise the raise stands
        // alone. The whole list is compared, so an extra request or a changed order fails.
        if (iconic)
            expected.emplace_back(platform::WM_PLATFORM_SHOW, platform::SW_RESTORE);
        expected.emplace_back(platform::WM_PLATFORM_RAISE, 0);
        EXPECT_EQ(requests, expected);
    }
    EXPECT_FALSE(RestoreAndActivate(0));
}

TEST_F(WindowTest, PumpOneMessageRunsAWaitingMessageAndLeavesTheRest)
{
    ASSERT_TRUE(platform::postMessage(window_, platform::WM_USER + 1, 0, 0));
    ASSERT_TRUE(platform::postMessage(window_, platform::WM_USER + 2, 0, 0));
    EXPECT_TRUE(PumpOneMessage());
    EXPECT_EQ(dispatched_, std::vector<std::uint32_t> {platform::WM_USER + 1});
    platform::Message next;
    // Looks without removing: the second message must still be queued, and dispatched_ above shows
    // that only the first was run.
    ASSERT_TRUE(platform::peekMessage(next, platform::PeekMode::Keep));
    EXPECT_EQ(next.message, platform::WM_USER + 2);
}

TEST_F(WindowTest, PumpOneMessageWaitsForAMessageAndDoesNotRunIt)
{
    std::atomic<bool> posted = false;
    std::thread poster([&] {
        // Long enough for the pump to be waiting when the message comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        posted = true;
        platform::postMessage(window_, platform::WM_USER + 3, 4, 5);
    });
    // The queue is empty here, so the call has to wait. False means that it ran nothing, even
    // though a message has arrived by then.
    EXPECT_FALSE(PumpOneMessage());
    // Joined before the queue is examined, so the post has finished and the thread no longer uses
    // the locals it captured by reference.
    poster.join();
    EXPECT_TRUE(posted);
    EXPECT_TRUE(dispatched_.empty());
    platform::Message waiting;
    ASSERT_TRUE(platform::peekMessage(waiting, platform::PeekMode::Keep));
    EXPECT_EQ(waiting.message, platform::WM_USER + 3);
    EXPECT_EQ(waiting.wParam, 4u);
}

TEST_F(WindowTest, PumpOneMessageLeavesAQuitRequestForTheLoopAroundIt)
{
    platform::postQuitMessage(3);
    // If the pump removed the quit message, the outer loop would never end; it must stay queued
    // with its exit code, 3, in wParam.
    EXPECT_FALSE(PumpOneMessage());
    platform::Message message;
    ASSERT_TRUE(platform::peekMessage(message, platform::PeekMode::Remove));
    EXPECT_EQ(message.message, platform::WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
}

} // namespace
