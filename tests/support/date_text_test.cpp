/*
 * Checks the conversions from epoch seconds to SystemTime records, and from records,
 * fourteen-digit stamp texts and the current time to display texts. Expected values are written
 * out or come from the C library. Local results depend on the time zone and the clock, so the
 * tests hold a ZoneGuard, and where needed a ClockGuard, in scope around the calls they check.
 */
#include "support/date_text.h"

#include "platform/clock.h"

#include "tests/common/zone_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using qktest::ZoneGuard;

// Fixes the clock's current moment for one test.
class ClockGuard
{
public:
    // The lambda keeps its own copy of the seconds, so it stays valid after the constructor has
    // returned.
    explicit ClockGuard(std::int64_t epochSeconds)
    {
        platform::setEpochSourceForTest([epochSeconds] { return epochSeconds; });
    }
    // Runs also when an ASSERT_ leaves the test early, so the fixed moment does not outlast the
    // guard's scope.
    ~ClockGuard() { platform::setEpochSourceForTest({}); }
};

SystemTime utcRecord(int year, int month, int day, int hour, int minute, int second)
{
    // Built through the epoch so the day of the week is right.
    std::tm parts {};
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would use the local zone, so an active
    // ZoneGuard does not shift the record.
    return SystemTimeFromEpoch(static_cast<std::int64_t>(::timegm(&parts)));
}

std::string form(const SystemTime &t, int which)
{
    const std::optional<std::string> text = FormatSystemTimeText(t, which);
    return text ? *text : std::string("<none>");
}

TEST(DateText, SystemTimeFromEpochMatchesTheCLibrary)
{
    // Steps of a prime number of seconds cover every hour, minute, weekday and leap years from
    // 1601 to 2400, and moments before 1970.
    const std::int64_t first = -11644473600LL; // 1601-01-01
    const std::int64_t last = 13569465600LL; // 2400-01-01
    // The step is 7895243 seconds, or 91 days 9:07:23, so about 3200 samples move through the
    // seasons and the time of day together.
    for (std::int64_t s = first; s <= last; s += 7919LL * 997) {
        const time_t t = static_cast<time_t>(s);
        std::tm expected {};
        ASSERT_NE(::gmtime_r(&t, &expected), nullptr);
        const SystemTime got = SystemTimeFromEpoch(s, 123);
        ASSERT_EQ(got.year, expected.tm_year + 1900) << s;
        ASSERT_EQ(got.month, expected.tm_mon + 1) << s;
        ASSERT_EQ(got.day, expected.tm_mday) << s;
        // Both sides count weekdays from Sunday as 0, so this needs no offset, unlike year and
        // month above.
        ASSERT_EQ(got.dayOfWeek, expected.tm_wday) << s;
        ASSERT_EQ(got.hour, expected.tm_hour) << s;
        ASSERT_EQ(got.minute, expected.tm_min) << s;
        ASSERT_EQ(got.second, expected.tm_sec) << s;
        ASSERT_EQ(got.milliseconds, 123) << s;
    }
    const SystemTime leapDay = SystemTimeFromEpoch(1204329599); // 2008-02-29 23:59:59
    EXPECT_EQ(leapDay.month, 2);
    EXPECT_EQ(leapDay.day, 29);
    EXPECT_EQ(leapDay.dayOfWeek, 5);
}

TEST(DateText, SystemTimeFromEpochClampsToItsRange)
{
    // The year stops at 65535, the most an unsigned 16-bit field can hold, and the time at the
    // last second of that year. The milliseconds are clamped on their own: 5000 becomes 999 here,
    // and -4 becomes 0 below.
    const SystemTime late = SystemTimeFromEpoch(INT64_MAX, 5000);
    EXPECT_EQ(late.year, 65535);
    EXPECT_EQ(late.month, 12);
    EXPECT_EQ(late.day, 31);
    EXPECT_EQ(late.hour, 23);
    EXPECT_EQ(late.second, 59);
    EXPECT_EQ(late.milliseconds, 999);
    const SystemTime early = SystemTimeFromEpoch(INT64_MIN, -4);
    EXPECT_EQ(early.year, 0);
    EXPECT_EQ(early.month, 1);
    EXPECT_EQ(early.day, 1);
    EXPECT_EQ(early.hour, 0);
    EXPECT_EQ(early.milliseconds, 0);
}

TEST(DateText, FormatSystemTimeTextConvertsDateAndHourWestOfUtc)
{
    // In a POSIX zone text a positive number means hours west of UTC, and without a second name
    // there is no daylight saving.
    ZoneGuard zone("EST5");
    // Hour 3 UTC is the previous evening five hours west; the weekday moves with the date.
    const SystemTime early = utcRecord(2008, 6, 15, 3, 4, 5);
    EXPECT_EQ(form(early, 0), "06/14/08  22:04:05");
    EXPECT_EQ(form(early, 1), "Sat Jun 14  22:04:05 2008");
    EXPECT_EQ(form(utcRecord(2008, 6, 15, 0, 0, 0), 0), "06/14/08  19:00:00");
    EXPECT_EQ(form(utcRecord(2008, 6, 15, 14, 30, 0), 0), "06/15/08  09:30:00");
    // New Year's night goes back into the old year.
    EXPECT_EQ(form(utcRecord(2009, 1, 1, 2, 0, 0), 0), "12/31/08  21:00:00");
    EXPECT_EQ(form(utcRecord(2009, 1, 1, 2, 0, 0), 1), "Wed Dec 31  21:00:00 2008");
}

TEST(DateText, FormatSystemTimeTextFollowsDaylightSaving)
{
    {
        // M3.2.0 is the second Sunday in March and M11.1.0 the first Sunday in November. With the
        // rules in the text, the result does not depend on the system's zone files.
        ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
        EXPECT_EQ(form(utcRecord(2008, 1, 10, 14, 0, 0), 0), "01/10/08  09:00:00");
        EXPECT_EQ(form(utcRecord(2008, 7, 4, 14, 30, 15), 0), "07/04/08  10:30:15");
        // The spring change on 9 March 2008 at 2:00 local standard time.
        EXPECT_EQ(form(utcRecord(2008, 3, 9, 6, 59, 59), 0), "03/09/08  01:59:59");
        // One second after 01:59:59 the offset drops from five hours to four, so 07:00 UTC shows
        // as 03:00 and no local time from 2:00 to 2:59 appears.
        EXPECT_EQ(form(utcRecord(2008, 3, 9, 7, 0, 0), 0), "03/09/08  03:00:00");
        // Early on a summer day UTC it is still the evening before, four hours back.
        EXPECT_EQ(form(utcRecord(2008, 7, 5, 2, 0, 0), 1), "Fri Jul 04  22:00:00 2008");
    }
    {
        // The zone names alone, with whatever rules the system gives them, agree in midsummer.
        ZoneGuard zone("EST5EDT");
        EXPECT_EQ(form(utcRecord(2008, 7, 4, 14, 30, 15), 0), "07/04/08  10:30:15");
    }
    {
        // A negative number means east of UTC. Summer time adds another hour, so 22:15 UTC becomes
        // 00:15 on the next day.
        ZoneGuard zone("CET-1CEST");
        EXPECT_EQ(form(utcRecord(2008, 7, 1, 22, 15, 0), 0), "07/02/08  00:15:00");
    }
    {
        // Week 5 means the last Sunday of the month, and /3 sets the autumn change to 03:00.
        // December is one hour ahead of UTC and July two.
        ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(form(utcRecord(2008, 12, 31, 23, 30, 0), 0), "01/01/09  00:30:00");
        EXPECT_EQ(form(utcRecord(2008, 12, 31, 23, 30, 0), 1), "Thur Jan 01  00:30:00 2009");
        EXPECT_EQ(form(utcRecord(2008, 7, 1, 22, 15, 0), 1), "Wed Jul 02  00:15:00 2008");
    }
}

TEST(DateText, FormatSystemTimeTextNamesEveryDayAndShowsShortYears)
{
    ZoneGuard zone("UTC0");
    // 2008-12-28 was a Sunday.
    const char *expected[] = {"Sun Dec 28",  "Mon Dec 29", "Tues Dec 30", "Wed Dec 31",
                              "Thur Jan 01", "Fri Jan 02", "Sat Jan 03"};
    for (int i = 0; i < 7; ++i) {
        const std::int64_t sunday = 1230422400; // 2008-12-28 00:00:00 UTC
        // 3661 seconds put the time at 01:01:01, well inside the day.
        const std::string text = form(SystemTimeFromEpoch(sunday + i * 86400 + 3661), 1);
        // The text is cut at the two spaces before the time. A fixed length would not work,
        // because Tues and Thur are a letter longer than the other names.
        EXPECT_EQ(text.substr(0, text.find("  ")), expected[i]);
    }
    EXPECT_EQ(form(utcRecord(2000, 2, 29, 12, 0, 0), 0), "02/29/00  12:00:00");
    const SystemTime yearFive = SystemTimeFromEpoch(-62009366400LL); // 0005-01-01
    ASSERT_EQ(yearFive.year, 5);
    EXPECT_EQ(form(yearFive, 0), "01/01/05  00:00:00");
    // The long form fills the year up to four digits, while the short form shows its last two.
    EXPECT_EQ(form(yearFive, 1), "Sat Jan 01  00:00:00 0005");
}

TEST(DateText, FormatSystemTimeTextShowsBadRecordsWithoutConverting)
{
    ZoneGuard zone("EST5");
    struct Case
    {
        SystemTime record;
        const char *form0;
        const char *form1;
    };
    const Case cases[] = {
            {{2008, 13, 2, 1, 10, 0, 0, 0}, "13/01/08  10:00:00", "Tues ??? 01  10:00:00 2008"},
            {{2008, 0, 2, 1, 10, 0, 0, 0}, "00/01/08  10:00:00", "Tues ??? 01  10:00:00 2008"},
            {{2008, 5, 7, 5, 10, 0, 0, 0}, "05/05/08  10:00:00", "??? May 05  10:00:00 2008"},
            {{2008, 65535, 65535, 1, 2, 3, 4, 0},
             "65535/01/08  02:03:04",
             "??? ??? 01  02:03:04 2008"},
            {{2008, 4, 3, 31, 10, 0, 0, 0}, "04/31/08  10:00:00", "Wed Apr 31  10:00:00 2008"},
            {{2007, 2, 4, 29, 10, 0, 0, 0}, "02/29/07  10:00:00", "Thur Feb 29  10:00:00 2007"},
            {{2008, 5, 1, 5, 24, 0, 0, 0}, "05/05/08  24:00:00", "Mon May 05  24:00:00 2008"},
            {{2008, 5, 1, 0, 10, 0, 0, 0}, "05/00/08  10:00:00", "Mon May 00  10:00:00 2008"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(form(c.record, 0), c.form0);
        EXPECT_EQ(form(c.record, 1), c.form1);
    }
}

TEST(DateText, FormatSystemTimeTextRefusesOtherForms)
{
    const SystemTime t = utcRecord(2008, 12, 31, 23, 59, 59);
    // The forms are numbered 0 and 1; the numbers on either side give an empty optional.
    EXPECT_FALSE(FormatSystemTimeText(t, 2));
    EXPECT_FALSE(FormatSystemTimeText(t, -1));
}

TEST(DateText, FormatStampText)
{
    EXPECT_EQ(FormatStampText("20081231235959"), "12/31/2008  23:59:59");
    EXPECT_TRUE(IsStampText("20081231235959"));

    // Each prefix is a view into a longer text, so a read past the view's end would show.
    const std::string_view full = "20081231235959";
    struct Case
    {
        std::size_t length;
        const char *expected;
    };
    // Fields are cut at fixed positions, four characters for the year and two for each of the
    // rest, and the separators are printed even around empty fields. Five characters, "20081",
    // give month "1", no day and year 2008: "1//2008  ::".
    const Case cases[] = {
            {0, "//  ::"},
            {3, "//200  ::"},
            {4, "//2008  ::"},
            {5, "1//2008  ::"},
            {7, "12/3/2008  ::"},
            {9, "12/31/2008  2::"},
            {12, "12/31/2008  23:59:"},
            {13, "12/31/2008  23:59:5"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatStampText(full.substr(0, c.length)), c.expected) << c.length;
        EXPECT_FALSE(IsStampText(full.substr(0, c.length)));
    }
    // The seconds field takes the rest of a longer text.
    EXPECT_EQ(FormatStampText("20081231235959xyz"), "12/31/2008  23:59:59xyz");
    // Formatting takes a text of any length, but IsStampText wants exactly fourteen digits: this
    // one is too long, and the next has fourteen characters with a letter at the end.
    EXPECT_FALSE(IsStampText("20081231235959xyz"));
    EXPECT_FALSE(IsStampText("2008123123595x"));
}

TEST(DateText, LocalTextsUseTheClockAndZone)
{
    // Declared outside both blocks, so the two zones show the same moment: one second before
    // midnight in UTC and already the new year an hour further east.
    ClockGuard clock(1230767999); // 2008-12-31 23:59:59 UTC
    {
        ZoneGuard zone("UTC0");
        EXPECT_EQ(LocalStampText(), "20081231235959");
        EXPECT_EQ(LocalDateText(), "20081231");
        EXPECT_EQ(LocalTimeText(), "235959");
        EXPECT_EQ(CTimeText(), "Wed Dec 31 23:59:59 2008");
    }
    {
        ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(LocalStampText(), "20090101005959");
        EXPECT_EQ(LocalDateText(), "20090101");
        EXPECT_EQ(LocalTimeText(), "005959");
        // CTimeText follows the C library's layout, with three-letter day names and a space before
        // a one-digit day, where the long form above writes "Thur Jan 01".
        EXPECT_EQ(CTimeText(), "Thu Jan  1 00:59:59 2009");
    }
}

TEST(DateText, CTimeTextMatchesTheCLibrary)
{
    ZoneGuard zone("EST5EDT,M3.2.0,M11.1.0");
    // These are the epoch itself, which is still 1969 in this zone, a summer and a winter moment
    // in 2008, and the start of 2100 in UTC, which no longer fits signed 32-bit seconds.
    for (std::int64_t s : {0LL, 1215180615LL, 1230767999LL, 4102444800LL}) {
        ClockGuard clock(s);
        const time_t t = static_cast<time_t>(s);
        // ctime_r needs room for 26 characters, with the line end and the terminator.
        char buffer[32] = {};
        ASSERT_NE(::ctime_r(&t, buffer), nullptr);
        std::string expected(buffer);
        expected.pop_back(); // the line end
        EXPECT_EQ(CTimeText(), expected) << s;
    }
}

} // namespace
