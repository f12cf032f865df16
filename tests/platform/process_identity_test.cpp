// Processes named by id and start time: this process, a child while it runs and once it is
// killed (before and after it is collected), and an id that names a later process.

#include "platform/process.h"
#include "platform/process_identity.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

using platform::ProcessIdentity;

QK_TEST_CHILD(identitySleeper)
{
    std::this_thread::sleep_for(std::chrono::seconds(120));
    return 0;
}

class ProcessIdentityTest : public qktest::SessionTest
{
};

TEST_F(ProcessIdentityTest, ThisProcessRunsAndAnIdentityOfAnotherStartDoesNot)
{
    const ProcessIdentity self = platform::currentProcessIdentity();
    EXPECT_EQ(self.pid, platform::currentProcessId());
    EXPECT_NE(self.startTime, 0u);
    EXPECT_EQ(platform::processIdentity(self.pid), self);
    EXPECT_TRUE(platform::isRunning(self));
    // The same id with another start time is a later process that got the id again.
    EXPECT_FALSE(platform::isRunning({self.pid, self.startTime + 1}));
    // An identity whose start time the system did not tell goes by its id.
    EXPECT_TRUE(platform::isRunning({self.pid, 0}));

    EXPECT_FALSE(platform::processIdentity(0));
    EXPECT_FALSE(platform::processIdentity(-1));
    EXPECT_FALSE(platform::isRunning({}));
}

TEST_F(ProcessIdentityTest, AKilledChildStopsRunningBeforeItIsCollected)
{
    std::optional<platform::Process> child = qktest::startChild("identitySleeper");
    ASSERT_TRUE(child);
    const std::optional<ProcessIdentity> identity = platform::processIdentity(child->id());
    ASSERT_TRUE(identity);
    EXPECT_NE(identity->startTime, 0u);
    EXPECT_GE(identity->startTime, platform::currentProcessIdentity().startTime);
    EXPECT_TRUE(platform::isRunning(*identity));

    ASSERT_TRUE(child->kill());
    // Not yet waited for: only its entry is left, and that is no running process.
    EXPECT_TRUE(qktest::waitFor([&] { return !platform::isRunning(*identity); }, 30000));
    EXPECT_TRUE(platform::processExists(child->id())) << "collected too early for the test";
    EXPECT_EQ(child->wait(30000), platform::Process::Wait::Exited);
    EXPECT_FALSE(platform::isRunning(*identity));
    EXPECT_FALSE(platform::processIdentity(identity->pid));
}

} // namespace
