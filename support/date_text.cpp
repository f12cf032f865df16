/*
 * Builds the suite's fixed-layout date texts and converts between epoch seconds and calendar
 * fields. CTimeText and the Local functions each read platform::localNow once and format what it
 * gives. FormatSystemTimeText takes a UTC record, such as SystemTimeFromEpoch makes, turns it back
 * into seconds, lets the platform apply the time zone and prints the result. daysFromCivil and
 * civilFromDays are inverses of each other and carry the two conversions.
 */
#include "support/date_text.h"

#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr std::array<const char *, 7> suiteDayNames
        = {"Sun", "Mon", "Tues", "Wed", "Thur", "Fri", "Sat"};
constexpr std::array<const char *, 13> suiteMonthNames = {
        "???", "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The C library's ctime form has its own three-letter names.
constexpr std::array<const char *, 7> cDayNames
        = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

const char *dayName(const std::array<const char *, 7> &names, int dayOfWeek)
{
    return dayOfWeek >= 0 && dayOfWeek < 7 ? names[static_cast<std::size_t>(dayOfWeek)] : "???";
}

const char *monthName(int month)
{
    return month >= 1 && month <= 12 ? suiteMonthNames[static_cast<std::size_t>(month)] : "???";
}

[[gnu::format(printf, 1, 2)]] std::string format(const char *pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    // The measuring call uses up the argument list it is given, so it gets a copy and args stays
    // fresh for the second call.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out;
    if (length > 0) {
        // vsnprintf also writes a terminating NUL; the extra character makes room for it and is
        // cut off again afterwards.
        out.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), pattern, args);
        out.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    return out;
}

bool isLeapYear(std::int64_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year))
        return 29;
    return days[static_cast<std::size_t>(month - 1)];
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar (month 1 to 12).
std::int64_t daysFromCivil(std::int64_t year, int month, int day)
{
    // Years are taken from March on, so that the leap day comes last: 1970-01-01 becomes year
    // 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4 * 146097 + 135080 -
    // 719468 is 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate
{
    std::int64_t year;
    int month;
    int day;
};

CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. On an era's last day, 146096, this gives
    // (146096 - 100 + 4 - 1) / 365 = 399, not 400.
    const std::int64_t yearOfEra
            = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t floorDiv(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

bool isRealMoment(const SystemTime &t)
{
    // The month check must come before daysInMonth, which indexes its table with the month
    // unchecked. The fields are unsigned, so hour, minute and second need no lower bound;
    // milliseconds are not looked at.
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month)
            && t.hour <= 23 && t.minute <= 59 && t.second <= 59 && t.dayOfWeek <= 6;
}

} // namespace

SystemTime SystemTimeFromEpoch(std::int64_t secondsSinceEpoch, int milliseconds)
{
    // These limits keep the year within the record's 16 bits, so the cast below cannot wrap.
    const std::int64_t earliest = daysFromCivil(0, 1, 1) * 86400;
    const std::int64_t latest = daysFromCivil(65535, 12, 31) * 86400 + 86399;
    const std::int64_t seconds = std::clamp(secondsSinceEpoch, earliest, latest);
    // Floored for moments before 1970: second -1 is day -1 and second 86399 of that day, which is
    // 1969-12-31 23:59:59.
    const std::int64_t days = floorDiv(seconds, 86400);
    const std::int64_t secondOfDay = seconds - days * 86400;
    const CivilDate date = civilFromDays(days);
    // 1970-01-01 was a Thursday.
    const std::int64_t dayOfWeek = ((days % 7) + 7 + 4) % 7;

    SystemTime t {};
    t.year = static_cast<std::uint16_t>(date.year);
    t.month = static_cast<std::uint16_t>(date.month);
    t.dayOfWeek = static_cast<std::uint16_t>(dayOfWeek);
    t.day = static_cast<std::uint16_t>(date.day);
    t.hour = static_cast<std::uint16_t>(secondOfDay / 3600);
    t.minute = static_cast<std::uint16_t>(secondOfDay / 60 % 60);
    t.second = static_cast<std::uint16_t>(secondOfDay % 60);
    t.milliseconds = static_cast<std::uint16_t>(std::clamp(milliseconds, 0, 999));
    return t;
}

std::string CTimeText()
{
    const platform::LocalTime now = platform::localNow();
    // The day is padded with spaces to two places, as in "Jan  5", while the time parts are padded
    // with zeros.
    return format("%.3s %.3s%3d %.2d:%.2d:%.2d %d", dayName(cDayNames, now.dayOfWeek),
                  monthName(now.month), now.day, now.hour, now.minute, now.second, now.year);
}

std::string LocalStampText()
{
    const platform::LocalTime now = platform::localNow();
    return format("%.4d%.2d%.2d%.2d%.2d%.2d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
}

// Reads the clock on its own. Around midnight this and LocalTimeText can fall on different days;
// LocalStampText takes date and time from one reading.
std::string LocalDateText()
{
    const platform::LocalTime now = platform::localNow();
    return format("%.4d%.2d%.2d", now.year, now.month, now.day);
}

std::string LocalTimeText()
{
    const platform::LocalTime now = platform::localNow();
    return format("%.2d%.2d%.2d", now.hour, now.minute, now.second);
}

bool IsStampText(std::string_view stamp)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Only length and digits count, not ranges: "20081399999999" passes.
    return stamp.size() == 14 && std::all_of(stamp.begin(), stamp.end(), isDigit);
}

std::string FormatStampText(std::string_view stamp)
{
    // substr clamps at the end of the text, so a short stamp gives empty fields, never a read
    // past its end.
    const auto field = [stamp](std::size_t offset, std::size_t length) {
        // substr throws for an offset past the end, hence the test before it.
        return offset < stamp.size() ? stamp.substr(offset, length) : std::string_view();
    };
    std::string out;
    out.append(field(4, 2)).append("/");
    out.append(field(6, 2)).append("/");
    out.append(field(0, 4)).append("  ");
    out.append(field(8, 2)).append(":");
    out.append(field(10, 2)).append(":");
    out.append(field(12, std::string_view::npos));
    return out;
}

std::optional<std::string> FormatSystemTimeText(const SystemTime &utc, int form)
{
    if (form != 0 && form != 1)
        return std::nullopt;

    // These start as the record's own fields, which is what gets printed when the conversion is
    // skipped.
    int year = utc.year;
    int month = utc.month;
    int day = utc.day;
    int hour = utc.hour;
    int minute = utc.minute;
    int second = utc.second;
    int dayOfWeek = utc.dayOfWeek;
    if (isRealMoment(utc)) {
        // The record's dayOfWeek takes no part in the conversion; it only has to be in range, and
        // the local one replaces it.
        const std::int64_t seconds = daysFromCivil(utc.year, utc.month, utc.day) * 86400
                + utc.hour * 3600 + utc.minute * 60 + utc.second;
        const platform::LocalTime local = platform::toLocalTime(seconds, utc.milliseconds);
        year = local.year;
        month = local.month;
        day = local.day;
        hour = local.hour;
        minute = local.minute;
        second = local.second;
        dayOfWeek = local.dayOfWeek;
    }

    if (form == 0) {
        // Two digits of the year modulo 100, so that 2008 gives 08 and the year 5 gives 05.
        return format("%.2d/%.2d/%.2d  %.2d:%.2d:%.2d", month, day, ((year % 100) + 100) % 100,
                      hour, minute, second);
    }
    return format("%s %s %.2d  %.2d:%.2d:%.2d %.4d", dayName(suiteDayNames, dayOfWeek),
                  monthName(month), day, hour, minute, second, year);
}
