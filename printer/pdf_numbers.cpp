#include "printer/pdf_numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double Limit = 4503599627370496.0; // 2^52

// value with that many decimals, the zeros that end its fraction and a bare point left out.
std::string withoutTrailingZeros(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string number = text;
    if (number.find('.') != std::string::npos) {
        while (number.back() == '0')
            number.pop_back();
        if (number.back() == '.')
            number.pop_back();
    }
    return number;
}

} // namespace

std::int64_t pdfMillionths(double value)
{
    if (std::isnan(value))
        return 0;
    const double scaled = std::clamp(value * 1e6, -Limit, Limit);
    return static_cast<std::int64_t>(std::llround(scaled));
}

void appendMillionths(std::string &out, std::int64_t millionths)
{
    if (millionths < 0) {
        out.push_back('-');
        millionths = -millionths;
    }
    const std::int64_t whole = millionths / 1000000;
    std::int64_t fraction = millionths % 1000000;
    char digits[24];
    int n = 0;
    std::int64_t rest = whole;
    do {
        digits[n++] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    while (n > 0)
        out.push_back(digits[--n]);
    if (fraction == 0)
        return;
    int places = 6;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --places;
    }
    out.push_back('.');
    char decimals[6];
    for (int i = places - 1; i >= 0; --i) {
        decimals[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(decimals, static_cast<std::size_t>(places));
}

void appendDecimal(std::string &out, double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 9);
    if (!std::isfinite(value))
        value = 0;
    std::string number = withoutTrailingZeros(std::clamp(value, -1e15, 1e15), decimals);
    if (number == "-0")
        number = "0";
    out += number;
}

std::string pdfNineDigits(double value)
{
    if (!std::isfinite(value) || value == 0)
        return "0";
    // Whole digits, then as many decimals as leave nine digits in all, the rest cut.
    const double magnitude = std::fabs(value);
    int wholeDigits = magnitude < 1 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    const int decimals = std::max(0, 9 - wholeDigits);
    const double scale = std::pow(10.0, decimals);
    // A hair above the exact product, so that a value that is exact in nine digits is not cut
    // one below itself.
    const double cut = std::trunc(magnitude * scale * (1 + 1e-15)) / scale;
    std::string out = value < 0 ? "-" : "";
    return out + withoutTrailingZeros(cut, decimals);
}
