#pragma once

#include "platform/message_queue.h"
#include "platform/window.h"

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qktest {

// A window destroyed at the end of the scope, so that no test leaves one behind for the next.
class ScopedWindow
{
public:
    ScopedWindow(const std::string &className, const std::string &title,
                 platform::WindowProcedure procedure)
        : handle_(platform::createWindow(className, title, std::move(procedure)))
    { }
    ~ScopedWindow()
    {
        if (handle_)
            platform::destroyWindow(handle_);
    }
    ScopedWindow(const ScopedWindow &) = delete;
    ScopedWindow &operator=(const ScopedWindow &) = delete;

    platform::WindowHandle handle() const { return handle_; }

private:
    platform::WindowHandle handle_ = 0;
};

// Runs the calling thread's messages until the predicate holds or the time runs out.
inline bool pumpUntil(const std::function<bool()> &predicate, int timeoutMs = 10000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!predicate()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        platform::waitMessage(static_cast<int>(std::min<long>(left.count(), 50)));
        platform::processPendingMessages();
    }
    return true;
}

// What a window procedure was given, in order.
struct Recorder
{
    std::vector<platform::Message> messages;
    platform::WindowProcedure procedure(std::int32_t answer = 0)
    {
        return [this, answer](const platform::Message &m) {
            messages.push_back(m);
            return answer;
        };
    }
    std::vector<std::uint32_t> numbers() const
    {
        std::vector<std::uint32_t> out;
        for (const auto &m : messages)
            out.push_back(m.message);
        return out;
    }
};

} // namespace qktest
