#include "support/controller_numbers.h"

#include <array>
#include <bit>
#include <cmath>

namespace {

constexpr int ExponentBias = 79; // (65536 + m) * 2^(e - 79): e = 63, m = 0 is 1.0
constexpr std::uint8_t SignBit = 0x80;
constexpr std::uint8_t ExponentMask = 0x7F;
constexpr int HiddenOne = 65536;

constexpr int HighestCode = 12;

// Lower bounds of the ranges the encoder chooses from, with their codes' clocks. A frequency
// strictly above a row's bound gives a count below 65536 with that row's clock.
struct FrequencyRange
{
    double lowest;
    double clock;
};

constexpr std::array<FrequencyRange, 6> EncodeRanges {{
        {3.8147, 250000.0},
        {61.0361, 4000000.0},
        {976.5774, 64000000.0},
        {15625.2384, 1024000000.0},
        {250003.8148, 16384000000.0},
        {4000061.036, 262144000000.0},
}};

double clockOfCode(int code)
{
    // 250000 * 16^code; every one of these is exact in a double.
    return std::ldexp(250000.0, 4 * code);
}

} // namespace

double ControllerFloatToDouble(std::uint16_t mantissa, std::uint8_t exponentByte)
{
    if (mantissa == 0 && exponentByte == 0)
        return 0.0;
    const int e = exponentByte & ExponentMask;
    // Scaling by a power of two is exact here (the results lie between 2^-63 and 2^65), so this
    // is the same number as doubling or halving step by step. The power is made from its
    // exponent bits: channel values decode one of these per call.
    const double power = std::bit_cast<double>(std::uint64_t(1023 + e - ExponentBias) << 52);
    const double magnitude = double(HiddenOne + mantissa) * power;
    return (exponentByte & SignBit) ? -magnitude : magnitude;
}

void DoubleToControllerFloat(double value, std::uint16_t &mantissa, std::uint8_t &exponentByte)
{
    mantissa = 0;
    exponentByte = 0;
    if (value == 0.0 || std::isnan(value))
        return;
    const std::uint8_t sign = std::signbit(value) ? SignBit : 0;
    const double magnitude = std::fabs(value);
    if (std::isinf(magnitude)) {
        mantissa = 0xFFFF;
        exponentByte = sign | ExponentMask;
        return;
    }
    // frexp gives magnitude = f * 2^p with f in [0.5, 1); scaled into [65536, 131072) that is
    // f * 2^17, so e = 79 - (17 - p). Scaling by a power of two is exact (no bits are lost in
    // that range), which makes this bit for bit the repeated doubling and halving.
    int p = 0;
    const double fraction = std::frexp(magnitude, &p);
    const int e = ExponentBias - (17 - p);
    if (e < 0)
        return; // too small for the format: 0
    if (e > ExponentMask) {
        mantissa = 0xFFFF;
        exponentByte = sign | ExponentMask;
        return;
    }
    const double scaled = std::ldexp(fraction, 17); // in [65536, 131072)
    mantissa = static_cast<std::uint16_t>(static_cast<std::uint32_t>(scaled) - HiddenOne);
    exponentByte = static_cast<std::uint8_t>(sign | e);
}

double ControllerFrequency(std::uint8_t code, std::uint16_t count)
{
    if (count == 0 || code > HighestCode)
        return 0.0;
    return clockOfCode(code) / count;
}

ControllerFrequencyCount &ControllerFrequencyEncode(ControllerFrequencyCount &out, double hertz)
{
    out = ControllerFrequencyCount();
    // NaN compares false everywhere and would reach the count as NaN; it has no range.
    if (std::isnan(hertz))
        return out;
    // Nothing above the top range's clock can be counted; like 0 it falls to the bottom.
    if (hertz == 0.0 || hertz > EncodeRanges.back().clock)
        hertz = 1.0;
    for (int row = int(EncodeRanges.size()) - 1; row >= 0; --row) {
        if (EncodeRanges[row].lowest < hertz) {
            // Strictly above the row's bound the count is below 65536; the bound keeps a
            // rounding accident from wrapping it.
            const double count = std::fmin(EncodeRanges[row].clock / hertz, 65535.0);
            out.code = static_cast<std::uint8_t>(row);
            out.count = static_cast<std::uint16_t>(count);
            return out;
        }
    }
    return out; // at or below 3.8147 Hz: no range fits, code 0 and count 0
}
