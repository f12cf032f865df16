#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Date and time texts. Local time comes from platform/clock.h (time-zone database, daylight saving
// included), so tests can fix both the clock and the zone.

// A moment in Coordinated Universal Time, as a file time converts: month 1 to 12, dayOfWeek 0
// (Sunday) to 6.
struct SystemTime
{
    std::uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// The UTC record of a moment given in seconds since 1970-01-01 UTC. Moments outside the years
// 0 to 65535 are clamped to that range; milliseconds are clamped to 0 to 999.
SystemTime SystemTimeFromEpoch(std::int64_t secondsSinceEpoch, int milliseconds = 0);

// The current local date and time in the C library's ctime form without its line end, for
// example "Wed Dec 31 23:59:59 2008".
std::string CTimeText();

// The current local time as yyyymmddhhmmss (14 digits).
std::string LocalStampText();
// The current local date as yyyymmdd.
std::string LocalDateText();
// The current local time of day as hhmmss.
std::string LocalTimeText();

// True when stamp is exactly 14 decimal digits (yyyymmddhhmmss).
bool IsStampText(std::string_view stamp);

// A yyyymmddhhmmss stamp shown as "mm/dd/yyyy  hh:mm:ss"; the seconds field takes everything from
// the 13th character on. A short or corrupt stamp is shown with whatever each field holds, and
// fields past the end of the text are empty: "2008123" gives "12/3/2008  ::" and "" gives
// "//  ::". Use IsStampText to tell a proper stamp.
std::string FormatStampText(std::string_view stamp);

// The UTC record converted to local time (date and daylight saving included) and shown in
// form 0 as "mm/dd/yy  hh:mm:ss" (yy is the year modulo 100) or in form 1 as
// "Day Mon dd  hh:mm:ss yyyy" (day names "Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat").
// A record that is not a real moment (a field out of range, a day past its month's end, a
// dayOfWeek above 6) cannot be converted: its fields are then shown as they stand, with "???" for
// a month or day of the week out of range. Any other form gives nullopt.
std::optional<std::string> FormatSystemTimeText(const SystemTime &utc, int form);
