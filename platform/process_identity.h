#pragma once

#include "platform/process.h"

#include <cstdint>
#include <optional>

// A process named so that it can be told from a later one that got the same id: its id and the
// time it started (the kernel's count since boot). A record that outlives its writer (the holder
// of a lock written into a shared file) is checked against the running processes through it.
namespace platform {

struct ProcessIdentity
{
    ProcessId pid = 0;
    // 0 when the system did not tell; such an identity is matched by its id alone.
    std::uint64_t startTime = 0;
    bool operator==(const ProcessIdentity &) const = default;
};

ProcessIdentity currentProcessIdentity();
// The identity of the running process with that id; nothing when there is none.
std::optional<ProcessIdentity> processIdentity(ProcessId pid);

// True while the process runs: false when no process has the id, when the process with that id
// started at another time (the id was given again), and when it has ended and only waits for its
// parent to collect it.
bool isRunning(const ProcessIdentity &identity);

} // namespace platform
