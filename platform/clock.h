#pragma once

#include <cstdint>
#include <functional>

// Time as the suite's programs see it: a 32-bit millisecond tick count that wraps after 49.7
// days, and local time with the day of the week. Tests replace either source.
namespace platform {

struct LocalTime
{
    int year = 1970;
    int month = 1;       // 1 to 12
    int day = 1;         // 1 to 31
    int hour = 0;        // 0 to 23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 4;   // 0 Sunday to 6 Saturday
};

// Milliseconds since an arbitrary start (monotonic), modulo 2^32.
std::uint32_t tickCount();

// Wrap-safe tick arithmetic: the time from start to now, and whether now has reached a deadline
// (valid while the two are less than 2^31 ms apart).
inline std::uint32_t ticksElapsed(std::uint32_t start, std::uint32_t now)
{
    return now - start;
}
inline bool tickReached(std::uint32_t now, std::uint32_t deadline)
{
    return static_cast<std::int32_t>(now - deadline) >= 0;
}

// The current local time (time-zone database, daylight saving included).
LocalTime localNow();

// A moment given as seconds since 1970-01-01 UTC, in local time.
LocalTime toLocalTime(std::int64_t secondsSinceEpoch, int millisecond = 0);

// Seconds since the epoch of the current moment (the same source as localNow).
std::int64_t epochSecondsNow();

// Test hooks: replace a source, or pass an empty function to restore the real one.
void setTickSourceForTest(std::function<std::uint32_t()> source);
void setEpochSourceForTest(std::function<std::int64_t()> source);

} // namespace platform
