#pragma once

#include "platform/message.h"

#include <cstdint>
#include <functional>
#include <optional>

// Each thread that takes part in messaging has one queue. A message reaches a window only in
// its owner thread and only while that thread reads its messages (getMessage, peekMessage,
// waitMessage, processPendingMessages, or a sendMessage of its own that is waiting). The order
// in which a read hands messages out: messages sent to the thread are run first (inside the
// read, they never show as a result), then posted messages first in, first out, then the quit
// request, then timer ticks.
namespace platform {

enum class SendStatus {
    Answered, // the procedure ran; value is its answer
    NoWindow, // the target is no window, or its owner ended before it answered
    Timeout, // no answer within the time given (the owner may still run it later)
    Refused, // a pointer message for another process, which can never be honoured
    Failed, // this thread cannot reach other processes (session unusable)
};

struct SendResult
{
    SendStatus status = SendStatus::NoWindow;
    std::int32_t value = 0;
    bool answered() const { return status == SendStatus::Answered; }
};

// Sends a message and waits for the answer. To a window of the calling thread the procedure is
// called directly. Otherwise the message is run by the owner thread when it reads messages,
// while this thread still runs the messages that others send to it (two threads or processes
// that send to each other do not lock up). timeoutMs < 0 waits as long as the target lives.
SendResult sendMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                       std::int32_t lParam, int timeoutMs = -1);

// A message whose parameter is a buffer of the caller: the procedure sees it in
// Message::pointer (lParam is 0). Only a window of this process can take it; for a window of
// another process the answer is Refused and nothing is sent.
SendResult sendMessagePointer(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                              void *pointer, int timeoutMs = -1);

// Queues a message for the window's owner thread. Window 0 posts a thread message to the calling
// thread. False when the target is no window (or, for a pointer, not of this process).
bool postMessage(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                 std::int32_t lParam);
bool postMessagePointer(WindowHandle window, std::uint32_t message, std::uint32_t wParam,
                        void *pointer);

// Thread messages reach threads of this process only (the suite never posts to a thread of
// another program). A thread's id is the one currentThreadId gives in that thread.
std::uint32_t currentThreadId();
bool postThreadMessage(std::uint32_t threadId, std::uint32_t message, std::uint32_t wParam,
                       std::int32_t lParam);

// Asks the calling thread's loop to end: getMessage answers false with WM_QUIT (wParam the exit
// code) once no posted message is left.
void postQuitMessage(std::int32_t exitCode);

// Blocks until a message is there and removes it. False for WM_QUIT.
bool getMessage(Message &message);

enum class PeekMode { Keep, Remove };
// The next message without blocking; Keep leaves it in the queue.
bool peekMessage(Message &message, PeekMode mode = PeekMode::Remove);

// Waits until a message arrives: a posted message, the quit request, a due timer tick, or a
// message sent to the thread (which the wait has already run). timeoutMs < 0 waits without
// limit. True when something arrived, false when the time ran out.
bool waitMessage(int timeoutMs = -1);

// Runs the message in the procedure of its window (or the callback of its thread timer) and
// gives the answer. A procedure that throws answers 0; the exception is reported to the
// debugger output.
std::int32_t dispatchMessage(const Message &message);

// Runs everything that is pending now, without blocking: for loops that must stay responsive
// and for a toolkit's event loop. Each timer ticks at most once per call. False when WM_QUIT
// was met (it is removed; its exit code goes to *exitCode).
bool processPendingMessages(std::int32_t *exitCode = nullptr);

// Thread timers call their callback; window timers bring WM_TIMER (wParam the timer id) to the
// window's procedure. A timer ticks only while its thread reads messages, at most one tick of
// a timer is pending at a time, and the next is due one interval after the last was taken.
// Intervals below 10 ms count as 10 ms.
using TimerCallback = std::function<void(std::uint32_t timerId, std::uint32_t tickCount)>;

// A timer of a window of the calling thread; setting an existing id again restarts it with the
// new interval. Gives the id, or 0 (for id 0 or a window of another thread).
std::uint32_t setTimer(WindowHandle window, std::uint32_t timerId, std::uint32_t intervalMs);
// A thread timer; gives its new id (never 0).
std::uint32_t setThreadTimer(std::uint32_t intervalMs, TimerCallback callback);
// Window 0 ends a thread timer. False when there is no such timer in the calling thread.
bool killTimer(WindowHandle window, std::uint32_t timerId);

// For a toolkit's event loop: a descriptor that becomes readable when something arrives for the
// calling thread (watch it, then call processPendingMessages), and the time until the next
// timer of the thread is due (0 when one is due, nothing without timers).
int messageDescriptor();
std::optional<std::uint32_t> msUntilNextTimer();

} // namespace platform
