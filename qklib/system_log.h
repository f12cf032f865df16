#pragma once

#include "qklib/export.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The system log: every program of the suite hands its messages to QKLogSystemMessage, which
// only queues them in the calling process; the Logger timer writes the queue into the log
// file. Two queues alternate, so messages that arrive while one is written go into the other.
namespace qklib {

inline constexpr std::size_t LogRecordSize = 376;
inline constexpr std::size_t LogStampOffset = 2;
inline constexpr std::size_t LogStampSize = 17;
inline constexpr std::size_t LogTextOffset = 19;
inline constexpr std::size_t LogTextSize = 256;
inline constexpr std::size_t LogSourceOffset = 275;
inline constexpr std::size_t LogSourceSize = 101;

// A record as it is queued: zero-filled, the texts cut to their fields (each keeps a
// terminator), the code in PC order at 0.
std::string MakeLogRecord(const char *text, std::uint16_t code, const char *source,
                          const char *stamp);

// The life of this process's log, run by attach and detach. Starting gives empty queues.
// Stopping writes what is still queued once more when the log lock is free (to the file found
// at attach or at the last tick: the settings store may be gone at process exit) and then drops
// the queues.
void startSystemLog();
void stopSystemLog();

// At attach: makes the log file when it is missing, unless the log lock is held.
void createLogFileAtAttach();

// The Logger timer's procedure: writes the queues into the log file and shows an error box
// when that fails.
void LoggerTimerProc();

} // namespace qklib

// Queues a message for the next Logger tick: text and source may be null; a null time stamp
// means now (local time, yyyymmddhhmmss). Always 0.
QK_EXPORT std::int32_t QKLogSystemMessage(const char *text, std::int16_t code, const char *source,
                                          const char *stamp);

// Locks the system log for all processes (lock non-zero) or unlocks it (0). Locking answers 0
// when the log is locked already (nothing changes) and 1 when this call took it, also from a
// holder that took it through this library and has ended (said in the debugger output);
// unlocking always answers 1, whoever held the lock. Without shared state (a refused attach)
// the answer is 0.
QK_EXPORT std::int32_t QKLockSystemLog(std::uint8_t lock);
