#pragma once

#include <cstdint>
#include <span>
#include <string>

// The numbers of a plot: the order lines are drawn in when they are sorted by X, the value a
// channel is drawn at in each compare mode, and the bounded texts of the values shown beside it.
namespace plotvalues {

inline constexpr int Normal = 0;
inline constexpr int Change = 1; // % change against the main file
inline constexpr int Difference = 2;

// Sorts the lines by their X values times the direction (1 ascending, -1 descending; any other
// value counts as 1). x[i] is the X of lines[i]. Lines with equal values come in the reverse of
// their given order; lines whose X is no finite number come last, also in reverse order. Each
// X is read once, so the cost is that of one sort.
void SortLinesByX(std::span<std::int32_t> lines, std::span<const float> x, int direction);

// The value drawn for a raw value y whose main-file value on the same line is b: y times the
// scale in the normal mode, y - b in the difference mode, (y - b) / b x 100 in the % change
// mode, where a b of 0 divides by y (100 %) and by 1 when y is 0 as well.
float PlottedValue(int mode, float y, float b, float scale);

// At most 17 significant digits: the decimals a "%.*f" of the value may show.
int BoundedDecimals(double value, int decimals);
// "%.*f" with the bounded decimals.
std::string FixedText(double value, int decimals);
// The value with `digits` significant digits (1 to 17), in decimal form with its decimal point
// kept when the exponent allows, else in exponent form; trailing zeros are dropped.
std::string SignificantText(double value, int digits);

} // namespace plotvalues
