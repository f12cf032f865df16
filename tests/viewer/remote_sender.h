#pragma once

// Requests to the running viewer from another process: the test executable started as a child
// that binds the interface library as the suite's programs do, finds program 3 and sends it one
// message (a path in a transmit slot, plain numbers, or a buffer pointer), and writes down how
// the send ended. While the child runs, the test's thread reads its messages, as the viewer's
// loop would.

#include "platform/message_queue.h"
#include "platform/process.h"
#include "tests/common/session_fixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace remotetest {

struct Answer
{
    platform::SendStatus status = platform::SendStatus::Failed;
    std::int32_t value = 0;
    std::int32_t slot = -1; // the slot the child filled, or -1
    bool done = false; // the child wrote its answer
};

// Runs the message loop of this thread (the platform's and Qt's) until the child has ended.
inline void pumpUntilEnded(platform::Process &child, int timeoutMs = 30000)
{
    const bool ended = qktest::waitFor(
            [&] {
                platform::processPendingMessages();
                QCoreApplication::processEvents();
                return child.wait(0) == platform::Process::Wait::Exited;
            },
            timeoutMs);
    EXPECT_TRUE(ended) << "the sending process did not end";
    if (!ended)
        child.kill();
}

inline Answer readAnswer(const std::filesystem::path &file)
{
    Answer answer;
    std::ifstream in(file);
    int status = 0;
    if (in >> status >> answer.value >> answer.slot) {
        answer.status = static_cast<platform::SendStatus>(status);
        answer.done = true;
    }
    return answer;
}

// The child "remoteSender" (remote_hub_test.cpp): args are the answer file, the kind ("slot",
// "plain" or "pointer"), the message, and then the slot text or wParam and lParam.
inline Answer sendFromAnotherProcess(const std::filesystem::path &answerFile,
                                     const std::vector<std::string> &args)
{
    std::filesystem::remove(answerFile);
    std::vector<std::string> all {answerFile.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::optional<platform::Process> child = qktest::startChild("remoteSender", all);
    EXPECT_TRUE(child) << "cannot start the sending process";
    if (!child)
        return {};
    pumpUntilEnded(*child);
    return readAnswer(answerFile);
}

} // namespace remotetest
