/*
 * Starts a program, waits until it is first idle for input or the time is up, and reports the
 * outcome as one number. An unresolvable path and a failed start give the same result.
 */
#include "support/process_start.h"

#include "platform/input_idle.h"
#include "platform/process.h"

#include <algorithm>
#include <limits>

std::int64_t CreateProcessAndWait(std::string_view programPath,
                                  const std::vector<std::string> &arguments,
                                  std::uint16_t showCommand, std::uint32_t timeoutMs)
{
    const auto program = platform::resolveProgramPath(programPath);
    if (!program)
        return PROCESS_START_FAILED;
    platform::StartOptions options;
    options.showValue = showCommand;
    auto process = platform::startProcess(*program, arguments, options);
    if (!process)
        return PROCESS_START_FAILED;

    // The wait takes a signed int in which -1 means endless, so a large time-out must be capped
    // before the cast: 3000000000 becomes 2147483647 ms, nearly 25 days. INFINITE_WAIT is tested
    // first, since the cap would make it finite.
    constexpr auto maxWait = static_cast<std::uint32_t>(std::numeric_limits<int>::max());
    const int wait
            = timeoutMs == INFINITE_WAIT ? -1 : static_cast<int>(std::min(timeoutMs, maxWait));
    const platform::InputIdle idle = platform::waitForInputIdle(process->id(), wait);
    // The program keeps running; the handle goes to the reaper, which collects it when it ends.
    process->detach();
    switch (idle) {
    case platform::InputIdle::Idle:
        return WAIT_OBJECT_0;
    case platform::InputIdle::Timeout:
        return WAIT_TIMEOUT;
    case platform::InputIdle::Failed:
        break;
    }
    return WAIT_FAILED;
}
