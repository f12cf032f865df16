#pragma once

#include <optional>

// Axis ranges the plot can always draw: whatever the window or the user gives (min above max,
// equal ends, NaN or infinite ends, a logarithmic axis reaching 0 or below), the range that
// comes out is finite, ordered, of positive width and, on a logarithmic axis, above 0.
struct ChartRange
{
    double lower = 0;
    double upper = 1;
};

namespace chartrange {

// Nothing when an end is not finite: the caller then falls back to the automatic range.
std::optional<ChartRange> fixed(double lower, double upper, bool logarithmic);
// Widens a range of zero (or negative) width and lifts a logarithmic range above 0.
ChartRange usable(ChartRange range, bool logarithmic);

} // namespace chartrange
