// The queue that a long run uses to keep its windows painted: it serves repaints only, and
// everything else waits for the normal loop.

#include "viewer/dialogs/message_queue.h"

#include "platform/message_queue.h"
#include "platform/qt/message_bridge.h"
#include "tests/common/message_test_support.h"
#include "tests/common/session_fixture.h"
#include "tests/platform_qt/qt_test_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <new>

namespace {

constexpr std::uint32_t Note = platform::WM_USER + 7;

class CountingWidget : public QWidget
{
public:
    int paints = 0;
    int keys = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

class MessageQueueTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        qktest::SessionTest::SetUp();
        bridge = std::make_unique<platform::qt::MessageBridge>();
        ASSERT_TRUE(bridge->isActive());
        widget.resize(120, 80);
        widget.show();
        // The first painting of a new window, so that the next counts only what the test asks.
        ASSERT_TRUE(qktest::runQtUntil([this] { return widget.paints > 0; }));
        QCoreApplication::processEvents();
        widget.paints = 0;
    }

    void TearDown() override
    {
        widget.hide();
        bridge.reset();
        qktest::SessionTest::TearDown();
    }

    std::unique_ptr<platform::qt::MessageBridge> bridge;
    CountingWidget widget;
    MessageQueue queue;
};

TEST_F(MessageQueueTest, DispatchOneServesTheRepaintAndHoldsEverythingElse)
{
    bool timerRan = false;
    bool noted = false;
    qktest::ScopedWindow window("QueueTarget", "Queue Target", [&noted](const auto &m) {
        noted = noted || m.message == Note;
        return 0;
    });
    ASSERT_NE(window.handle(), 0u);

    widget.update();
    QTimer::singleShot(0, [&timerRan] { timerRan = true; });
    ASSERT_TRUE(platform::postMessage(window.handle(), Note, 0, 0));
    QCoreApplication::postEvent(&widget,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));

    EXPECT_FALSE(queue.IsEmpty());
    queue.DispatchOne();
    EXPECT_EQ(widget.paints, 1);
    EXPECT_FALSE(timerRan);
    EXPECT_FALSE(noted);
    EXPECT_EQ(widget.keys, 0);
    // Nothing it would serve is left, though the others still wait.
    EXPECT_TRUE(queue.IsEmpty());
    queue.DispatchOne();
    EXPECT_EQ(widget.paints, 1);
    EXPECT_FALSE(timerRan || noted || widget.keys != 0);

    // The normal loop runs them all afterwards.
    EXPECT_TRUE(qktest::runQtUntil([&] { return timerRan && noted && widget.keys == 1; }));
}

TEST_F(MessageQueueTest, IsEmptyLooksWithoutServingOrLosing)
{
    EXPECT_TRUE(queue.IsEmpty());
    widget.update();
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_EQ(widget.paints, 0);
    queue.DispatchOne();
    EXPECT_EQ(widget.paints, 1);
    EXPECT_TRUE(queue.IsEmpty());

    // A repaint the look left queued is still served by the normal loop.
    widget.update();
    EXPECT_FALSE(queue.IsEmpty());
    EXPECT_TRUE(qktest::runQtUntil([this] { return widget.paints == 2; }));
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(MessageQueueTest, WaitReturnsForAMessageAndLeavesIt)
{
    bool noted = false;
    qktest::ScopedWindow window("WaitTarget", "Wait Target", [&noted](const auto &m) {
        noted = noted || m.message == Note;
        return 0;
    });
    ASSERT_TRUE(platform::postMessage(window.handle(), Note, 0, 0));
    queue.Wait();
    EXPECT_FALSE(noted);
    EXPECT_TRUE(qktest::runQtUntil([&] { return noted; }));

    // A waiting repaint ends the wait at once and is not served by it.
    widget.update();
    queue.Wait();
    EXPECT_EQ(widget.paints, 0);
    queue.DispatchOne();
    EXPECT_EQ(widget.paints, 1);
}

using MessageQueueDeathTest = MessageQueueTest;

TEST_F(MessageQueueDeathTest, BrokenInvariantEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    alignas(MessageQueue) unsigned char storage[sizeof(MessageQueue)];
    auto *broken = new (storage) MessageQueue;
    // Memory that no longer holds a living queue, as after a stray write.
    *reinterpret_cast<std::uint32_t *>(storage) = 0;
    EXPECT_DEATH(broken->DispatchOne(), "invar_ == INVAR");
    EXPECT_DEATH((void)broken->IsEmpty(), "invar_ == INVAR");
    EXPECT_DEATH(broken->Wait(), "invar_ == INVAR");
    EXPECT_DEATH(broken->CheckInvariant(), "invar_ == INVAR");
    // A living queue passes its check.
    queue.CheckInvariant();
    queue.DispatchOne();
    EXPECT_TRUE(queue.IsEmpty());
}

} // namespace
