#pragma once

#include "platform/process.h"

// "Input idle": a started program is ready for requests once its main thread first waits for
// messages. The message reads of the main thread mark it; a toolkit whose event loop waits
// elsewhere calls markInputIdle when that loop first runs. A starter waits for the mark of the
// process it started.
namespace platform {

// Marks this process as idle in the session (once; later calls cost next to nothing).
void markInputIdle();

enum class InputIdle {
    Idle, // the process has waited for messages
    Timeout, // it is still running but has not yet waited
    Failed, // there is no such process, or it ended without ever waiting
};

// timeoutMs < 0 waits as long as the process runs.
InputIdle waitForInputIdle(ProcessId process, int timeoutMs);

} // namespace platform
