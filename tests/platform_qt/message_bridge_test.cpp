#include "platform/message_queue.h"
#include "platform/qt/message_bridge.h"
#include "platform/window.h"
#include "tests/common/session_fixture.h"
#include "tests/common/message_test_support.h"
#include "tests/platform_qt/qt_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
using testing::ElementsAre;

constexpr std::uint32_t SumRequest = WM_USER + 1;
constexpr std::uint32_t Note = WM_USER + 2;
constexpr int GuardMs = 20000;

// Finds the window by its title and sends it SumRequest (20, 22); exits with the answer, or
// with 90 and up when the window is not found or does not answer.
QK_TEST_CHILD(qtBridgeSender)
{
    WindowHandle target = 0;
    if (args.empty()
        || !qktest::waitFor([&] { return (target = findWindow(std::nullopt, args[0])) != 0; }))
        return 90;
    SendResult result = sendMessage(target, SumRequest, 20, 22, GuardMs);
    return result.answered() ? result.value : 91;
}

// Posts a note to its own window and asks to quit with 23; exits with what the application's
// loop gave back, or 91 when the note ahead of the quit request was lost.
QK_TEST_CHILD(qtBridgeQuit)
{
    qktest::ChildApplication application;
    qt::MessageBridge bridge;
    bool noted = false;
    int quitSignalled = -1;
    QObject::connect(&bridge, &qt::MessageBridge::quitRequested,
                     [&quitSignalled](int code) { quitSignalled = code; });
    qktest::ScopedWindow window("QtBridgeQuit", "Quit Target", [&noted](const Message &m) {
        noted = noted || m.message == Note;
        return 0;
    });
    postMessage(window.handle(), Note, 0, 0);
    postQuitMessage(23);
    QTimer::singleShot(GuardMs, [] { QCoreApplication::exit(92); });
    const int code = application.exec();
    if (!noted)
        return 91;
    return quitSignalled == code ? code : 93;
}

class MessageBridgeTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        bridge_ = std::make_unique<qt::MessageBridge>();
        ASSERT_TRUE(bridge_->isActive());
    }
    void TearDown() override
    {
        bridge_.reset();
        SessionTest::TearDown();
    }

    // Ends the dialog with -1 should the awaited message never come, so a fault fails the test
    // instead of hanging it.
    static void guard(QDialog &dialog)
    {
        QTimer::singleShot(GuardMs, &dialog, [&dialog] { dialog.done(-1); });
    }

private:
    std::unique_ptr<qt::MessageBridge> bridge_;
};

TEST_F(MessageBridgeTest, MessageFromAnotherProcessIsAnsweredInsideModalDialog)
{
    QDialog dialog;
    bool ranInsideDialog = false;
    qktest::ScopedWindow window("QtBridgeTest", "Bridge Target", [&](const Message &m) {
        if (m.message != SumRequest)
            return 0;
        ranInsideDialog = QApplication::activeModalWidget() == &dialog;
        dialog.done(7);
        return static_cast<std::int32_t>(m.wParam) + m.lParam;
    });
    ASSERT_NE(window.handle(), 0u);

    auto child = qktest::startChild("qtBridgeSender", {"Bridge Target"});
    ASSERT_TRUE(child);
    guard(dialog);
    EXPECT_EQ(dialog.exec(), 7);
    EXPECT_TRUE(ranInsideDialog);

    int code = -1;
    ASSERT_EQ(child->wait(GuardMs, &code), Process::Wait::Exited);
    EXPECT_EQ(code, 42) << "the sender did not get the window's answer";
}

TEST_F(MessageBridgeTest, PostedMessagesComeBeforeTheWindowTimerInsideExec)
{
    QDialog dialog;
    std::vector<std::string> seen;
    qktest::ScopedWindow window("QtBridgeTest", "Timer Target", [&](const Message &m) {
        const bool modal = QApplication::activeModalWidget() == &dialog;
        if (m.message == Note) {
            seen.push_back("note " + std::to_string(m.wParam) + (modal ? "" : " outside"));
        } else if (m.message == WM_TIMER) {
            seen.push_back("timer " + std::to_string(m.wParam) + (modal ? "" : " outside"));
            killTimer(m.window, m.wParam);
            dialog.accept();
        }
        return 0;
    });
    ASSERT_TRUE(postMessage(window.handle(), Note, 1, 0));
    ASSERT_TRUE(postMessage(window.handle(), Note, 2, 0));
    ASSERT_EQ(setTimer(window.handle(), 9, 20), 9u);

    guard(dialog);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_THAT(seen, ElementsAre("note 1", "note 2", "timer 9"));
}

TEST_F(MessageBridgeTest, TimerSetOutsideAnyMessageStillTicks)
{
    // The timer is set from a Qt slot once the dialog's loop runs; nothing is posted or sent, so
    // only the bridge's own look at the timers can bring the tick.
    QDialog dialog;
    int ticks = 0;
    qktest::ScopedWindow window("QtBridgeTest", "Quiet Target", [&](const Message &m) {
        if (m.message == WM_TIMER) {
            ++ticks;
            killTimer(m.window, m.wParam);
            dialog.accept();
        }
        return 0;
    });
    const WindowHandle handle = window.handle();
    QTimer::singleShot(0, &dialog, [handle] { setTimer(handle, 3, 15); });
    guard(dialog);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(ticks, 1);
}

TEST_F(MessageBridgeTest, DialogOpenedByAProcedureKeepsDelivering)
{
    // A timer tick opens a dialog (as a procedure that asks the user something does); inside it
    // a second timer, a post and a message from another process must all still arrive.
    QDialog outer;
    QDialog inner;
    std::vector<std::string> seen;
    std::optional<Process> child;
    int innerResult = 0;
    bool innerTimer = false;
    bool innerSend = false;
    auto closeInnerWhenDone = [&] {
        if (innerTimer && innerSend)
            inner.done(5);
    };
    qktest::ScopedWindow window("QtBridgeTest", "Nested Target", [&](const Message &m) {
        const bool inInner = QApplication::activeModalWidget() == &inner;
        if (m.message == WM_TIMER && m.wParam == 1) {
            killTimer(m.window, 1);
            seen.push_back("outer timer");
            setTimer(m.window, 2, 15);
            postMessage(m.window, Note, 0, 0);
            child = qktest::startChild("qtBridgeSender", {"Nested Target"});
            QTimer::singleShot(GuardMs, &inner, [&inner] { inner.done(-1); });
            innerResult = inner.exec();
            seen.push_back("inner closed");
            postMessage(m.window, Note, 1, 0);
        } else if (m.message == WM_TIMER && m.wParam == 2) {
            killTimer(m.window, 2);
            seen.push_back(inInner ? "inner timer" : "timer outside");
            innerTimer = true;
            closeInnerWhenDone();
        } else if (m.message == Note && m.wParam == 0) {
            seen.push_back(inInner ? "inner note" : "note outside");
        } else if (m.message == Note && m.wParam == 1) {
            outer.accept();
        } else if (m.message == SumRequest) {
            seen.push_back(inInner ? "inner send" : "send outside");
            innerSend = true;
            closeInnerWhenDone();
            return static_cast<std::int32_t>(m.wParam) + m.lParam;
        }
        return 0;
    });
    ASSERT_EQ(setTimer(window.handle(), 1, 10), 1u);
    guard(outer);
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    EXPECT_EQ(innerResult, 5);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.front(), "outer timer");
    EXPECT_EQ(seen.back(), "inner closed");
    EXPECT_THAT(std::vector<std::string>(seen.begin() + 1, seen.end() - 1),
                testing::UnorderedElementsAre("inner timer", "inner note", "inner send"));
    ASSERT_TRUE(child);
    int code = -1;
    ASSERT_EQ(child->wait(GuardMs, &code), Process::Wait::Exited);
    EXPECT_EQ(code, 42);
}

TEST_F(MessageBridgeTest, QuitRequestEndsTheApplicationLoopWithItsCode)
{
    EXPECT_EQ(qktest::runChild("qtBridgeQuit"), 23);
}

} // namespace
