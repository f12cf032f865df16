/*
 * Checks the decoding of twelve-byte controller time stamps, which come in two forms. The packed
 * form starts with 7F FF FF FF and holds hundredths of a second since midnight and a day number;
 * the broken-down form holds separate fields on a twelve-hour clock. packedStamp and
 * brokenDownStamp build the inputs for the decoder and for the functions that return a single
 * value. The day-number tests compare DayNumberToDate with known dates and then with std::chrono.
 */
#include "support/controller_stamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>

namespace {

ControllerStamp packedStamp(std::uint32_t hundredths, std::uint32_t dayNumber)
{
    // The four fixed bytes mark the packed form, and both numbers follow with the high byte first:
    // 4530050 is 0x00451F82 and goes in as 00 45 1F 82.
    return {0x7F,
            0xFF,
            0xFF,
            0xFF,
            std::uint8_t(hundredths >> 24),
            std::uint8_t(hundredths >> 16),
            std::uint8_t(hundredths >> 8),
            std::uint8_t(hundredths),
            std::uint8_t(dayNumber >> 24),
            std::uint8_t(dayNumber >> 16),
            std::uint8_t(dayNumber >> 8),
            std::uint8_t(dayNumber)};
}

// hundredths, afternoon, seconds, minutes, hours (12-hour clock), day of week, day, month,
// two-digit year, year
ControllerStamp brokenDownStamp(std::uint16_t hundredths, std::uint8_t afternoon,
                                std::uint8_t hours)
{
    // The last two bytes are the year, 0x07CF = 1999. Day of week 4 does not belong to 31 December
    // 1999, which is 6 in this numbering, so the decoder must copy the byte and not work it out
    // from the date.
    ControllerStamp stamp {0, 0, afternoon, 59, 7, hours, 4, 31, 12, 99, 0x07, 0xCF};
    stamp[0] = std::uint8_t(hundredths >> 8);
    stamp[1] = std::uint8_t(hundredths);
    return stamp;
}

TEST(ControllerStamp, DecodesThePackedForm)
{
    // 4530050 / 360000 gives hour 12; the remaining 210050 / 6000 gives minute 35, and 50
    // hundredths are left over.
    const ControllerStamp stamp = packedStamp(4530050, 2454467);
    ControllerTime time;
    EXPECT_EQ(&DecodeControllerStamp(time, stamp), &time);
    EXPECT_EQ(time.hours, 12);
    EXPECT_EQ(time.minutes, 35);
    EXPECT_EQ(time.seconds, 0);
    EXPECT_EQ(time.hundredths, 50);
    EXPECT_EQ(time.afternoon, 1);
    EXPECT_EQ(time.day, 1);
    EXPECT_EQ(time.month, 1);
    EXPECT_EQ(time.year, 2008);
    EXPECT_EQ(time.twoDigitYear, 8);
    EXPECT_EQ(time.dayOfWeek, 3); // Tuesday

    EXPECT_EQ(ControllerStampHour(stamp), 12.0);
    EXPECT_EQ(ControllerStampMinute(stamp), 35.0);
    // The second carries its fraction: 0 whole seconds and 50 hundredths make 0.5.
    EXPECT_EQ(ControllerStampSecond(stamp), 0.5f);
    EXPECT_EQ(ControllerStampSecondsOfDay(stamp), 45300.5f);
    EXPECT_EQ(ControllerStampYear(stamp), 2008.0);
    EXPECT_EQ(ControllerStampMonth(stamp), 1.0);
    EXPECT_EQ(ControllerStampDay(stamp), 1.0);
    EXPECT_EQ(ControllerStampDayOfWeek(stamp), 3.0);

    // Just before midnight, and the morning is not afternoon.
    EXPECT_EQ(ControllerStampHour(packedStamp(8639999, 2454467)), 23.0);
    // A float near 86400 moves in steps of 1/128, so 86399.99 has no exact value and the
    // comparison allows a few steps.
    EXPECT_FLOAT_EQ(ControllerStampSecondsOfDay(packedStamp(8639999, 2454467)), 86399.99f);
    // 4319999 is 11:59:59.99, one hundredth before noon.
    DecodeControllerStamp(time, packedStamp(4319999, 2454467));
    EXPECT_EQ(time.hours, 11);
    EXPECT_EQ(time.afternoon, 0);
}

TEST(ControllerStamp, DecodesTheBrokenDownFormOnATwelveHourClock)
{
    ControllerTime time;
    // 0x0102 is 258, more than a second holds, and still comes through unchanged. Its two bytes
    // differ, so a swapped order would give 0x0201.
    DecodeControllerStamp(time, brokenDownStamp(0x0102, 1, 3));
    EXPECT_EQ(time.hundredths, 0x0102); // big-endian in the stamp
    EXPECT_EQ(time.afternoon, 1);
    EXPECT_EQ(time.seconds, 59);
    EXPECT_EQ(time.minutes, 7);
    EXPECT_EQ(time.hours, 3);
    EXPECT_EQ(time.dayOfWeek, 4);
    EXPECT_EQ(time.day, 31);
    EXPECT_EQ(time.month, 12);
    EXPECT_EQ(time.twoDigitYear, 99);
    EXPECT_EQ(time.year, 1999);

    struct Case
    {
        std::uint8_t afternoon;
        std::uint8_t hours;
        double hour;
    };
    const Case cases[] = {
            {0, 12, 0.0}, // midnight
            {1, 12, 12.0}, // noon
            {1, 3, 15.0},  {0, 11, 11.0}, {0, 0, 0.0}, {1, 11, 23.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.afternoon) << " " << int(c.hours));
        const ControllerStamp stamp = brokenDownStamp(25, c.afternoon, c.hours);
        EXPECT_EQ(ControllerStampHour(stamp), c.hour);
        // Minute 7, second 59 and 25 hundredths add 479.25 to the hour, so 3 in the afternoon
        // gives 54000 + 479.25 = 54479.25.
        EXPECT_EQ(ControllerStampSecondsOfDay(stamp), float(c.hour * 3600 + 7 * 60 + 59.25));
    }
    EXPECT_EQ(ControllerStampSecond(brokenDownStamp(25, 0, 1)), 59.25f);
}

TEST(ControllerStamp, OutOfRangePackedValuesStayDefined)
{
    ControllerTime time;
    // A whole day of hundredths is hour 24; the largest count caps the hours at what the
    // field holds.
    DecodePackedStamp(time, packedStamp(8640000, 2454467));
    EXPECT_EQ(time.hours, 24);
    EXPECT_EQ(ControllerStampHour(packedStamp(8640000, 2454467)), 24.0);
    DecodePackedStamp(time, packedStamp(0xFFFFFFFF, 2454467));
    // 0xFFFFFFFF / 360000 is hour 11930, so the cap applies. Minutes, seconds and hundredths below
    // still come from the full count.
    EXPECT_EQ(time.hours, 127);
    EXPECT_EQ(time.afternoon, 1);
    EXPECT_EQ(time.minutes, (0xFFFFFFFFu / 6000) % 60);
    EXPECT_EQ(time.seconds, (0xFFFFFFFFu / 100) % 60);
    EXPECT_EQ(time.hundredths, 0xFFFFFFFFu % 100);

    // A day number with its top bit set reads as negative: 0xFFFFFFFF is day -1.
    DecodePackedStamp(time, packedStamp(0, 0xFFFFFFFF));
    EXPECT_EQ(time.day, 23);
    EXPECT_EQ(time.month, 11);
    // The year field is unsigned 16 bits wide, so -4713 is stored as 60823.
    EXPECT_EQ(time.year, std::uint16_t(-4713));
    EXPECT_EQ(time.dayOfWeek, 1);
}

TEST(ControllerStamp, IsTakenFromABufferOnlyWhenAllTwelveBytesAreThere)
{
    // The length 12 is given because the bytes contain zeros, where a plain literal would end.
    // With "ab" in front, offset 2 leaves exactly twelve bytes and offset 3 only eleven.
    const std::string bytes = "ab" + std::string("\x7F\xFF\xFF\xFF\0\0\0\x01\0\0\0\x02", 12);
    const auto stamp = ControllerStampAt(bytes, 2);
    ASSERT_TRUE(stamp);
    EXPECT_EQ((*stamp)[0], 0x7F);
    EXPECT_EQ((*stamp)[11], 0x02);
    EXPECT_FALSE(ControllerStampAt(bytes, 3));
    // For an offset past the end, size minus offset would wrap round to a huge number, so this
    // case needs its own answer.
    EXPECT_FALSE(ControllerStampAt(bytes, bytes.size() + 1));
    EXPECT_FALSE(ControllerStampAt(std::string_view(), 0));
}

TEST(DayNumber, GivesKnownDates)
{
    struct Case
    {
        std::int32_t dayNumber;
        int year;
        int month;
        int day;
        int dayOfWeek;
        int twoDigitYear;
    };
    // The two-digit year is the year less 1900 before 2000 and less 2000 from then on, cut to a
    // signed byte: 2200 gives 200, which reads as 200 - 256 = -56.
    const Case cases[] = {
            {2454467, 2008, 1, 1, 3, 8},     {2451545, 2000, 1, 1, 7, 0},
            {2451544, 1999, 12, 31, 6, 99},  {2440588, 1970, 1, 1, 5, 70},
            {2299161, 1582, 10, 15, 6, -62}, // -318 in one byte
            {2524594, 2200, 1, 1, 4, -56}, // 200 in one byte
            {0, -4713, 11, 24, 2, 43}, // -6613 in one byte
            {-1, -4713, 11, 23, 1, 43},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dayNumber);
        ControllerTime time;
        DayNumberToDate(c.dayNumber, time);
        EXPECT_EQ(time.year, std::uint16_t(c.year));
        EXPECT_EQ(time.month, c.month);
        EXPECT_EQ(time.day, c.day);
        EXPECT_EQ(time.dayOfWeek, c.dayOfWeek);
        EXPECT_EQ(time.twoDigitYear, c.twoDigitYear);
    }
}

// ASSERT_ macros need a void function and leave only this helper, so the calling loops go on with
// the next day after a failure.
void expectCalendarDate(std::int32_t dayNumber)
{
    using namespace std::chrono;
    // 2440588 is the day number of 1970-01-01, where sys_days starts counting.
    const sys_days date {days {std::int64_t(dayNumber) - 2440588}};
    const year_month_day ymd {date};
    ControllerTime time;
    DayNumberToDate(dayNumber, time);
    const int year = int(ymd.year());
    ASSERT_EQ(time.year, std::uint16_t(year)) << dayNumber;
    ASSERT_EQ(time.month, int(unsigned(ymd.month()))) << dayNumber;
    ASSERT_EQ(time.day, int(unsigned(ymd.day()))) << dayNumber;
    // c_encoding() gives 0 for Sunday, while the stamps count Sunday as 1.
    ASSERT_EQ(time.dayOfWeek, int(weekday(date).c_encoding()) + 1) << dayNumber;
}

TEST(DayNumber, AgreesWithTheCalendarFarIntoThePastAndFuture)
{
    // 997 leaves 3 when divided by 7, so successive samples run through all the weekdays.
    for (std::int32_t j = -10000000; j <= 10000000; j += 997)
        expectCalendarDate(j);
    // Every day around the points where the arithmetic changes course.
    for (std::int32_t centre : {-32044, 0, 1721426, 2299161, 2451545, 2488070}) {
        // Each window is 1601 days long, so it crosses more than four years of month and year
        // ends.
        for (std::int32_t j = centre - 800; j <= centre + 800; ++j)
            expectCalendarDate(j);
    }
}

TEST(DayNumber, ExtremeDayNumbersGiveAValidDate)
{
    // Adding an offset to these values in 32 bits could overflow. The years run into the millions,
    // beyond a 16-bit field, so the checks cover only month, day and weekday.
    for (std::int32_t j : {INT_MIN, INT_MIN + 1, -146097 * 1000, INT_MAX - 1, INT_MAX}) {
        SCOPED_TRACE(j);
        ControllerTime time;
        DayNumberToDate(j, time);
        EXPECT_GE(time.month, 1);
        EXPECT_LE(time.month, 12);
        EXPECT_GE(time.day, 1);
        EXPECT_LE(time.day, 31);
        EXPECT_GE(time.dayOfWeek, 1);
        EXPECT_LE(time.dayOfWeek, 7);
    }
    // Consecutive extreme days stay consecutive in the week.
    ControllerTime first;
    ControllerTime second;
    DayNumberToDate(INT_MIN, first);
    DayNumberToDate(INT_MIN + 1, second);
    // The remainder takes 7 back to 1 and moves the other days up by one.
    EXPECT_EQ(second.dayOfWeek, first.dayOfWeek % 7 + 1);
}

} // namespace
