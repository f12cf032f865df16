#include "platform/named_mutex.h"
#include "platform/session_lock.h"
#include "platform/shared_memory.h"
#include "tests/common/session_fixture.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::NamedMutex;
using platform::SessionLock;

// 0 the child made and owns the mutex, 1 it already existed, 2 it could not be made.
QK_TEST_CHILD(mutexProbe)
{
    auto mutex = NamedMutex::create(args.at(0));
    if (!mutex)
        return 2;
    return mutex->owned() ? 0 : (mutex->alreadyExisted() ? 1 : 2);
}

// Owns the mutex, tells the parent through a file, and waits to be killed.
QK_TEST_CHILD(mutexHold)
{
    auto mutex = NamedMutex::create(args.at(0));
    if (!mutex || !mutex->owned())
        return 2;
    std::ofstream(args.at(1)) << "ready";
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 1;
}

// 0 the lock was free, 1 another holder has it.
QK_TEST_CHILD(lockTry)
{
    return SessionLock::tryAcquire(args.at(0)) ? 0 : 1;
}

QK_TEST_CHILD(lockHold)
{
    SessionLock lock(args.at(0));
    std::ofstream(args.at(1)) << "ready";
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 1;
}

// Adds 1 to the first byte pair of a shared block, many times, each time under the lock and
// with a pause between read and write, the way attach counting updates its count.
void countUnderLock(std::uint8_t *count, int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        SessionLock lock("attach");
        unsigned value = count[0] | count[1] << 8;
        std::this_thread::yield();
        ++value;
        count[0] = static_cast<std::uint8_t>(value);
        count[1] = static_cast<std::uint8_t>(value >> 8);
    }
}

QK_TEST_CHILD(lockCount)
{
    auto block = platform::SharedMemory::openExisting(args.at(0));
    if (!block)
        return 2;
    countUnderLock(block->data(), std::stoi(args.at(1)));
    return 0;
}

class NamedMutexTest : public qktest::SessionTest
{
protected:
    // Starts a child that holds the named object until it is killed.
    std::optional<platform::Process> startHolder(const std::string &child, const std::string &name)
    {
        auto ready = file("ready-" + child);
        auto process = qktest::startChild(child, {name, ready.string()});
        if (process && !qktest::waitFor([&] { return std::filesystem::exists(ready); }))
            return std::nullopt;
        return process;
    }

    static void kill(platform::Process &child)
    {
        ASSERT_TRUE(child.kill());
        ASSERT_EQ(child.wait(10000), platform::Process::Wait::Exited);
    }
};

TEST_F(NamedMutexTest, SecondCreatorSeesThatItExists)
{
    auto first = NamedMutex::create("AppMutexOstrel");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->owned());
    EXPECT_FALSE(first->alreadyExisted());

    EXPECT_EQ(qktest::runChild("mutexProbe", {"AppMutexOstrel"}), 1);
    // Another creator in the same process is a second instance as well.
    auto second = NamedMutex::create("AppMutexOstrel");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->alreadyExisted());
    EXPECT_FALSE(second->owned());
    // Other names are other mutexes.
    EXPECT_EQ(qktest::runChild("mutexProbe", {"AppMutexOther"}), 0);

    first->release();
    EXPECT_FALSE(first->owned());
    EXPECT_EQ(qktest::runChild("mutexProbe", {"AppMutexOstrel"}), 0);
}

TEST_F(NamedMutexTest, KilledOwnerReleasesIt)
{
    auto child = startHolder("mutexHold", "AppMutexOstrel");
    ASSERT_TRUE(child);
    auto whileHeld = NamedMutex::create("AppMutexOstrel");
    ASSERT_TRUE(whileHeld);
    EXPECT_TRUE(whileHeld->alreadyExisted());
    kill(*child);
    auto after = NamedMutex::create("AppMutexOstrel");
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->owned());
    EXPECT_FALSE(after->alreadyExisted());
}

TEST_F(NamedMutexTest, SessionLockExcludesOtherProcessesAndDescriptors)
{
    std::optional<SessionLock> held(std::in_place, "attach");
    EXPECT_EQ(qktest::runChild("lockTry", {"attach"}), 1);
    EXPECT_EQ(qktest::runChild("lockTry", {"slots"}), 0);
    EXPECT_FALSE(SessionLock::tryAcquire("attach"));
    held.reset();
    EXPECT_EQ(qktest::runChild("lockTry", {"attach"}), 0);
    EXPECT_TRUE(SessionLock::tryAcquire("attach"));
}

TEST_F(NamedMutexTest, SessionLockOfKilledHolderIsFreed)
{
    auto child = startHolder("lockHold", "slots");
    ASSERT_TRUE(child);
    EXPECT_FALSE(SessionLock::tryAcquire("slots"));
    kill(*child);
    EXPECT_TRUE(SessionLock::tryAcquire("slots"));
}

TEST_F(NamedMutexTest, BlockingSessionLockSerialisesThreadsAndProcesses)
{
    auto block = platform::SharedMemory::createOrOpen("QKGlobalDllData", 182);
    ASSERT_TRUE(block);
    constexpr int rounds = 300;
    std::vector<platform::Process> children;
    for (int c = 0; c < 2; ++c) {
        auto child = qktest::startChild("lockCount", {"QKGlobalDllData", std::to_string(rounds)});
        ASSERT_TRUE(child);
        children.push_back(std::move(*child));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&] { countUnderLock(block->data(), rounds); });
    for (auto &thread : threads)
        thread.join();
    for (auto &child : children) {
        int code = -1;
        ASSERT_EQ(child.wait(30000, &code), platform::Process::Wait::Exited);
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(block->data()[0] | block->data()[1] << 8, 4 * rounds);
}

} // namespace
