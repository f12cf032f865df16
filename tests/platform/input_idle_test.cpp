#include "platform/input_idle.h"
#include "platform/message_queue.h"
#include "tests/common/session_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace {

class InputIdleTest : public qktest::SessionTest
{
};

QK_TEST_CHILD(idle_waiter)
{
    // Waits for messages in its main thread, as a started program's loop does.
    platform::waitMessage(30000);
    return 0;
}

QK_TEST_CHILD(never_idle)
{
    // Busy with something else and never reads messages.
    std::this_thread::sleep_for(std::chrono::seconds(30));
    return 0;
}

QK_TEST_CHILD(quick_exit)
{
    return 0;
}

TEST_F(InputIdleTest, IdleTimeoutAndFailureAreTold)
{
    auto waiter = qktest::startChild("idle_waiter");
    ASSERT_TRUE(waiter);
    EXPECT_EQ(platform::waitForInputIdle(waiter->id(), 20000), platform::InputIdle::Idle);
    waiter->kill();

    auto busy = qktest::startChild("never_idle");
    ASSERT_TRUE(busy);
    EXPECT_EQ(platform::waitForInputIdle(busy->id(), 200), platform::InputIdle::Timeout);
    busy->kill();

    // Ended without ever waiting: still unreaped, then gone altogether.
    auto quick = qktest::startChild("quick_exit");
    ASSERT_TRUE(quick);
    EXPECT_EQ(platform::waitForInputIdle(quick->id(), 20000), platform::InputIdle::Failed);
    platform::ProcessId pid = quick->id();
    quick->wait(5000);
    EXPECT_EQ(platform::waitForInputIdle(pid, 1000), platform::InputIdle::Failed);
}

} // namespace
