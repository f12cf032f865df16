#pragma once

#include <cstdint>

// The calling thread's waiting window work, as a long run on the user-interface thread sees it.
//
// During a Lumaro run the viewer's windows take no user input, and remote, DDE and timer work is
// held until the run ends: a command dispatched from inside the run could load another test
// over the one being processed. So this queue serves painting only. DispatchOne delivers the
// thread's pending repaint requests (Qt's posted update requests) and nothing else: user input,
// the platform bridge's socket notifier (messages from other programs and posted platform
// messages, DDE included), Qt and platform timers and every other posted event stay queued and
// run, in their order, once the normal event loop runs again.
//
// IsEmpty and Wait keep to the same scope: IsEmpty tells whether a repaint waits, so that a
// loop of "while not empty, dispatch one" ends. Wait is not for use during a run: it returns at
// once when a repaint waits, else it blocks until a message arrives in the thread's platform
// queue, which it leaves there for the normal loop (the platform answers messages that other
// programs send meanwhile, as any wait of the thread does).
//
// User-interface thread only; a QApplication must exist.
class MessageQueue
{
public:
    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue &) = delete;
    MessageQueue &operator=(const MessageQueue &) = delete;

    // True when no repaint request waits for the calling thread. Nothing is served or lost: Qt
    // has no look at its posted events that leaves them queued, so the waiting requests are
    // taken and posted again, behind other low-priority events (repaints do not depend on that
    // order).
    bool IsEmpty() const;
    // Serves the waiting repaint requests; does nothing when none waits.
    void DispatchOne();
    // Returns when a repaint waits or a message has arrived for the thread's platform queue.
    void Wait() const;

    // Ends the program with the assertion text "invar_ == INVAR" when the object is no longer
    // (or never was) a living queue; every operation checks first.
    void CheckInvariant() const;

    static constexpr std::uint32_t INVAR = 0x5AA5;

private:
    std::uint32_t invar_;
};
