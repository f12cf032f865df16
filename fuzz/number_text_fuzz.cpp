// The printer's number formatting (printer/number_text.h): any float with any decimal count.
// The text must have the report's shape ("#,##0" with exactly `decimals` digits after a point,
// a sign only on a value that does not round to zero, or INF, -INF, NAN), and read back it must
// lie within half a unit of its last place (plus a step of the float) of the value.
// Input: four bytes of the float (PC order), then the decimal count.

#include "printer/number_text.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(float value, std::uint8_t decimals, const std::string &text)
{
    if (std::isnan(value)) {
        if (text != "NAN")
            std::abort();
        return;
    }
    if (std::isinf(value)) {
        if (text != (value < 0 ? "-INF" : "INF"))
            std::abort();
        return;
    }

    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        ++i;
    // The integral digits in groups of three from the point, no leading zero but a lone one.
    std::string plain = negative ? "-" : "";
    const std::size_t point = text.find('.');
    const std::size_t integralEnd = point == std::string::npos ? text.size() : point;
    const std::string_view integral(text.data() + i, integralEnd - i);
    if (integral.empty() || (integral.size() > 1 && integral[0] == '0'))
        std::abort();
    for (std::size_t k = 0; k < integral.size(); ++k) {
        const bool comma = (integral.size() - k) % 4 == 0;
        if (comma ? integral[k] != ',' : (integral[k] < '0' || integral[k] > '9'))
            std::abort();
        if (!comma)
            plain += integral[k];
    }
    if (integral.front() == ',')
        std::abort();
    if (decimals == 0) {
        if (point != std::string::npos)
            std::abort();
    } else {
        if (point == std::string::npos || text.size() - point - 1 != decimals)
            std::abort();
        for (std::size_t k = point + 1; k < text.size(); ++k) {
            if (text[k] < '0' || text[k] > '9')
                std::abort();
        }
        plain += text.substr(point);
    }
    const bool allZeros = plain.find_first_of("123456789") == std::string::npos;
    if (negative && allZeros)
        std::abort();

    const double back = std::strtod(plain.c_str(), nullptr);
    // The shortest form lies within half a float step of the value; a step below the value
    // is at least half the one above it (subnormal steps hold few digits, so they matter).
    const float magnitude = std::fabs(value);
    const double step = 2.0 * (double(magnitude) - double(std::nextafter(magnitude, 0.0f)));
    const double tolerance = 0.5 * std::pow(10.0, -double(decimals)) + step + 1e-300;
    if (!(std::fabs(back - double(value)) <= tolerance))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 5)
        return 0;
    float value;
    std::memcpy(&value, data, sizeof value);
    const std::uint8_t decimals = data[4];
    check(value, decimals, FormatChannelNumber(value, decimals));
    return 0;
}
