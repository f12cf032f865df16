#pragma once

#include <cstdint>

// The controller's own number formats. It sends them big-endian; these routines take the 16-bit
// parts already in PC order and leave reading the bytes to the caller.
//
// ControllerFloat: an exponent byte (bit 7 the sign, bits 0-6 the exponent e) and a 16-bit
// mantissa m with a hidden leading 1 above its top bit:
//     value = (65536 + m) * 2^(e - 79), negative when the sign bit is set;
// exponent byte 0 with mantissa 0 is the value 0.

double ControllerFloatToDouble(std::uint16_t mantissa, std::uint8_t exponentByte);

// The nearest ControllerFloat at or below the magnitude (the mantissa is truncated).
// Values the format cannot hold are made safe rather than wrapped into the sign bit:
// NaN gives 0; infinities and magnitudes too large saturate to the largest magnitude
// (e = 127, m = 0xFFFF) with the value's sign; magnitudes too small for e = 0 give 0.
void DoubleToControllerFloat(double value, std::uint16_t &mantissa, std::uint8_t &exponentByte);

// A frequency as the controller gives it: a range code selecting the clock
// 250000 * 16^code Hz (codes 0 to 12) and a period count of that clock.
struct ControllerFrequencyCount
{
    std::uint8_t code = 0;
    std::uint16_t count = 0;
};

// clock(code) / count in Hz; 0 when the count is 0 or the code is above 12.
double ControllerFrequency(std::uint8_t code, std::uint16_t count);

// Picks the range whose clock gives the finest count that still fits 16 bits (codes 0 to 5).
// 0 Hz, NaN, negative frequencies, frequencies at or below 3.8147 Hz and frequencies above
// 262144000000 Hz (including infinity) all encode as code 0, count 0.
ControllerFrequencyCount &ControllerFrequencyEncode(ControllerFrequencyCount &out, double hertz);
