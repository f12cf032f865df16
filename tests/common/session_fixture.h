#pragma once

#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qktest {

// Gives each test its own session folder (QK_SESSION) and settings store (QK_REGISTRY) under a
// fresh temporary folder, so that tests run in parallel without meeting. Child processes that a
// test starts inherit both.
class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A folder for the test's own files, removed afterwards.
    const std::filesystem::path &workDir() const { return workDir_; }
    std::filesystem::path file(const std::string &name) const { return workDir_ / name; }
    // Writes bytes to a file in workDir and gives its path.
    std::filesystem::path writeFile(const std::string &name, const std::string &bytes) const;

private:
    std::filesystem::path root_;
    std::filesystem::path workDir_;
};

// Child processes: a test executable runs a registered child function instead of its tests when
// started as "<exe> --qk-child <name> args...". Register one with QK_TEST_CHILD(name).
using ChildFunction = int (*)(const std::vector<std::string> &args);
bool registerChild(const char *name, ChildFunction function);
int runChildIfAsked(int argc, char **argv, bool *ran);

// Starts this test executable as the named child; the child inherits the test's session.
std::optional<platform::Process> startChild(const std::string &name,
                                            const std::vector<std::string> &args = {});
// Runs the named child to its end and gives its exit code (-1 when it did not end in time).
int runChild(const std::string &name, const std::vector<std::string> &args = {},
             int timeoutMs = 30000);

// Waits until the predicate holds or the time runs out; true when it held.
bool waitFor(const std::function<bool()> &predicate, int timeoutMs = 10000);

} // namespace qktest

#define QK_TEST_CHILD(name)                                                                      \
    static int qkChild_##name(const std::vector<std::string> &args);                             \
    [[maybe_unused]] static const bool qkChildRegistered_##name                                  \
        = ::qktest::registerChild(#name, &qkChild_##name);                                       \
    static int qkChild_##name([[maybe_unused]] const std::vector<std::string> &args)
