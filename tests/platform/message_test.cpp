/*
 * Drives the message layer within one thread, between threads and between processes: sends that
 * wait for an answer, posts that queue, timers and the quit request. Most tests give a window a
 * procedure that records or computes, send or post to it, read this thread's queue and compare.
 * For two processes, a child runs message_peer, whose window answers by message number until
 * WM_CLOSE. The tests share one thread and so one queue, which the fixture drains after each of
 * them. A thread waiting in a send must also serve sends made to it, or the nested cases would
 * lock up.
 */
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "platform/message_transport.h"
#include "platform/window.h"
#include "platform/window_directory.h"
#include "tests/common/session_fixture.h"
#include "tests/common/message_test_support.h"

#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

using platform::Message;
using platform::SendStatus;
using platform::WM_USER;
using qktest::Recorder;
using qktest::ScopedWindow;

constexpr std::uint32_t Double = WM_USER + 1; // answers 2 * wParam + lParam
constexpr std::uint32_t Nested = WM_USER + 2; // sends CallBack to window lParam, answers +1
constexpr std::uint32_t CallBack = WM_USER + 3;
constexpr std::uint32_t DieNow = WM_USER + 4; // the peer ends without answering
constexpr std::uint32_t Sequence = WM_USER + 10; // posts numbered 0..PostCount-1
constexpr std::uint32_t InOrder = WM_USER + 11; // answers how many arrived in order, -1 if not
constexpr std::uint32_t Echoed = WM_USER + 12; // the peer's posts back
constexpr std::uint32_t CountProbe = WM_USER + 13; // posted: peer posts back ProbeCount
constexpr std::uint32_t ProbeCount = WM_USER + 14;
constexpr std::uint32_t Probe = WM_USER + 30;
constexpr std::uint32_t Marker = WM_USER + 31;
// Both processes rely on this count: the peer takes number PostCount - 1 as the last of the
// sequence and then starts its echoes.
constexpr std::uint32_t PostCount = 200;

// The peer of the two-process tests: a window of the class given, answering by the table above,
// until WM_CLOSE.
QK_TEST_CHILD(message_peer)
{
    // Each failing step has its own exit code: 2 for a missing class name, 3 further down for a
    // window that could not be made.
    if (args.empty())
        return 2;
    // The next number awaited from the Sequence posts. It moves on only when the right number
    // comes, and one wrong number sets disorder for good, so InOrder can be answered from these
    // two alone.
    std::uint32_t expected = 0;
    bool disorder = false;
    std::int32_t probes = 0;
    platform::WindowHandle window = platform::createWindow(
            args[0], "peer", [&](const Message &m) -> std::int32_t {
                switch (m.message) {
                case Double:
                    return static_cast<std::int32_t>(m.wParam * 2) + m.lParam;
                case Nested: {
                    // The window that began this is still waiting for the answer to Nested, so its
                    // thread has to run CallBack during that wait. With wParam 5 the parent's
                    // procedure gives 105 and this returns 106.
                    auto back = platform::sendMessage(
                            static_cast<platform::WindowHandle>(m.lParam), CallBack, m.wParam, 0);
                    return back.answered() ? back.value + 1 : -1;
                }
                // _exit skips destructors and exit handlers, so the process vanishes in the middle
                // of the message without closing its window in an orderly way.
                case DieNow:
                    ::_exit(7);
                case Sequence:
                    if (m.wParam == expected)
                        ++expected;
                    else
                        disorder = true;
                    // The echoes start on the last number whatever came before it, so a wrong
                    // order does not leave the parent waiting; it shows in the answer to InOrder
                    // instead.
                    if (m.wParam == PostCount - 1) {
                        for (std::uint32_t i = 0; i < PostCount; ++i)
                            platform::postMessage(static_cast<platform::WindowHandle>(m.lParam),
                                                  Echoed, i, 0);
                    }
                    return 0;
                case InOrder:
                    return disorder ? -1 : static_cast<std::int32_t>(expected);
                case Probe:
                    ++probes;
                    return 0;
                case CountProbe:
                    // The count travels in wParam of a post to the window named in lParam. Handles
                    // are passed in the signed lParam and cast back to be used.
                    platform::postMessage(static_cast<platform::WindowHandle>(m.lParam),
                                          ProbeCount, static_cast<std::uint32_t>(probes), 0);
                    return 0;
                case platform::WM_CLOSE:
                    // This makes getMessage in the loop below return false, which lets the child
                    // return 0.
                    platform::postQuitMessage(0);
                    return 0;
                default:
                    return 0;
                }
            });
    if (!window)
        return 3;
    Message m;
    while (platform::getMessage(m))
        platform::dispatchMessage(m);
    return 0;
}

class MessageTest : public qktest::SessionTest
{
protected:
    void TearDown() override
    {
        // The test thread's queue outlives the test: what a test left there is not the next's.
        Message left;
        // The messages are taken out but not dispatched, so no procedure runs on behalf of a test
        // that is already over.
        while (platform::peekMessage(left))
            ;
        // The tick source of TimerTest reads a member of the fixture, so it must be taken out
        // before that object is destroyed.
        platform::setTickSourceForTest({});
        qktest::SessionTest::TearDown();
    }
};

// A started peer with its window found; closed and waited for at the end.
class Peer
{
public:
    explicit Peer(const std::string &className)
    {
        process_ = qktest::startChild("message_peer", {className});
        // The child needs time to start and create its window, so the class is looked up
        // repeatedly. If it never appears, window_ stays 0, which is why the tests check window()
        // before they go on.
        if (process_)
            qktest::waitFor([&] { return (window_ = platform::findWindow(className)) != 0; });
    }
    ~Peer()
    {
        if (!process_)
            return;
        // The peer is asked to leave its loop first. Only if it has not ended within the wait is
        // it killed, and then waited for again so that it does not outlive the test.
        if (window_)
            platform::postMessage(window_, platform::WM_CLOSE, 0, 0);
        if (process_->wait(5000) != platform::Process::Wait::Exited) {
            process_->kill();
            process_->wait(5000);
        }
    }
    platform::WindowHandle window() const { return window_; }
    // Valid only if the child was started. A window() other than 0 implies that, because the
    // window is looked up only after a successful start.
    platform::Process &process() { return *process_; }

private:
    std::optional<platform::Process> process_;
    platform::WindowHandle window_ = 0;
};

// --- one thread ---

TEST_F(MessageTest, SendToOwnWindowIsADirectCallAndAThrowingProcedureAnswersZero)
{
    int calls = 0;
    ScopedWindow window("Own", "own", [&](const Message &m) -> std::int32_t {
        ++calls;
        if (m.message == WM_USER + 99)
            throw std::runtime_error("procedure fault");
        return m.lParam + 1;
    });
    ASSERT_NE(window.handle(), 0u);
    auto result = platform::sendMessage(window.handle(), WM_USER, 0, 41);
    EXPECT_EQ(result.status, SendStatus::Answered);
    EXPECT_EQ(result.value, 42);
    EXPECT_EQ(calls, 1) << "the call happens inside sendMessage, nothing is queued";

    auto thrown = platform::sendMessage(window.handle(), WM_USER + 99, 0, 0);
    EXPECT_EQ(thrown.status, SendStatus::Answered);
    // A procedure that throws looks like one that returned 0: the status stays Answered, and the
    // exception does not reach the sender.
    EXPECT_EQ(thrown.value, 0);

    // A posted message whose procedure throws does not end the loop either.
    platform::postMessage(window.handle(), WM_USER + 99, 0, 0);
    platform::postMessage(window.handle(), WM_USER, 0, 1);
    // The two posts are still queued here. The count goes up before the throw, so 2 means that the
    // faulty message ran and the next one was still delivered.
    calls = 0;
    EXPECT_TRUE(platform::processPendingMessages());
    EXPECT_EQ(calls, 2);
}

TEST_F(MessageTest, MissingTargetsAreToldApartFromAnAnswerOfZero)
{
    ScopedWindow window("Zero", "zero", [](const Message &) { return 0; });
    EXPECT_EQ(platform::sendMessage(window.handle(), WM_USER, 0, 0).status, SendStatus::Answered);
    // Three kinds of missing window: the zero handle, a very high number, and one that lies 1000
    // above a live handle.
    for (platform::WindowHandle missing : {0u, 0xFFFFFFF0u, window.handle() + 1000}) {
        auto result = platform::sendMessage(missing, WM_USER, 0, 0);
        EXPECT_EQ(result.status, SendStatus::NoWindow) << missing;
        if (missing != 0) { // a post to window 0 is a thread message
            EXPECT_FALSE(platform::postMessage(missing, WM_USER, 0, 0)) << missing;
        }
    }
}

TEST_F(MessageTest, PostsComeFirstInFirstOutThenQuitAndPostsOfDestroyedWindowsAreDropped)
{
    Recorder recorder;
    ScopedWindow window("Fifo", "fifo", recorder.procedure());
    auto doomed = platform::createWindow("Doomed", "d", recorder.procedure());
    for (std::uint32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(platform::postMessage(window.handle(), WM_USER + i, i, 0));
    ASSERT_TRUE(platform::postMessage(doomed, WM_USER + 50, 0, 0));
    // The quit request is made before the sixth post, yet that post is still delivered: quit is
    // reported only once the posted messages have been read.
    platform::postQuitMessage(3);
    ASSERT_TRUE(platform::postMessage(window.handle(), WM_USER + 5, 5, 0));
    // The message for this window is already queued, between those of the other one. It must
    // vanish with its window, so WM_USER + 50 may not show up in seen.
    ASSERT_TRUE(platform::destroyWindow(doomed));
    EXPECT_FALSE(platform::postMessage(doomed, WM_USER, 0, 0));

    Message m;
    std::vector<std::uint32_t> seen;
    while (platform::getMessage(m)) {
        seen.push_back(m.message);
        platform::dispatchMessage(m);
    }
    // The call that ended the loop still filled in m: the message is WM_QUIT and wParam carries
    // the 3 given to postQuitMessage.
    EXPECT_EQ(m.message, platform::WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_THAT(seen,
                testing::ElementsAre(WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4,
                                     WM_USER + 5));
    EXPECT_EQ(recorder.numbers(), seen);
    EXPECT_FALSE(platform::peekMessage(m)) << "the quit request is taken once";
}

// A thread that moves to another session counts window handles afresh there; what it posted to
// a window it destroyed must not reach the new window that has the same number.
TEST_F(MessageTest, PostsOfADestroyedWindowNeverReachANewWindowOfTheSameNumber)
{
    Recorder old;
    const platform::WindowHandle first = platform::createWindow("Old", "old", old.procedure());
    ASSERT_NE(first, 0u);
    // This post stays unread in the thread's queue while its window is destroyed and the session
    // changes.
    ASSERT_TRUE(platform::postMessage(first, WM_USER + 60, 0, 0));
    ASSERT_TRUE(platform::destroyWindow(first));

    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string previous = std::getenv("QK_SESSION");
    const std::string other = (workDir() / "second-session").string();
    ::setenv("QK_SESSION", other.c_str(), 1);
    Recorder fresh;
    const platform::WindowHandle second = platform::createWindow("New", "new", fresh.procedure());
    Message m;
    // Reads and dispatches whatever is left. A stale post matched by handle alone would now go to
    // the new window and appear in fresh.
    while (platform::peekMessage(m))
        platform::dispatchMessage(m);
    // The window is destroyed while QK_SESSION still names the session it was created in; the old
    // value comes back after that.
    platform::destroyWindow(second);
    ::setenv("QK_SESSION", previous.c_str(), 1);

    EXPECT_EQ(second, first) << "the new session hands out the same number";
    EXPECT_TRUE(fresh.numbers().empty());
    EXPECT_TRUE(old.numbers().empty());
}

TEST_F(MessageTest, PeekKeepLeavesTheMessageAndThreadMessagesHaveNoWindow)
{
    ASSERT_TRUE(platform::postMessage(0, WM_USER + 7, 1, 2));
    Message m;
    // Keep copies the message out and leaves it queued, so the Remove below finds the same one and
    // the peek after it finds none.
    ASSERT_TRUE(platform::peekMessage(m, platform::PeekMode::Keep));
    EXPECT_EQ(m.message, WM_USER + 7);
    ASSERT_TRUE(platform::peekMessage(m, platform::PeekMode::Remove));
    EXPECT_EQ(m.window, 0u);
    EXPECT_EQ(m.wParam, 1u);
    EXPECT_EQ(m.lParam, 2);
    EXPECT_FALSE(platform::peekMessage(m));
    // With a limit of 0 this returns at once, and false means that nothing has arrived.
    EXPECT_FALSE(platform::waitMessage(0));
}

// --- timers, on a tick count the test moves ---

class TimerTest : public MessageTest
{
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        // The source reads now at each call, so a test moves time simply by adding to it and need
        // not sleep.
        platform::setTickSourceForTest([this] { return now.load(); });
    }
    // The start is 256 ticks short of the wrap, so adding 1000 brings the count to 744. A timer
    // that compared plain values instead of differences would take its due time, 0xFFFFFF64 for an
    // interval of 100, as still far ahead.
    std::atomic<std::uint32_t> now {0xFFFFFF00u}; // close to the wrap, which must not matter
};

TEST_F(TimerTest, ATickComesOnlyWhenReadAndNeverTwicePending)
{
    int ticks = 0;
    std::uint32_t id
            = platform::setThreadTimer(100, [&](std::uint32_t, std::uint32_t) { ++ticks; });
    ASSERT_NE(id, 0u);
    Message m;
    EXPECT_FALSE(platform::peekMessage(m));
    EXPECT_EQ(platform::msUntilNextTimer(), std::optional<std::uint32_t>(100));

    now += 1000; // ten intervals pass without anyone reading
    EXPECT_EQ(ticks, 0);
    // An overdue timer reports 0 and not a negative or wrapped number.
    EXPECT_EQ(platform::msUntilNextTimer(), std::optional<std::uint32_t>(0));
    EXPECT_TRUE(platform::waitMessage(0)) << "a due tick counts as an arrival";
    ASSERT_TRUE(platform::peekMessage(m));
    EXPECT_EQ(m.message, platform::WM_TIMER);
    EXPECT_EQ(m.window, 0u);
    EXPECT_EQ(m.wParam, id);
    EXPECT_FALSE(platform::peekMessage(m)) << "one pending tick, however long nobody read";
    platform::dispatchMessage(m);
    EXPECT_EQ(ticks, 1);

    // The tick was read at 1000, so the next is due at 1100: 99 more ticks bring nothing and the
    // one after that brings it.
    now += 99;
    EXPECT_TRUE(platform::processPendingMessages());
    EXPECT_EQ(ticks, 1);
    now += 1;
    EXPECT_TRUE(platform::processPendingMessages());
    EXPECT_EQ(ticks, 2);

    // Window 0 stands for a timer of the thread. The second call finds the id gone and says so.
    EXPECT_TRUE(platform::killTimer(0, id));
    EXPECT_FALSE(platform::killTimer(0, id));
    now += 1000;
    EXPECT_TRUE(platform::processPendingMessages());
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(platform::msUntilNextTimer(), std::nullopt);
}

TEST_F(TimerTest, WindowTimersReachTheProcedureAfterPostedMessagesAndEndWithTheWindow)
{
    Recorder recorder;
    auto window = platform::createWindow("Timed", "t", recorder.procedure());
    ASSERT_NE(window, 0u);
    EXPECT_EQ(platform::setTimer(window, 0, 50), 0u) << "id 0 is no timer";
    ASSERT_EQ(platform::setTimer(window, 7, 50), 7u);
    // The timer fell due at 50, before either message was posted, and still comes last, because
    // posted messages go ahead of timer ticks.
    now += 60;
    platform::postMessage(window, WM_USER, 0, 0);
    platform::postMessage(window, WM_USER + 1, 0, 0);
    EXPECT_TRUE(platform::processPendingMessages());
    ASSERT_EQ(recorder.messages.size(), 3u);
    EXPECT_EQ(recorder.numbers(),
              (std::vector<std::uint32_t> {WM_USER, WM_USER + 1, platform::WM_TIMER}));
    EXPECT_EQ(recorder.messages[2].wParam, 7u);

    // Setting the same id again restarts it with the new interval.
    ASSERT_EQ(platform::setTimer(window, 7, 500), 7u);
    // 100 is past the old interval of 50 but short of the new 500, so a timer that kept its old
    // interval would add a fourth message here.
    now += 100;
    EXPECT_TRUE(platform::processPendingMessages());
    EXPECT_EQ(recorder.messages.size(), 3u);

    // No killTimer is needed: destroying the window removes its timer, so no time is left to wait
    // for and the id is unknown afterwards.
    ASSERT_TRUE(platform::destroyWindow(window));
    EXPECT_EQ(platform::msUntilNextTimer(), std::nullopt);
    EXPECT_FALSE(platform::killTimer(window, 7));
}

TEST_F(TimerTest, AWindowOfAnotherThreadTakesNoTimerFromThisOne)
{
    std::promise<platform::WindowHandle> made;
    // Keeps the owner thread alive until the checks are done. A window goes when its thread ends,
    // and the calls below would then fail for that reason instead.
    std::promise<void> done;
    std::thread owner([&] {
        auto w = platform::createWindow("Other", "o", [](const Message &) { return 0; });
        made.set_value(w);
        done.get_future().wait();
        platform::destroyWindow(w);
    });
    auto window = made.get_future().get();
    EXPECT_EQ(platform::setTimer(window, 1, 10), 0u);
    EXPECT_FALSE(platform::destroyWindow(window)) << "only the owner thread destroys";
    done.set_value();
    owner.join();
}

// --- threads of one process ---

// A thread that owns a window and runs its loop until the window's WM_CLOSE.
class LoopThread
{
public:
    explicit LoopThread(platform::WindowProcedure procedure)
    {
        std::promise<platform::WindowHandle> made;
        auto future = made.get_future();
        // The thread reports its window through made, and the constructor waits for that, so
        // window() is usable as soon as the object exists.
        thread_ = std::thread([&made, procedure = std::move(procedure)]() mutable {
            // WM_CLOSE ends the loop and is still passed on, so the given procedure sees that
            // message too and must cope with it.
            auto window = platform::createWindow("Loop", "loop", [procedure](const Message &m) {
                if (m.message == platform::WM_CLOSE)
                    platform::postQuitMessage(0);
                return procedure(m);
            });
            made.set_value(window);
            Message m;
            while (platform::getMessage(m))
                platform::dispatchMessage(m);
            // Done on this thread because only the owner may destroy a window.
            platform::destroyWindow(window);
        });
        window_ = future.get();
    }
    ~LoopThread()
    {
        // Without this message the loop would not end and the join below would wait forever.
        platform::postMessage(window_, platform::WM_CLOSE, 0, 0);
        thread_.join();
    }
    platform::WindowHandle window() const { return window_; }

private:
    std::thread thread_;
    platform::WindowHandle window_ = 0;
};

TEST_F(MessageTest, SendToAnotherThreadRunsThereAndNestedSendsDoNotLockUp)
{
    Recorder mine;
    ScopedWindow own("Main", "main", [&](const Message &m) -> std::int32_t {
        mine.messages.push_back(m);
        return static_cast<std::int32_t>(m.wParam) + 100;
    });
    std::thread::id ranIn;
    // Declared after own and ranIn, so its destructor joins the thread while both still exist; the
    // procedure uses them up to the closing message.
    LoopThread worker([&](const Message &m) -> std::int32_t {
        ranIn = std::this_thread::get_id();
        if (m.message == Nested) {
            auto back = platform::sendMessage(own.handle(), CallBack, m.wParam, 0);
            return back.answered() ? back.value + 1 : -1;
        }
        return m.lParam * 2;
    });
    ASSERT_NE(worker.window(), 0u);
    auto plain = platform::sendMessage(worker.window(), WM_USER, 0, 21);
    EXPECT_EQ(plain.status, SendStatus::Answered);
    EXPECT_EQ(plain.value, 42);
    // Reading ranIn needs no lock, because the worker wrote it before it gave the answer that this
    // thread waited for.
    EXPECT_NE(ranIn, std::this_thread::get_id());

    // This thread waits for the worker while the worker sends CallBack to own, which belongs to
    // this thread. The procedure must therefore run inside the waiting send: 5 + 100 gives 105,
    // and the worker adds 1.
    auto nested = platform::sendMessage(worker.window(), Nested, 5, 0);
    EXPECT_EQ(nested.status, SendStatus::Answered);
    EXPECT_EQ(nested.value, 106);
    ASSERT_EQ(mine.messages.size(), 1u) << "the call back ran here while this thread waited";
    EXPECT_EQ(mine.messages[0].message, CallBack);
}

TEST_F(MessageTest, SendTimesOutWhenTheOwnerDoesNotReadAndPointersStayInTheProcess)
{
    std::promise<platform::WindowHandle> made;
    std::promise<void> release;
    void *seen = nullptr;
    std::thread owner([&] {
        auto w = platform::createWindow("Busy", "busy", [&](const Message &m) {
            seen = m.pointer;
            return 5;
        });
        made.set_value(w);
        release.get_future().wait(); // busy: reads no messages
        // Sends are served while the thread waits for messages. One without a pointer leaves seen
        // null, so the loop goes on until the pointer message has run.
        while (!seen)
            platform::waitMessage();
        platform::destroyWindow(w);
    });
    auto window = made.get_future().get();
    // The owner is blocked on release and reads nothing, so the send can only end by its limit of
    // 50.
    EXPECT_EQ(platform::sendMessage(window, WM_USER, 0, 0, 50).status, SendStatus::Timeout);

    int buffer = 0;
    // Sent from a thread of its own: it has no time limit and is answered only after the release
    // below, which this thread could not reach if it waited here.
    std::future<platform::SendResult> answer = std::async(std::launch::async, [&] {
        return platform::sendMessagePointer(window, WM_USER, 0, &buffer);
    });
    release.set_value();
    auto result = answer.get();
    owner.join();
    EXPECT_EQ(result.status, SendStatus::Answered);
    EXPECT_EQ(result.value, 5);
    EXPECT_EQ(seen, &buffer);
}

TEST_F(MessageTest, AThreadThatEndsTakesItsWindowsAlong)
{
    platform::WindowHandle window = 0;
    // The thread ends without calling destroyWindow, and the join makes sure that it is over
    // before the checks.
    std::thread([&] {
        window = platform::createWindow("Brief", "brief", [](const Message &) { return 1; });
    }).join();
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(platform::isWindow(window));
    EXPECT_EQ(platform::sendMessage(window, WM_USER, 0, 0).status, SendStatus::NoWindow);
    EXPECT_EQ(platform::findWindow("Brief"), 0u);
}

TEST_F(MessageTest, ThreadMessagesReachOtherThreadsOfTheProcess)
{
    std::promise<std::uint32_t> id;
    std::promise<Message> got;
    // The receiver owns no window; its thread id alone is enough as an address. getMessage blocks
    // until the post arrives.
    std::thread receiver([&] {
        id.set_value(platform::currentThreadId());
        Message m;
        platform::getMessage(m);
        got.set_value(m);
    });
    std::uint32_t target = id.get_future().get();
    EXPECT_FALSE(platform::postThreadMessage(target + 100000, WM_USER, 0, 0));
    ASSERT_TRUE(platform::postThreadMessage(target, WM_USER + 8, 3, -4));
    Message m = got.get_future().get();
    receiver.join();
    EXPECT_EQ(m.window, 0u);
    EXPECT_EQ(m.message, WM_USER + 8);
    EXPECT_EQ(m.lParam, -4);
}

TEST_F(MessageTest, TheDescriptorBecomesReadableWhenAMessageArrives)
{
    ScopedWindow window("Watched", "w", [](const Message &) { return 0; });
    // Clears what creating the window may have left, so that the first poll really starts from an
    // empty queue.
    platform::processPendingMessages();
    pollfd watch {platform::messageDescriptor(), POLLIN, 0};
    ASSERT_GE(watch.fd, 0);
    EXPECT_EQ(::poll(&watch, 1, 0), 0);
    // Posted from another thread and joined, so the message is on its way before the poll and the
    // wake-up has to cross threads.
    std::thread([&] { platform::postMessage(window.handle(), WM_USER, 0, 0); }).join();
    EXPECT_EQ(::poll(&watch, 1, 5000), 1);
    EXPECT_TRUE(platform::processPendingMessages());
    EXPECT_EQ(::poll(&watch, 1, 0), 0) << "nothing left, nothing to watch";
}

// --- two processes ---

TEST_F(MessageTest, SendAcrossProcessesWithAnswerAndNestedSendsBack)
{
    Recorder mine;
    ScopedWindow own("Parent", "parent", [&](const Message &m) -> std::int32_t {
        mine.messages.push_back(m);
        return static_cast<std::int32_t>(m.wParam) + 100;
    });
    Peer peer("PeerSend");
    ASSERT_NE(peer.window(), 0u);
    // Double gives 20 * 2 + 2 = 42. The next call sends a negative lParam to show that the sign
    // survives the way there and back.
    auto result = platform::sendMessage(peer.window(), Double, 20, 2);
    EXPECT_EQ(result.status, SendStatus::Answered);
    EXPECT_EQ(result.value, 42);
    auto negative = platform::sendMessage(peer.window(), Double, 0, -7);
    EXPECT_EQ(negative.value, -7);

    // The handle of own goes along in lParam so that the peer can call back. The limit of 10000
    // turns a lock-up into a failed test instead of a hang.
    auto nested = platform::sendMessage(peer.window(), Nested, 5,
                                        static_cast<std::int32_t>(own.handle()), 10000);
    EXPECT_EQ(nested.status, SendStatus::Answered);
    EXPECT_EQ(nested.value, 106);
    ASSERT_EQ(mine.messages.size(), 1u);
    EXPECT_EQ(mine.messages[0].senderProcess, peer.process().id());

    // Pointers never leave the process.
    int buffer = 0;
    // An address means nothing in another process, so the call is refused on the sending side;
    // both the send and the post form are tried.
    EXPECT_EQ(platform::sendMessagePointer(peer.window(), Double, 1, &buffer).status,
              SendStatus::Refused);
    EXPECT_FALSE(platform::postMessagePointer(peer.window(), Double, 1, &buffer));
}

TEST_F(MessageTest, PostsFromEachProcessArriveInOrder)
{
    Recorder mine;
    ScopedWindow own("Parent", "parent", mine.procedure());
    Peer peer("PeerPosts");
    ASSERT_NE(peer.window(), 0u);
    for (std::uint32_t i = 0; i < PostCount; ++i) {
        ASSERT_TRUE(platform::postMessage(peer.window(), Sequence, i,
                                          static_cast<std::int32_t>(own.handle())))
                << i;
    }
    // Runs this thread's messages until all echoes are in. It must succeed before the loop below
    // indexes the first PostCount entries.
    ASSERT_TRUE(qktest::pumpUntil([&] { return mine.messages.size() >= PostCount; }));
    for (std::uint32_t i = 0; i < PostCount; ++i) {
        EXPECT_EQ(mine.messages[i].message, Echoed);
        EXPECT_EQ(mine.messages[i].wParam, i);
    }
    // The echoes came only after the peer had handled its last number, so the answer covers the
    // whole run: 200 if all were in order, -1 otherwise.
    EXPECT_EQ(platform::sendMessage(peer.window(), InOrder, 0, 0).value,
              static_cast<std::int32_t>(PostCount));
}

TEST_F(MessageTest, APeerThatDiesOrWasKilledAnswersNoWindowAtOnce)
{
    {
        Peer peer("PeerDies");
        ASSERT_NE(peer.window(), 0u);
        // It ends while it holds the message: the wait learns of it without a time limit.
        EXPECT_EQ(platform::sendMessage(peer.window(), DieNow, 0, 0).status, SendStatus::NoWindow);
        int code = 0;
        EXPECT_EQ(peer.process().wait(5000, &code), platform::Process::Wait::Exited);
        // The code 7 comes from the _exit under DieNow, so the peer ended there and not through
        // some other failure.
        EXPECT_EQ(code, 7);
    }
    Peer peer("PeerKilled");
    ASSERT_NE(peer.window(), 0u);
    // Shows that the peer answers before it is killed, so the NoWindow below comes from its death.
    EXPECT_TRUE(platform::sendMessage(peer.window(), Double, 1, 1).answered());
    ASSERT_TRUE(peer.process().kill());
    // Waiting for the exit keeps the checks below from running while the process is still ending.
    ASSERT_EQ(peer.process().wait(5000), platform::Process::Wait::Exited);
    EXPECT_FALSE(platform::isWindow(peer.window()));
    // The limit is there only to stop a hang: Timeout instead of NoWindow would mean that the
    // death went unnoticed.
    EXPECT_EQ(platform::sendMessage(peer.window(), Double, 1, 1, 10000).status,
              SendStatus::NoWindow);
    EXPECT_FALSE(platform::postMessage(peer.window(), Double, 1, 1));
    EXPECT_EQ(platform::findWindow("PeerKilled"), 0u);
}

// Sends a raw packet as a receiver would get it from a process that forged the pointer flag.
TEST_F(MessageTest, PointerMessagesFromAnotherProcessAreRefusedByTheReceiver)
{
    Recorder mine;
    ScopedWindow own("Parent", "parent", mine.procedure());
    Peer peer("PeerPointer");
    ASSERT_NE(peer.window(), 0u);
    auto record = platform::windowdirectory::findLive(peer.window());
    ASSERT_TRUE(record);
    // Connecting to the endpoint directly goes round sendMessagePointer, which would refuse before
    // anything was sent. Only so does the receiver's own check come into play.
    auto link = platform::transport::Link::connect(record->endpoint);
    ASSERT_TRUE(link);
    // The low 16 bits of the process id go into the reply number, so test processes that run side
    // by side normally use different ones; id 0x1234 gives 0x7FFF1234.
    auto replyId = 0x7FFF0000u + static_cast<std::uint32_t>(::getpid() & 0xFFFF);
    auto replies = platform::transport::Endpoint::open(replyId);
    ASSERT_TRUE(replies);

    platform::transport::Packet send;
    send.kind = platform::transport::PacketKind::Send;
    send.flags = platform::transport::PointerFlag;
    send.sequence = 77;
    send.window = peer.window();
    send.message = Probe;
    send.replyEndpoint = replyId;
    ASSERT_EQ(link->send(platform::transport::encodePacket(send), 1000),
              platform::transport::Link::Result::Sent);
    pollfd wait {replies->descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 10000), 1);
    auto reply = replies->receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->packet.kind, platform::transport::PacketKind::Reply);
    // The reply repeats the sequence number of the request, which is how a sender tells which of
    // its sends was answered.
    EXPECT_EQ(reply->packet.sequence, 77u);
    EXPECT_NE(reply->packet.status, 0u) << "refused, not answered";

    // A copy, so the pointer flag is still set and only the kind differs. A post gets no reply, so
    // its refusal can be seen only in the peer's count.
    platform::transport::Packet post = send;
    post.kind = platform::transport::PacketKind::Post;
    ASSERT_EQ(link->send(platform::transport::encodePacket(post), 1000),
              platform::transport::Link::Result::Sent);
    // The same message without the flag does arrive: the count below is not zero by accident.
    ASSERT_TRUE(platform::postMessage(peer.window(), Probe, 0, 0));
    // Posted last, so the peer has dealt with the earlier packets when it reports its count.
    ASSERT_TRUE(platform::postMessage(peer.window(), CountProbe, 0,
                                      static_cast<std::int32_t>(own.handle())));
    ASSERT_TRUE(qktest::pumpUntil([&] { return !mine.messages.empty(); }));
    EXPECT_EQ(mine.messages[0].message, ProbeCount);
    // Only the post without the flag was counted. Had the flagged send and post reached the
    // procedure as well, this would be 3.
    EXPECT_EQ(mine.messages[0].wParam, 1u);
}

// Connects to the window's endpoint, becomes another user, and posts Probe.
QK_TEST_CHILD(foreign_post)
{
    auto window = static_cast<platform::WindowHandle>(std::stoul(args.at(0)));
    auto record = platform::windowdirectory::findLive(window);
    if (!record)
        return 2;
    // The connection is made before the user changes, since the other user may not be able to open
    // the session's files.
    auto link = platform::transport::Link::connect(record->endpoint);
    if (!link)
        return 3;
    // The group goes first, because after setuid the process no longer has the right to change it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        return 4;
    platform::transport::Packet post;
    post.kind = platform::transport::PacketKind::Post;
    post.window = window;
    post.message = Probe;
    return link->send(platform::transport::encodePacket(post), 1000)
                    == platform::transport::Link::Result::Sent
            ? 0
            : 5;
}

// Posts Marker in the ordinary way and as the user who runs the tests, so this message has to get
// through.
QK_TEST_CHILD(post_marker)
{
    auto window = static_cast<platform::WindowHandle>(std::stoul(args.at(0)));
    return platform::postMessage(window, Marker, 0, 0) ? 0 : 1;
}

TEST_F(MessageTest, MessagesFromAnotherUserAreDropped)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "showing another user's message needs root to become that user";
    Recorder mine;
    ScopedWindow own("Guarded", "guarded", mine.procedure());
    ASSERT_NE(own.handle(), 0u);
    std::string handle = std::to_string(own.handle());
    // Exit code 0 means that the packet was really sent, so its absence later is the receiver's
    // doing and not a failed send.
    ASSERT_EQ(qktest::runChild("foreign_post", {handle}), 0);
    // The marker is sent after the foreign post was queued, so once it is here the foreign
    // post would have been too.
    ASSERT_EQ(qktest::runChild("post_marker", {handle}), 0);
    ASSERT_TRUE(qktest::pumpUntil([&] { return !mine.messages.empty(); }));
    // One more read after the marker, so that a foreign message queued behind it would show up in
    // the list too.
    platform::processPendingMessages();
    EXPECT_EQ(mine.numbers(), std::vector<std::uint32_t> {Marker});
}

} // namespace
