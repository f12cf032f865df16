#include "qklib/system_log.h"

#include "qklib/log_file.h"
#include "qklib/segments.h"

#include "platform/atomic_bytes.h"
#include "platform/debug_output.h"
#include "platform/file_handle.h"
#include "platform/message_box.h"
#include "platform/process_identity.h"
#include "platform/session.h"
#include "platform/session_lock.h"
#include "support/byte_order.h"
#include "support/date_text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qklib {
namespace {

// The log of this process. Held through a plain pointer that attach and detach set and clear:
// the library leaves nothing for the C++ runtime to destroy at exit, when detach still needs
// the queues for its last flush.
struct LogState
{
    // Guards the queues and the flag: programs may log from any thread, while the timer
    // writes in the thread that loaded the library.
    std::mutex mutex;
    std::deque<std::string> queues[2];
    int filling = 0; // the queue that QKLogSystemMessage appends to
    // The file found at attach or at the last tick, for the flush at detach.
    std::filesystem::path lastLogPath;
    // What this process has checked of the log file, so an append reads only what is new.
    LogFileCheck checked;
    // Set while a tick runs, its error box included: a box runs a message loop, and a tick
    // that came through it would flush under the first one and raise a box over it.
    std::atomic<bool> tickRunning = false;
};

LogState *logState = nullptr;

// The log lock byte of the control block is what every program of the suite takes (0 to its
// value in one atomic step) before it changes or moves the log, and a log viewer holds it on
// purpose for as long as it likes. A byte alone cannot tell a holder that died from one that is
// slow, so whoever takes it through this library also names itself in the holder record, a small
// session file beside it: the process id with the process's start time (a reused id is no match)
// and the value it put into the byte. A taker that finds the byte set and its named holder gone
// takes the lock over and says so in the debugger output. A byte set with no holder named (a
// program that sets it without this library) is never taken over.
//
// The record and the byte change together under a session lock, so a taker never reads the
// record half way through another's take. Each step leaves a state that a kill at that moment
// cannot make stuck: a take names itself before setting the byte (killed in between: the byte is
// free), a release clears the byte before the record (killed in between: the byte is free).
constexpr std::string_view HolderGuardName = "qklib-log-lock";
constexpr std::size_t HolderRecordSize = 16;

struct LogLockHolder
{
    platform::ProcessIdentity process; // pid 0: nobody
    std::uint8_t value = 0;
};

// Nothing when the session folder cannot hold the record.
std::optional<platform::FileHandle> openHolderRecord()
{
    try {
        return platform::FileHandle::openOrCreate(platform::sessionSubdir("qklib")
                                                  / "log-lock-holder");
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// An empty or short record (made just now, or never written) names nobody.
LogLockHolder readHolder(const platform::FileHandle &record)
{
    std::string bytes(HolderRecordSize, '\0');
    if (!record.readAt(0, bytes))
        return {};
    LogLockHolder holder;
    holder.process.pid = static_cast<platform::ProcessId>(qkbytes::readLE32(bytes, 0));
    holder.value = static_cast<std::uint8_t>(bytes[4]);
    holder.process.startTime
            = qkbytes::readLE32(bytes, 8) | std::uint64_t {qkbytes::readLE32(bytes, 12)} << 32;
    return holder;
}

// One write of 16 bytes: a kill never leaves half a record.
void writeHolder(platform::FileHandle &record, const LogLockHolder &holder)
{
    std::string bytes(HolderRecordSize, '\0');
    qkbytes::writeLE32(bytes.data(), 0, static_cast<std::uint32_t>(holder.process.pid));
    bytes[4] = static_cast<char>(holder.value);
    qkbytes::writeLE32(bytes.data(), 8, static_cast<std::uint32_t>(holder.process.startTime));
    qkbytes::writeLE32(bytes.data(), 12,
                       static_cast<std::uint32_t>(holder.process.startTime >> 32));
    record.writeAt(0, bytes);
}

// Takes the log lock byte with the value (not 0) for this process: from 0, or from a holder that
// has ended. False when it is held by a running process or by a program that names no holder.
bool takeLogLock(std::uint8_t *byte, std::uint8_t value)
{
    std::optional<platform::ProcessId> takenFrom;
    bool taken = false;
    try {
        platform::SessionLock guard(HolderGuardName);
        std::optional<platform::FileHandle> record = openHolderRecord();
        const LogLockHolder self {platform::currentProcessIdentity(), value};
        const std::uint8_t current = platform::loadByte(byte);
        if (current == 0) {
            if (record)
                writeHolder(*record, self);
            taken = platform::compareExchange(byte, 0, value);
            // Otherwise a program that takes the byte without this library got it first.
            if (!taken && record)
                writeHolder(*record, {});
        } else if (record) {
            const LogLockHolder holder = readHolder(*record);
            if (holder.process.pid != 0 && holder.value == current
                && !platform::isRunning(holder.process)) {
                writeHolder(*record, self);
                taken = platform::compareExchange(byte, current, value);
                if (taken)
                    takenFrom = holder.process.pid;
                else
                    writeHolder(*record, {});
            }
        }
    } catch (const std::exception &) {
        // Without the session lock no holder can be named or checked; the byte alone still
        // keeps writers apart.
        taken = platform::compareExchange(byte, 0, value);
    }
    if (takenFrom)
        platform::debugOutput("QKLib32: the system log lock of process "
                              + std::to_string(*takenFrom)
                              + ", which has ended, is taken over by process "
                              + std::to_string(platform::currentProcessId()));
    return taken;
}

// Gives the byte back. With onlyIfOwn, only while the record still names this process: a lock
// that another program freed by hand and took since stays with its new holder.
void releaseLogLock(std::uint8_t *byte, bool onlyIfOwn)
{
    try {
        platform::SessionLock guard(HolderGuardName);
        std::optional<platform::FileHandle> record = openHolderRecord();
        if (onlyIfOwn && record) {
            const LogLockHolder holder = readHolder(*record);
            if (holder.process.pid != 0 && holder.process != platform::currentProcessIdentity())
                return;
        }
        platform::clear(byte);
        if (record)
            writeHolder(*record, {});
    } catch (const std::exception &) {
        platform::clear(byte);
    }
}

// The log lock for the span of one write, taken with the value 1.
class LogLock
{
public:
    LogLock()
    {
        ControlBlock block = controlBlock();
        if (block.isValid() && takeLogLock(block.logLockByte(), 1))
            byte_ = block.logLockByte();
    }
    ~LogLock()
    {
        if (byte_ != nullptr)
            releaseLogLock(byte_, true);
    }
    LogLock(const LogLock &) = delete;
    LogLock &operator=(const LogLock &) = delete;

    bool held() const { return byte_ != nullptr; }

private:
    std::uint8_t *byte_ = nullptr;
};

enum class FileSource { Settings, LastKnown };

// Writes the queue that does not fill (the caller holds the log lock). Its messages leave the
// queue only once the file holds them, header and stamps included; on any failure all of them
// stay for a later tick. The settings name the file at a tick; at detach the file found before
// is used, and only when it is there.
int FlushLogQueue(LogState &state, FileSource source)
{
    std::vector<std::string> records;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        const std::deque<std::string> &queue = state.queues[1 - state.filling];
        records.assign(queue.begin(), queue.end());
    }
    if (records.empty())
        return LogFileDone;

    std::filesystem::path path;
    if (source == FileSource::Settings) {
        const std::optional<LogFileLocation> location = GetLogFileName();
        if (!location) {
            state.lastLogPath.clear();
            return LogFileCannotOpen;
        }
        state.lastLogPath = location->path;
        if (CreateLogFile(*location) != 1)
            return LogFileCannotOpen;
        path = location->path;
    } else {
        if (state.lastLogPath.empty() || !logFileExists(state.lastLogPath))
            return LogFileCannotOpen;
        path = state.lastLogPath;
    }

    const int result = appendLogRecords(path, records, state.checked);
    if (result == LogFileDone) {
        // Only the timer takes from this queue and nobody appends to it, so its first
        // records are the ones just written.
        std::lock_guard<std::mutex> lock(state.mutex);
        std::deque<std::string> &queue = state.queues[1 - state.filling];
        queue.erase(queue.begin(),
                    queue.begin()
                            + static_cast<std::ptrdiff_t>(std::min(records.size(), queue.size())));
    }
    return result;
}

// What a tick writes: first what an earlier failed write left in the queue that does not
// fill, since it is older than anything else; then, when that is done, the filling queue,
// after making the other queue the filling one.
int writeQueues(LogState &state, FileSource source)
{
    bool leftovers = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        leftovers = !state.queues[1 - state.filling].empty();
    }
    if (leftovers) {
        if (int result = FlushLogQueue(state, source); result != LogFileDone)
            return result;
    }
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.queues[state.filling].empty())
            return LogFileDone;
        state.filling = 1 - state.filling;
    }
    return FlushLogQueue(state, source);
}

void ShowLogFileError(int code)
{
    static constexpr std::string_view texts[] = {
            "File not found or error opening/creating file",
            "File invalid (not a recognized Korvath file)",
            "File type incorrect (did not match input parameter)",
            "File corrupt (checksum failed)",
            "Error reading from file",
            "Error writing to file",
            "Error resetting file attributes",
    };
    const std::string_view text = code >= 1 && code <= 7 ? texts[code - 1] : "Unknown error";
    platform::messageBox(text, "Log File Error", platform::MB_OK | platform::MB_ICONSTOP);
}

class TickGuard
{
public:
    explicit TickGuard(LogState &state)
        : state_(state)
        , entered_(!state.tickRunning.exchange(true))
    { }
    ~TickGuard()
    {
        if (entered_)
            state_.tickRunning = false;
    }
    TickGuard(const TickGuard &) = delete;
    TickGuard &operator=(const TickGuard &) = delete;

    bool entered() const { return entered_; }

private:
    LogState &state_;
    bool entered_;
};

// Copies at most the field's size less one byte, so the field keeps its terminator.
void putText(std::string &record, std::size_t offset, std::size_t size, std::string_view text)
{
    record.replace(offset, std::min(text.size(), size - 1), text.substr(0, size - 1));
}

std::string_view textOf(const char *text, std::size_t limit)
{
    if (text == nullptr)
        return {};
    // Never read beyond what the field can take: the caller's text may be unterminated.
    const void *end = std::memchr(text, '\0', limit);
    return {text,
            end != nullptr ? static_cast<std::size_t>(static_cast<const char *>(end) - text)
                           : limit};
}

} // namespace

std::string MakeLogRecord(const char *text, std::uint16_t code, const char *source,
                          const char *stamp)
{
    std::string record(LogRecordSize, '\0');
    qkbytes::writeLE16(record.data(), 0, code);
    putText(record, LogTextOffset, LogTextSize, textOf(text, LogTextSize - 1));
    putText(record, LogSourceOffset, LogSourceSize, textOf(source, LogSourceSize - 1));
    const std::string now = stamp == nullptr ? LocalStampText() : std::string();
    putText(record, LogStampOffset, LogStampSize,
            stamp != nullptr ? textOf(stamp, LogStampSize - 1) : std::string_view(now));
    return record;
}

void startSystemLog()
{
    delete logState;
    logState = new LogState;
}

void stopSystemLog()
{
    LogState *state = logState;
    if (state == nullptr)
        return;
    // No last flush while a tick runs (unloaded from inside its error box) or without the
    // shared block; no box either, the program is going.
    bool tickRunning = false;
    {
        TickGuard tick(*state);
        tickRunning = !tick.entered();
        if (!tickRunning && isAttached()) {
            try {
                LogLock lock;
                if (lock.held())
                    writeQueues(*state, FileSource::LastKnown);
            } catch (const std::exception &) {
                // Detach runs in the loader and must not throw; the messages are lost.
            }
        }
    }
    logState = nullptr;
    // A tick that is still running keeps using the state; it is left to it rather than freed
    // under it.
    if (!tickRunning)
        delete state;
}

void createLogFileAtAttach()
{
    if (logState == nullptr || !isAttached())
        return;
    try {
        const std::optional<LogFileLocation> location = GetLogFileName();
        if (!location)
            return;
        logState->lastLogPath = location->path;
        if (logFileExists(location->path))
            return;
        // A writer or a program that moves the log holds the lock; the next write makes the
        // file then.
        LogLock lock;
        if (lock.held())
            CreateLogFile(*location);
    } catch (const std::exception &error) {
        // Attach runs in the loader and must not throw; the next write makes the file.
        platform::debugOutput(std::string("QKLib32: cannot make the system log file: ")
                              + error.what());
    }
}

void LoggerTimerProc()
{
    LogState *state = logState;
    if (state == nullptr || !isAttached())
        return;
    TickGuard tick(*state);
    if (!tick.entered())
        return;
    int result = LogFileDone;
    {
        LogLock lock;
        if (!lock.held())
            return;
        result = writeQueues(*state, FileSource::Settings);
    }
    // Shown once the lock is given back, so that a box waiting for the user holds up no other
    // program's log; the tick guard keeps this process from writing until it is closed.
    if (result > 0)
        ShowLogFileError(result);
}

} // namespace qklib

QK_EXPORT std::int32_t QKLogSystemMessage(const char *text, std::int16_t code, const char *source,
                                          const char *stamp)
{
    qklib::LogState *state = qklib::logState;
    if (state == nullptr)
        return 0;
    std::string record
            = qklib::MakeLogRecord(text, static_cast<std::uint16_t>(code), source, stamp);
    std::lock_guard<std::mutex> lock(state->mutex);
    state->queues[state->filling].push_back(std::move(record));
    return 0;
}
QK_EXPORT_ALIAS(QKLogSystemMessage)

QK_EXPORT std::int32_t QKLockSystemLog(std::uint8_t lock)
{
    qklib::ControlBlock block = qklib::controlBlock();
    if (!block.isValid())
        return 0;
    if (lock == 0) {
        // Also the way to free a log left locked by a program that names no holder.
        qklib::releaseLogLock(block.logLockByte(), false);
        return 1;
    }
    return qklib::takeLogLock(block.logLockByte(), lock) ? 1 : 0;
}
QK_EXPORT_ALIAS(QKLockSystemLog)
