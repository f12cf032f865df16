/*
 * Answers time questions from the system clocks unless a test has installed a replacement source,
 * which is then asked instead. One mutex guards both replacements and stays held while a
 * replacement runs, so a replacement must not call back into the functions here that take it.
 * Local times are built by toLocalTime, whether the seconds are real or injected.
 */
#include "platform/clock.h"

#include <ctime>
#include <mutex>

namespace platform {
namespace {

std::mutex sourceMutex;
std::function<std::uint32_t()> tickSource;
std::function<std::int64_t()> epochSource;

} // namespace

std::uint32_t tickCount()
{
    {
        std::lock_guard lock(sourceMutex);
        if (tickSource)
            return tickSource();
    }
    timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u
                       + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // Keeps the low 32 bits: 4294967301 ms comes back as 5, which the unsigned subtraction in
    // ticksElapsed absorbs.
    return static_cast<std::uint32_t>(ms);
}

std::int64_t epochSecondsNow()
{
    {
        std::lock_guard lock(sourceMutex);
        if (epochSource)
            return epochSource();
    }
    return static_cast<std::int64_t>(::time(nullptr));
}

LocalTime toLocalTime(std::int64_t secondsSinceEpoch, int millisecond)
{
    time_t t = static_cast<time_t>(secondsSinceEpoch);
    tm parts {};
    ::tzset();
    // A moment that cannot be broken down gives the default 1970-01-01, without the caller's
    // millisecond.
    if (!::localtime_r(&t, &parts))
        return LocalTime {};
    LocalTime out;
    out.year = parts.tm_year + 1900;
    out.month = parts.tm_mon + 1;
    out.day = parts.tm_mday;
    out.hour = parts.tm_hour;
    out.minute = parts.tm_min;
    out.second = parts.tm_sec;
    out.millisecond = millisecond;
    out.dayOfWeek = parts.tm_wday;
    return out;
}

LocalTime localNow()
{
    // Only the flag is read under the lock, because epochSecondsNow takes the same non-recursive
    // mutex.
    bool injected = false;
    {
        std::lock_guard lock(sourceMutex);
        injected = static_cast<bool>(epochSource);
    }
    if (injected)
        return toLocalTime(epochSecondsNow());
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return toLocalTime(ts.tv_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

void setTickSourceForTest(std::function<std::uint32_t()> source)
{
    std::lock_guard lock(sourceMutex);
    tickSource = std::move(source);
}

void setEpochSourceForTest(std::function<std::int64_t()> source)
{
    std::lock_guard lock(sourceMutex);
    epochSource = std::move(source);
}

} // namespace platform
