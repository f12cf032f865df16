#pragma once

#include "platform/message.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The seam between the window table (window.cpp) and the thread queues (message_queue.cpp).
// Not for use outside platform/.
namespace platform::detail {

class ThreadQueue;

// A window of this process, as the queues need it.
struct LocalWindow
{
    WindowHandle handle = 0;
    std::shared_ptr<const WindowProcedure> procedure;
    std::weak_ptr<ThreadQueue> owner;
    std::uint32_t ownerThread = 0;
};

// window.cpp
std::optional<LocalWindow> findLocalWindow(WindowHandle handle);
// Destroys every window of a thread whose queue is going away.
void destroyWindowsOfThread(std::uint32_t threadId);

// message_queue.cpp
struct QueueIdentity
{
    std::shared_ptr<ThreadQueue> queue;
    std::uint32_t threadId = 0;
    std::uint32_t endpoint = 0; // 0 when the thread cannot be reached from other processes
};
// The calling thread's queue, made on first use; its endpoint lives in the current session.
QueueIdentity currentQueueIdentity();
// Forgets the timers and the posted messages of a window that is being destroyed (called by
// its owner thread).
void killWindowTimers(WindowHandle handle);
// Answers the call of a window procedure the way dispatch does: exceptions are caught,
// reported to the debugger output and answer 0.
std::int32_t callProcedure(const WindowProcedure &procedure, const Message &message);

// A key that changes when the process is pointed at another session (tests do that between
// cases), so that per-session state can be made anew. Cheaper than resolving the folder.
std::string sessionEnvironmentKey();

void debugText(const std::string &text);

} // namespace platform::detail
