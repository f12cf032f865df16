/*
 * A process announces that it is idle by leaving a marker file in the session's "idle" folder, and
 * a starter polls for that file. The file name joins the pid with the start time from /proc, so
 * both sides work out the same path on their own, and a later process with the same pid does not
 * inherit the mark. Either side must therefore read the process state before it can name the file.
 */
#include "platform/input_idle.h"

#include "platform/files.h"
#include "platform/message_internal.h"
#include "platform/session.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace platform {
namespace {

struct ProcessState
{
    char state = '?';
    std::string startTime; // clock ticks since boot: tells a process from a later one of its pid
};

std::optional<ProcessState> readProcessState(ProcessId process)
{
    if (process <= 0)
        return std::nullopt;
    auto stat = readWholeFile("/proc/" + std::to_string(process) + "/stat", 4096);
    if (!stat)
        return std::nullopt;
    // The command name in parentheses may hold blanks and ')'; the fields follow the last ')'.
    std::size_t close = stat->rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat->substr(close + 1));
    ProcessState result;
    std::string field;
    // Counting begins at the state letter, the third field of the line, so index 19 is field 22,
    // the start time.
    for (int index = 0; fields >> field; ++index) {
        if (index == 0)
            result.state = field.empty() ? '?' : field[0];
        if (index == 19) {
            result.startTime = field;
            return result;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> markerPath(ProcessId process, const ProcessState &state)
{
    try {
        return sessionSubdir("idle") / (std::to_string(process) + "-" + state.startTime);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

void markInputIdle()
{
    static std::mutex mutex;
    static std::string markedIn; // the session the mark was made in
    std::lock_guard lock(mutex);
    // The session key is kept rather than a plain flag, so a process moved to another session
    // marks itself there too. A failed write leaves it unchanged and the next call tries again.
    std::string key = detail::sessionEnvironmentKey();
    if (!markedIn.empty() && markedIn == key)
        return;
    auto state = readProcessState(currentProcessId());
    if (!state)
        return;
    auto path = markerPath(currentProcessId(), *state);
    if (path && replaceFile(*path, std::to_string(currentProcessId())))
        markedIn = key;
}

InputIdle waitForInputIdle(ProcessId process, int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        auto state = readProcessState(process);
        if (!state)
            return InputIdle::Failed;
        auto path = markerPath(process, *state);
        if (!path)
            return InputIdle::Failed;
        // Looked for before the state and the timeout are judged: a marked process that is now a
        // zombie still counts as idle, and a timeout of 0 still gets one look.
        if (entryExists(*path))
            return InputIdle::Idle;
        if (state->state == 'Z' || state->state == 'X')
            return InputIdle::Failed;
        if (timeoutMs >= 0
            && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return InputIdle::Timeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace platform
