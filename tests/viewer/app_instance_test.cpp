// The program's entry: one viewer per session, and a library that is missing or too old ends
// the program before it has a window.

#include "tests/viewer/viewer_fixture.h"

#include "viewer/app/ostrel_app.h"
#include "viewer/core/viewer_globals.h"

#include "platform/message.h"
#include "platform/message_queue.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/window.h"
#include "support/registry_values.h"
#include "tests/common/message_box_recorder.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A ceiling in milliseconds for a viewer to start, show its frame or end. The waits return as soon
// as their condition holds, so a large value costs time only when something fails.
constexpr int StartTimeoutMs = 30000;

// The program itself, started twice in the test's session.
class AppInstanceTest : public viewertest::ViewerTest
{
protected:
    // The offscreen platform lets the program run without a display. An empty result means that
    // the start failed, so callers check it before using the process.
    static std::optional<platform::Process> startOstrel()
    {
        platform::StartOptions options;
        options.environment = {{"QT_QPA_PLATFORM", "offscreen"}};
        return platform::startProcess(QK_OSTREL, {}, options);
    }
    // Returns 0 if no frame appears in time, which is why the result of waitFor() itself is not
    // used. The search goes by window class alone, so callers compare windowProcess() to learn
    // whose frame it is.
    static platform::WindowHandle waitForFrame()
    {
        platform::WindowHandle window = 0;
        qktest::waitFor(
                [&] {
                    window = platform::findWindow("OstrelWindow");
                    return window != 0;
                },
                StartTimeoutMs);
        return window;
    }
};

TEST_F(AppInstanceTest, ASecondStartRestoresTheFirstAndEnds)
{
    std::optional<platform::Process> first = startOstrel();
    ASSERT_TRUE(first);
    const platform::WindowHandle window = waitForFrame();
    ASSERT_NE(window, 0u) << "the viewer did not show its frame";
    EXPECT_EQ(platform::windowProcess(window), first->id());

    // The frame is minimised first, because only then can the restoring by the second start be
    // seen.
    ASSERT_TRUE(platform::showWindow(window, platform::SW_MINIMIZE));
    ASSERT_TRUE(qktest::waitFor([&] { return platform::isIconic(window); }));

    std::optional<platform::Process> second = startOstrel();
    ASSERT_TRUE(second);
    int exitCode = -1;
    // The second process has to end by itself, and with 0: finding a viewer already running is not
    // treated as an error.
    ASSERT_EQ(second->wait(StartTimeoutMs, &exitCode), platform::Process::Wait::Exited);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(qktest::waitFor([&] { return !platform::isIconic(window); }))
            << "the first viewer was not restored";
    EXPECT_EQ(platform::findWindow("OstrelWindow"), window);
    EXPECT_TRUE(first->running());

    // Asks the viewer to close instead of killing it, so that it goes through its normal end,
    // where it writes its placement. The registry is read only after the process has exited.
    ASSERT_TRUE(platform::postMessage(window, platform::WM_CLOSE, 0, 0));
    ASSERT_EQ(first->wait(StartTimeoutMs, &exitCode), platform::Process::Wait::Exited);
    EXPECT_EQ(exitCode, 0);
    std::string record;
    EXPECT_TRUE(GetSuiteRegBinary("Applications\\Ostrel", "TabWinSizePos", record, 20, false));
    EXPECT_EQ(record.size(), 20u) << "the placement is written at the end";
}

TEST_F(AppInstanceTest, OfTwoViewersStartedTogetherExactlyOneRuns)
{
    // Nothing waits between the two starts, so either process may win. The test therefore sorts
    // them into the ended one and the running one.
    std::optional<platform::Process> a = startOstrel();
    std::optional<platform::Process> b = startOstrel();
    ASSERT_TRUE(a && b);
    // One of them ends by itself, with 0.
    platform::Process *ended = nullptr;
    platform::Process *running = nullptr;
    ASSERT_TRUE(qktest::waitFor(
            [&] {
                // If both had ended, a would be taken as the ended one and the checks on the other
                // would then fail.
                if (!a->running()) {
                    ended = &*a;
                    running = &*b;
                } else if (!b->running()) {
                    ended = &*b;
                    running = &*a;
                }
                return ended != nullptr;
            },
            StartTimeoutMs));
    int exitCode = -1;
    // The process is already known to have stopped, so a short wait is enough to fetch its exit
    // code.
    ASSERT_EQ(ended->wait(1000, &exitCode), platform::Process::Wait::Exited);
    EXPECT_EQ(exitCode, 0);

    // The loser can end before the winner has shown its frame, so the frame is still waited for.
    const platform::WindowHandle window = waitForFrame();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(platform::windowProcess(window), running->id());
    // This wait is meant to time out: it gives the remaining viewer half a second in which it
    // could wrongly end.
    EXPECT_FALSE(running->wait(500) == platform::Process::Wait::Exited) << "the other runs on";

    ASSERT_TRUE(platform::postMessage(window, platform::WM_CLOSE, 0, 0));
    ASSERT_EQ(running->wait(StartTimeoutMs, &exitCode), platform::Process::Wait::Exited);
    EXPECT_EQ(exitCode, 0);
}

// The entry run in this process, with a library that cannot serve.
class ProgramEntryTest : public qktest::SessionTest
{
protected:
    // Remembers the variable that runEntry() overwrites. The optional tells an unset variable from
    // an empty one, so TearDown() can remove it again. Mx610 starts as null, so a value found
    // after the entry was put there by it.
    void SetUp() override
    {
        SessionTest::SetUp();
        if (const char *dir = std::getenv("QK_LIBRARY_DIR"))
            previousLibraryDir_ = dir;
        Mx610 = nullptr;
    }
    void TearDown() override
    {
        if (previousLibraryDir_)
            ::setenv("QK_LIBRARY_DIR", previousLibraryDir_->c_str(), 1);
        else
            ::unsetenv("QK_LIBRARY_DIR");
        SessionTest::TearDown();
    }
    // Runs the entry in the test's own process, so its globals can be checked afterwards. The
    // environment change outlasts the call, and TearDown() undoes it. The name is an array because
    // argv needs writable characters, and the list ends with a null pointer.
    int runEntry(const fs::path &libraryDir)
    {
        ::setenv("QK_LIBRARY_DIR", libraryDir.c_str(), 1);
        char name[] = "Ostrel";
        char *argv[] = {name, nullptr};
        return OwlMain(1, argv);
    }
    static void expectNoViewerLeft()
    {
        EXPECT_EQ(platform::findWindow("OstrelWindow"), 0u);
        EXPECT_EQ(Mx610, nullptr);
        EXPECT_EQ(TheApplication, nullptr);
        // The single-instance mutex was let go.
        std::optional<platform::NamedMutex> mutex = platform::NamedMutex::create("AppMutexOstrel");
        ASSERT_TRUE(mutex);
        EXPECT_FALSE(mutex->alreadyExisted());
    }

    qktest::MessageBoxRecorder boxes;

private:
    std::optional<std::string> previousLibraryDir_;
};

TEST_F(ProgramEntryTest, WithoutTheLibraryTheViewerSaysSoAndEnds)
{
    // The folder exists but holds no library, so the loading itself fails. The entry still returns
    // 0, which leaves the box as the sign of the failure.
    fs::create_directories(workDir() / "empty");
    EXPECT_EQ(runEntry(workDir() / "empty"), 0);
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Error loading QKLIB32.DLL, program will terminate.");
    EXPECT_EQ(requests[0].caption, "Ostrel Error");
    expectNoViewerLeft();
}

TEST_F(ProgramEntryTest, AnOlderLibraryIsRefusedBeforeAnythingIsMade)
{
    // The versions differ only in their last number, 2 against 3, so a check of the first two
    // alone would let this library pass.
    EXPECT_EQ(runEntry(fs::path(QK_DATAMODEL_STUB_ROOT) / "version_4_4_2"), 0);
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "DLL is version 4.4.2, need version 4.4.3");
    EXPECT_EQ(requests[0].caption, "Wrong QKLib32.dll Version");
    // The icon is a code within a group of bits, so it is masked and compared as a whole. Task
    // modality is a single flag and is tested on its own.
    EXPECT_EQ(requests[0].style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
    EXPECT_NE(requests[0].style & platform::MB_TASKMODAL, 0u);
    expectNoViewerLeft();

    // Nothing was written, and no quit request is left for the thread.
    for (const char *name : {"TabWinSizePos", "Auto Data Refresh", "Print Header Pg"}) {
        std::string value;
        EXPECT_FALSE(GetSuiteRegString("Applications\\Ostrel", name, value, 512, false)) << name;
    }
    // A quit request left in the queue would make this return false and could end the message loop
    // of a later test.
    EXPECT_TRUE(platform::processPendingMessages());
}

TEST_F(ProgramEntryTest, AMutexThatCannotBeMadeEndsTheProgramWithItsBox)
{
    // A session folder that cannot exist: its parent is a file.
    const std::string session = std::getenv("QK_SESSION");
    // No folder can be created below a regular file, whatever rights the test runs with, so the
    // failure is certain.
    const fs::path blocked = writeFile("not-a-folder", "x") / "session";
    ::setenv("QK_SESSION", blocked.c_str(), 1);
    // The result is kept and the session restored before the first check, so a failing check
    // cannot leave the blocked path to the rest of the run.
    const int result = runEntry(workDir() / "nowhere");
    ::setenv("QK_SESSION", session.c_str(), 1);

    EXPECT_EQ(result, 0);
    const auto requests = boxes.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "Application mutex exception.\nProgram will terminate.");
    EXPECT_EQ(requests[0].caption, "Exception");
    EXPECT_EQ(requests[0].style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
    // The folder "nowhere" has no library either, yet the only box is the mutex's, so the mutex
    // comes before the library.
    EXPECT_EQ(Mx610, nullptr) << "the library is not bound";
}

TEST_F(ProgramEntryTest, ARunningViewerIsBroughtForwardAndTheSecondEndsAtOnce)
{
    // Another viewer holds the mutex and its frame exists (here: a stand-in window).
    std::optional<platform::NamedMutex> held = platform::NamedMutex::create("AppMutexOstrel");
    // The test keeps the mutex until its end. Otherwise the entry would get it and carry on as the
    // first viewer.
    ASSERT_TRUE(held && held->owned());
    std::vector<std::uint32_t> seen;
    const platform::WindowHandle frame = platform::createWindow(
            "OstrelWindow", "Halvex Data", [&](const platform::Message &message) {
                // Records each message number, and for a show request also its wParam, so the two
                // expected messages give three entries.
                seen.push_back(message.message);
                if (message.message == platform::WM_PLATFORM_SHOW)
                    seen.push_back(message.wParam);
                return 0;
            });
    ASSERT_NE(frame, 0u);
    platform::setIconic(frame, true);

    EXPECT_EQ(runEntry(workDir() / "nowhere"), 0);
    EXPECT_TRUE(boxes.requests().empty()) << "not even the binding was tried";
    platform::processPendingMessages();
    EXPECT_EQ(seen,
              (std::vector<std::uint32_t> {platform::WM_PLATFORM_SHOW,
                                           std::uint32_t(platform::SW_RESTORE),
                                           platform::WM_PLATFORM_RAISE}));
    // The window's handler refers to the local vector, so the window has to go before the test
    // returns.
    platform::destroyWindow(frame);
}

} // namespace
