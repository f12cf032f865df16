#pragma once

#include <cstdint>
#include <string>

// A channel value as the report prints it: the format "#,##0" with one "0" per decimal after a
// ".", that is a comma between every three digits before the point and exactly `decimals`
// digits after it.
//
// The value is rounded from its shortest decimal form (the digits that read back as the same
// float), half away from zero, so 0.005f with 2 decimals gives "0.01" although the float lies
// just below 0.005. A result that rounds to zero carries no sign ("-0.001" with 2 decimals gives
// "0.00"). Infinities give "INF" and "-INF", a value that is not a number gives "NAN". Every
// decimal count a channel format can hold (0 to 255) is honoured; digits past the value's own
// are zeros.
std::string FormatChannelNumber(float value, std::uint8_t decimals);

// The same for a value computed in double precision (a statistic), from the shortest decimal
// form of the double: narrowed to a float first, an average of 1234567.875 would round from
// "1234567.9" and print "1,234,567.90" with 2 decimals instead of "1,234,567.88".
std::string FormatChannelNumber(double value, std::uint8_t decimals);
