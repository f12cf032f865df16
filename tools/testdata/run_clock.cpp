/*
 * Turns seconds since the run's start into a date and time of day, and that into either of two
 * stamp forms. runClock counts hundredths from midnight of the start day, so whole days divide
 * off, and goes through a plain day number to get the date across month and year ends. Both stamp
 * functions read the ClockTime it fills and store multi-byte numbers high byte first.
 */
#include "tools/testdata/run_clock.h"

#include <cmath>

namespace qktestdata {
namespace {

constexpr int StartYear = 2024;
constexpr int StartMonth = 3;
constexpr int StartDay = 14;
constexpr std::int64_t StartHundredths = (11 * 3600 + 58 * 60 + 30) * 100;
constexpr std::int64_t HundredthsPerDay = 24 * 3600 * 100;
constexpr std::int32_t UnixEpochJulianDay = 2440588;

// Days since 1 January 1970 of a date of the Gregorian calendar, and back.
std::int32_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Years start in March here, so a leap day comes last and month lengths follow a pattern of
    // 153 days per five months. 14 March 2024 is day 13 of year 24 in era 5, which gives 19796.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int32_t z, int &y, int &m, int &d)
{
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // January and February are months 10 and 11 of the March-based year, so they belong to the
    // next calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

} // namespace

ClockTime runClock(double secondsSinceStart)
{
    const std::int64_t total = StartHundredths + std::llround(secondsSinceStart * 100.0);
    const std::int32_t days = static_cast<std::int32_t>(total / HundredthsPerDay);
    ClockTime time;
    time.hundredthsOfDay = static_cast<std::uint32_t>(total % HundredthsPerDay);
    const std::int32_t unixDay = daysFromCivil(StartYear, StartMonth, StartDay) + days;
    time.julianDay = unixDay + UnixEpochJulianDay;
    civilFromDays(unixDay, time.year, time.month, time.day);
    // For the start day, 2460384 + 1 leaves 4 modulo 7, which gives 5, Thursday.
    time.dayOfWeek = static_cast<int>((time.julianDay + 1) % 7) + 1;
    std::uint32_t t = time.hundredthsOfDay;
    time.hundredths = static_cast<int>(t % 100);
    t /= 100;
    time.second = static_cast<int>(t % 60);
    t /= 60;
    time.minute = static_cast<int>(t % 60);
    time.hour = static_cast<int>(t / 60);
    return time;
}

ControllerStamp brokenDownStamp(const ClockTime &time)
{
    ControllerStamp stamp {};
    // Hours 0 and 12 both become 12 and 13 becomes 1; the flag in byte 2 keeps the halves of the
    // day apart.
    const int hour12 = time.hour % 12 == 0 ? 12 : time.hour % 12;
    stamp[0] = static_cast<std::uint8_t>(time.hundredths >> 8);
    stamp[1] = static_cast<std::uint8_t>(time.hundredths);
    stamp[2] = time.hour >= 12 ? 1 : 0;
    stamp[3] = static_cast<std::uint8_t>(time.second);
    stamp[4] = static_cast<std::uint8_t>(time.minute);
    stamp[5] = static_cast<std::uint8_t>(hour12);
    stamp[6] = static_cast<std::uint8_t>(time.dayOfWeek);
    stamp[7] = static_cast<std::uint8_t>(time.day);
    stamp[8] = static_cast<std::uint8_t>(time.month);
    stamp[9] = static_cast<std::uint8_t>(time.year < 2000 ? time.year - 1900 : time.year - 2000);
    stamp[10] = static_cast<std::uint8_t>(time.year >> 8);
    stamp[11] = static_cast<std::uint8_t>(time.year);
    return stamp;
}

ControllerStamp packedStamp(const ClockTime &time)
{
    ControllerStamp stamp {};
    // A broken-down stamp from runClock begins with 0, as its hundredths stay below 100, so this
    // first byte tells the two forms apart.
    stamp[0] = 0x7F;
    stamp[1] = stamp[2] = stamp[3] = 0xFF;
    const std::uint32_t t = time.hundredthsOfDay;
    const auto day = static_cast<std::uint32_t>(time.julianDay);
    for (int i = 0; i < 4; ++i) {
        stamp[4 + i] = static_cast<std::uint8_t>(t >> (24 - 8 * i));
        stamp[8 + i] = static_cast<std::uint8_t>(day >> (24 - 8 * i));
    }
    return stamp;
}

} // namespace qktestdata
