#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The controller's 12-byte time stamp, as it sends it (big-endian), in one of two forms:
// - broken down: hundredths of a second (16 bits, offset 0), afternoon flag (2), seconds (3),
//   minutes (4), hours on a 12-hour clock (5), day of week (6), day of month (7), month (8),
//   two-digit year (9), year (16 bits, 10);
// - packed, marked by 0x7F 0xFF 0xFF 0xFF at 0 to 3: hundredths of a second since midnight
//   (32 bits, 4) and the Julian day number (32 bits, 8).
using ControllerStamp = std::array<std::uint8_t, 12>;

// The 12 stamp bytes at an offset of a buffer; nothing when the buffer is too short.
std::optional<ControllerStamp> ControllerStampAt(std::string_view bytes, std::size_t offset);

// A decoded stamp: the broken-down form's fields with the 16-bit ones in PC order. Values that
// do not fit a field's type are cut to it as the conversion to that type does (a year modulo
// 65536, a single-byte field modulo 256 into -128..127).
struct ControllerTime
{
    std::uint16_t hundredths = 0;
    std::int8_t afternoon = 0; // non-zero after noon
    std::int8_t seconds = 0;
    std::int8_t minutes = 0;
    std::int8_t hours = 0; // 12-hour clock in the broken-down form, 0 to 23 when packed
    std::int8_t dayOfWeek = 0; // 1 Sunday to 7 Saturday
    std::int8_t day = 0;
    std::int8_t month = 0; // 1 to 12
    std::int8_t twoDigitYear = 0;
    std::uint16_t year = 0;
};

// Either form.
ControllerTime &DecodeControllerStamp(ControllerTime &out, const ControllerStamp &stamp);

// The packed form (the marker is not checked). Hours count from midnight (0 to 23 for a valid
// stamp); a count of hundredths a day or more long gives hours above 23, capped at 127, the
// largest the field holds. The day number is read as a signed 32-bit value.
ControllerTime &DecodePackedStamp(ControllerTime &out, const ControllerStamp &stamp);

// Fills day, month, year, two-digit year and day of week from a Julian day number (the
// proleptic Gregorian calendar; day number 0 is 24 November 4714 BC, stored as the year -4713
// cut to 16 bits). The two-digit year is year - 1900 before 2000, else year - 2000, cut to one
// signed byte (so 2200 gives -56).
void DayNumberToDate(std::int32_t dayNumber, ControllerTime &time);

// One field of a stamp of either form; each decodes the whole stamp.
double ControllerStampHour(const ControllerStamp &stamp); // 0 to 23
double ControllerStampMinute(const ControllerStamp &stamp);
float ControllerStampSecond(const ControllerStamp &stamp); // seconds + hundredths * 0.01
float ControllerStampSecondsOfDay(const ControllerStamp &stamp);
double ControllerStampYear(const ControllerStamp &stamp); // four digits
double ControllerStampMonth(const ControllerStamp &stamp);
double ControllerStampDay(const ControllerStamp &stamp);
double ControllerStampDayOfWeek(const ControllerStamp &stamp); // 1 Sunday to 7
