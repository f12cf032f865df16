// Attaching and detaching a process: run by the loader when a program loads and unloads the
// library (the shared object's constructor and destructor).
//
// A constructor cannot make the load fail, so a refused attach leaves the library loaded but
// unattached: nothing is mapped, isAttached() is false, every export answers as it does without
// shared state, and QKLibAttached() answers 0 so that a binding can report the library as not
// loadable and unload it again.

#include "qklib/control_block.h"
#include "qklib/export.h"
#include "qklib/segments.h"
#include "qklib/system_log.h"

#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/session_lock.h"

#include <cfenv>
#include <cstdint>
#include <exception>
#include <string>

namespace qklib {
namespace {

constexpr std::uint32_t LoggerIntervalMs = 3300;

// The Logger timer of this process; it lives in the thread that loaded the library.
std::uint32_t loggerTimerId = 0;

// Floating-point exceptions stay masked in every thread that runs the library: the suite's
// formula code expects quiet infinities and NaNs, never a trap.
void maskFloatingPointExceptions()
{
    fedisableexcept(FE_ALL_EXCEPT);
}

void loggerTick(std::uint32_t /*timerId*/, std::uint32_t /*tickCount*/)
{
    LoggerTimerProc();
}

enum class Refusal { None, Segments, Timer, Lock };

// Steps 2 to 6 of attach run under the session's attach lock, so two processes that load the
// library at the same moment can neither both initialise the shared state nor be counted as one.
Refusal attachUnderLock()
{
    platform::SessionLock lock(AttachLockName);
    if (!mapSegments())
        return Refusal::Segments;
    ControlBlock block = controlBlock();
    if (!block.hasSentinel()) {
        // The first process of this segment lifetime (or a block that lost its sentinel):
        // start the shared state from its first values.
        block.initialise();
        clearLiveBuffers();
    }
    loggerTimerId = platform::setThreadTimer(LoggerIntervalMs, &loggerTick);
    if (loggerTimerId == 0)
        return Refusal::Timer;
    block.setAttachCount(block.attachCount() + 1);
    setAttached(takeInstanceNumber());
    return Refusal::None;
}

void attachProcess()
{
    maskFloatingPointExceptions();
    clearAttached();
    startSystemLog();
    Refusal refusal = Refusal::Lock;
    try {
        refusal = attachUnderLock();
    } catch (const std::exception &error) {
        platform::debugOutput(std::string("QKLib32: attach failed: ") + error.what());
    }
    if (refusal == Refusal::None) {
        // Outside the attach lock: it reads the settings and writes a file, and other programs
        // that load the library need not wait for that.
        createLogFileAtAttach();
        return;
    }
    // A refused load counts as no attach: it only gives back what it mapped.
    if (loggerTimerId != 0) {
        platform::killTimer(0, loggerTimerId);
        loggerTimerId = 0;
    }
    clearAttached();
    unmapSegments();
    // Shown after the lock is given back, so a box waiting for the user never holds up other
    // programs that load the library.
    if (refusal == Refusal::Timer)
        platform::messageBox("Unable to create the Logger timer.", "Error",
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

void detachProcess()
{
    maskFloatingPointExceptions();
    // The timer's callback is code of this library, so it must not outlive an unload. At
    // process exit the thread's queue may be gone already; killTimer then has nothing to do.
    if (loggerTimerId != 0) {
        platform::killTimer(0, loggerTimerId);
        loggerTimerId = 0;
    }
    // What is still queued gets one last chance while the shared block is mapped.
    stopSystemLog();
    // This process's own loaded-test and playback memory is to be freed here as well, always and
    // not only by the last holder, once those parts keep any.
    if (isAttached()) {
        try {
            platform::SessionLock lock(AttachLockName);
            ControlBlock block = controlBlock();
            if (block.attachCount() > 0)
                block.setAttachCount(block.attachCount() - 1);
        } catch (const std::exception &error) {
            // The segments go away with the last holder anyway; only the count is stale.
            platform::debugOutput(std::string("QKLib32: cannot take the attach lock at detach: ")
                                  + error.what());
        }
    }
    clearAttached();
    unmapSegments();
}

// The loader runs these when a program loads and unloads the library.
[[gnu::constructor]] void libraryConstructor()
{
    attachProcess();
}

[[gnu::destructor]] void libraryDestructor()
{
    detachProcess();
}

} // namespace
} // namespace qklib

// 1 when this process's attach succeeded, 0 when the load was refused (a segment could not be
// mapped, the attach lock or the Logger timer could not be made). A binding that sees 0 reports
// the library as not loadable and unloads it, as it would for a failed load.
QK_EXPORT std::int32_t QKLibAttached()
{
    return qklib::isAttached() ? 1 : 0;
}
QK_EXPORT_ALIAS(QKLibAttached)
