/*
 * Decodes the controller's 12-byte stamps into a ControllerTime and picks single fields out of the
 * result. DecodeControllerStamp tells the two forms apart by the marker and hands a packed stamp
 * to DecodePackedStamp, which splits the time of day itself and leaves the date to
 * DayNumberToDate. Hours still differ between the forms after decoding; hourOfDay evens that out
 * for the accessors that need it.
 */
#include "support/controller_stamp.h"

#include "support/byte_order.h"

namespace {

std::string_view view(const ControllerStamp &stamp)
{
    return std::string_view(reinterpret_cast<const char *>(stamp.data()), stamp.size());
}

// Read as the broken-down form, these bytes would be 32767 hundredths and -1 seconds, so no
// sensible stamp of that form is mistaken for a packed one.
bool isPacked(const ControllerStamp &stamp)
{
    return stamp[0] == 0x7F && stamp[1] == 0xFF && stamp[2] == 0xFF && stamp[3] == 0xFF;
}

std::int8_t signedByte(std::uint8_t b)
{
    return static_cast<std::int8_t>(b);
}

// Division and remainder rounding towards minus infinity, so the remainder is never negative.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b < 0) ? q - 1 : q;
}

// The broken-down form's hours are on a 12-hour clock with a separate afternoon flag.
int hourOfDay(const ControllerTime &time)
{
    // 12 without the flag becomes 0, and 3 with it becomes 15. Packed stamps set the flag exactly
    // from hour 12 on, so their hours pass unchanged.
    int hours = time.hours;
    if (time.afternoon != 0 && hours < 12)
        hours += 12;
    else if (time.afternoon == 0 && hours >= 12)
        hours -= 12;
    return hours;
}

ControllerTime decoded(const ControllerStamp &stamp)
{
    ControllerTime time;
    DecodeControllerStamp(time, stamp);
    return time;
}

// Single precision, rounded after each addition, as the suite's time channels have always
// been computed.
float addRounded(float sum, double term)
{
    return static_cast<float>(sum + term);
}

} // namespace

std::optional<ControllerStamp> ControllerStampAt(std::string_view bytes, std::size_t offset)
{
    // The offset is tested first because the unsigned subtraction would wrap for one past the end.
    if (offset > bytes.size() || bytes.size() - offset < ControllerStamp().size())
        return std::nullopt;
    ControllerStamp stamp;
    for (std::size_t i = 0; i < stamp.size(); ++i)
        stamp[i] = qkbytes::byteAt(bytes, offset + i);
    return stamp;
}

ControllerTime &DecodeControllerStamp(ControllerTime &out, const ControllerStamp &stamp)
{
    if (isPacked(stamp))
        return DecodePackedStamp(out, stamp);
    const std::string_view bytes = view(stamp);
    out.hundredths = qkbytes::readBE16(bytes, 0);
    out.afternoon = signedByte(stamp[2]);
    out.seconds = signedByte(stamp[3]);
    out.minutes = signedByte(stamp[4]);
    out.hours = signedByte(stamp[5]);
    out.dayOfWeek = signedByte(stamp[6]);
    out.day = signedByte(stamp[7]);
    out.month = signedByte(stamp[8]);
    out.twoDigitYear = signedByte(stamp[9]);
    out.year = qkbytes::readBE16(bytes, 10);
    return out;
}

ControllerTime &DecodePackedStamp(ControllerTime &out, const ControllerStamp &stamp)
{
    const std::string_view bytes = view(stamp);
    std::uint32_t t = qkbytes::readBE32(bytes, 4);
    out.hundredths = static_cast<std::uint16_t>(t % 100);
    t /= 100;
    out.seconds = static_cast<std::int8_t>(t % 60);
    t /= 60;
    out.minutes = static_cast<std::int8_t>(t % 60);
    t /= 60;
    // Capped before the cast, since the 32-bit count can reach 11930 hours, far beyond a signed
    // byte.
    const std::uint32_t hours = t < 127 ? t : 127;
    out.hours = static_cast<std::int8_t>(hours);
    out.afternoon = hours >= 12 ? 1 : 0;
    DayNumberToDate(static_cast<std::int32_t>(qkbytes::readBE32(bytes, 8)), out);
    return out;
}

void DayNumberToDate(std::int32_t dayNumber, ControllerTime &time)
{
    // The usual integer conversion from Julian day numbers. Done in 64 bits with a floored first
    // step so that any 32-bit day number, negative ones included, stays in range throughout and
    // lands on a real date; for day numbers from -32044 on this is the same as truncating.
    const std::int64_t j = dayNumber;
    // The shift starts the count at 1 March of the year -4800, so a leap day ends its year. Day
    // number 2451545 gives a = 2483589, q400 = 16, c = 3, q4 = 24, y1 = 3 and r = 306, hence 1
    // January 2000.
    const std::int64_t a = j + 32044;
    const std::int64_t q400 = floorDiv(a, 146097);
    std::int64_t r = a - q400 * 146097;
    // Holds the century at 3: on a cycle's last day r / 36524 is 4, and (4 + 1) * 3 / 4 is still
    // 3. The y1 step does the same for day 1460 of four years.
    const std::int64_t c = (r / 36524 + 1) * 3 / 4;
    r -= c * 36524;
    const std::int64_t q4 = r / 1461;
    r %= 1461;
    const std::int64_t y1 = (r / 365 + 1) * 3 / 4;
    r -= y1 * 365;
    const std::int64_t y = q400 * 400 + c * 100 + q4 * 4 + y1;
    // Months count from March as 0, so January and February are 10 and 11, and (m + 2) / 12
    // carries them into the next calendar year.
    const std::int64_t m = (r * 5 + 308) / 153 - 2;
    const std::int64_t d = r - (m + 4) * 153 / 5 + 122;
    const std::int64_t year = y - 4800 + (m + 2) / 12;

    time.year = static_cast<std::uint16_t>(year);
    time.month = static_cast<std::int8_t>((m + 2) % 12 + 1);
    time.day = static_cast<std::int8_t>(d + 1);
    time.twoDigitYear = static_cast<std::int8_t>(year < 2000 ? year - 1900 : year - 2000);
    // Day number 0 was a Monday.
    static constexpr std::int8_t WeekdayOf[7] = {2, 3, 4, 5, 6, 7, 1};
    // j % 7 is negative for negative j, hence the + 7: day number -1 gives index 6, a Sunday.
    time.dayOfWeek = WeekdayOf[((j % 7) + 7) % 7];
}

double ControllerStampHour(const ControllerStamp &stamp)
{
    return hourOfDay(decoded(stamp));
}

double ControllerStampMinute(const ControllerStamp &stamp)
{
    return decoded(stamp).minutes;
}

float ControllerStampSecond(const ControllerStamp &stamp)
{
    const ControllerTime time = decoded(stamp);
    return addRounded(static_cast<float>(time.seconds), time.hundredths * 0.01);
}

float ControllerStampSecondsOfDay(const ControllerStamp &stamp)
{
    const ControllerTime time = decoded(stamp);
    // The order and the rounding after each term shape the result: late in the day a float steps
    // by 1/128 second, so 23:59:59.99 comes out as 86399.9921875.
    float sum = static_cast<float>(hourOfDay(time) * 3600);
    sum = addRounded(sum, time.minutes * 60.0);
    sum = addRounded(sum, time.seconds);
    return addRounded(sum, time.hundredths * 0.01);
}

double ControllerStampYear(const ControllerStamp &stamp)
{
    return decoded(stamp).year;
}

double ControllerStampMonth(const ControllerStamp &stamp)
{
    return decoded(stamp).month;
}

double ControllerStampDay(const ControllerStamp &stamp)
{
    return decoded(stamp).day;
}

double ControllerStampDayOfWeek(const ControllerStamp &stamp)
{
    return decoded(stamp).dayOfWeek;
}
