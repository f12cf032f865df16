#pragma once

#include "support/controller_stamp.h"

#include <cstdint>

// The wall clock of the run: the first line was recorded on Thursday 14 March 2024 at
// 11:58:30.00, so that a run of a few hundred lines already crosses noon.
namespace qktestdata {

struct ClockTime
{
    std::int32_t julianDay = 0;
    std::uint32_t hundredthsOfDay = 0; // since midnight
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0;
    int dayOfWeek = 0; // 1 Sunday to 7 Saturday
    int hour = 0; // 0 to 23
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

ClockTime runClock(double secondsSinceStart);

// The stamp in the broken-down form: a 12-hour clock (12 with the flag clear is midnight, 12
// with it set is noon) and the day of week, day, month and year.
ControllerStamp brokenDownStamp(const ClockTime &time);
// The packed form: the marker, hundredths since midnight and the Julian day number.
ControllerStamp packedStamp(const ClockTime &time);

} // namespace qktestdata
