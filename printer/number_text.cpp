#include "printer/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace {

// Adds one unit in the last place of a string of decimal digits; true when it carried out of
// the first digit.
bool incrementDigits(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

std::string groupThousands(std::string_view digits)
{
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// The value in the report's format, from its shortest form for its own type (float or double).
template<typename Value>
std::string formatNumber(Value value, std::uint8_t decimals)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    // The shortest form in scientific notation: "-d.ddde+XX". Its digits and exponent give the
    // exact decimal the value stands for, without going through an integer type.
    char buffer[40];
    const std::to_chars_result written
            = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (written.ec != std::errc())
        return "NAN"; // cannot happen for a finite double in 40 bytes
    std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));

    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t e = text.find('e');
    std::string significant;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            significant += c;
    }
    int exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view exponentText = text.substr(e + 1);
        if (!exponentText.empty() && exponentText.front() == '+')
            exponentText.remove_prefix(1);
        std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    }

    // The digits before the point, and those after it up to the decimals and one more for the
    // rounding. `point` is how many significant digits stand before the point (may be <= 0).
    const long point = exponent + 1L;
    std::string integral;
    std::string fraction;
    if (point <= 0) {
        integral = "0";
        fraction.assign(static_cast<std::size_t>(-point), '0');
        fraction += significant;
    } else if (static_cast<std::size_t>(point) >= significant.size()) {
        integral = significant;
        integral.append(static_cast<std::size_t>(point) - significant.size(), '0');
    } else {
        integral = significant.substr(0, static_cast<std::size_t>(point));
        fraction = significant.substr(static_cast<std::size_t>(point));
    }

    // Half away from zero: the magnitude goes up when the first dropped digit is 5 or more.
    const bool roundUp = fraction.size() > decimals && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    std::string digits = integral + fraction;
    if (roundUp && incrementDigits(digits))
        digits.insert(digits.begin(), '1');

    const std::size_t integralSize = digits.size() - decimals;
    std::string_view integralDigits(digits.data(), integralSize);
    while (integralDigits.size() > 1 && integralDigits.front() == '0')
        integralDigits.remove_prefix(1);

    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string result;
    if (negative && !zero)
        result += '-';
    result += groupThousands(integralDigits);
    if (decimals > 0) {
        result += '.';
        result.append(digits, integralSize, decimals);
    }
    return result;
}

} // namespace

std::string FormatChannelNumber(float value, std::uint8_t decimals)
{
    return formatNumber(value, decimals);
}

std::string FormatChannelNumber(double value, std::uint8_t decimals)
{
    return formatNumber(value, decimals);
}
