/*
 * Converts single cells between the element types and gives access to arrays whose element type is
 * known only at run time. The conversions hand a cell of their own type straight through and lean
 * on one another for the rest, and put picks the one that matches the array. Colours take part as
 * a number with red in the low byte.
 */
#include "viewer/plot/chart/chart_values.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace chartvalue {

namespace {

std::uint32_t rgbOf(ChartColour c)
{
    // Red 0x12, green 0x34 and blue 0x56 give 0x563412. The reverse, colourOf, ignores the bits
    // above these 24.
    return std::uint32_t(c.r) | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.b) << 16);
}

ChartColour colourOf(std::uint32_t rgb)
{
    return ChartColour {std::uint8_t(rgb & 0xFF), std::uint8_t((rgb >> 8) & 0xFF),
                        std::uint8_t((rgb >> 16) & 0xFF)};
}

// A float or double out of an int's range (or NaN) becomes 0, not undefined behaviour.
int saturatedInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    // The limits are tested before the cast, because converting a double outside int's range is
    // undefined. Finite values clamp, so 3e9 gives 2147483647; only NaN and the infinities give 0.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace

std::size_t size(const ChartValues &values)
{
    return std::visit([](const auto &v) { return v.size(); }, values);
}

ChartCell at(const ChartValues &values, std::size_t index)
{
    // The vector's at throws std::out_of_range for an index past the end, so compare with size
    // first.
    return std::visit([index](const auto &v) { return ChartCell(v.at(index)); }, values);
}

double toDouble(const ChartCell &cell)
{
    if (const auto *f = std::get_if<float>(&cell))
        return *f;
    if (const auto *d = std::get_if<double>(&cell))
        return *d;
    if (const auto *i = std::get_if<int>(&cell))
        return *i;
    if (const auto *c = std::get_if<ChartColour>(&cell))
        return rgbOf(*c);
    const std::string &text = std::get<std::string>(cell);
    double value = 0;
    // Parses the leading number and ignores what follows, so "12 mm" gives 12. Text that does not
    // start with a number, a leading blank included, leaves the 0 set above.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int toInt(const ChartCell &cell)
{
    if (const auto *i = std::get_if<int>(&cell))
        return *i;
    if (const auto *c = std::get_if<ChartColour>(&cell))
        return int(rgbOf(*c));
    return saturatedInt(toDouble(cell));
}

ChartColour toColour(const ChartCell &cell)
{
    if (const auto *c = std::get_if<ChartColour>(&cell))
        return *c;
    return colourOf(std::uint32_t(toInt(cell)));
}

std::string toText(const ChartCell &cell)
{
    if (const auto *s = std::get_if<std::string>(&cell))
        return *s;
    if (std::holds_alternative<int>(cell) || std::holds_alternative<ChartColour>(cell))
        return std::to_string(toInt(cell));
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, toDouble(cell));
    return std::string(buffer, result.ptr);
}

void put(ChartValues &values, std::size_t index, const ChartCell &cell)
{
    std::visit(
            [&](auto &v) {
                using T = typename std::decay_t<decltype(v)>::value_type;
                // Grows just far enough for the index and never shrinks. Cells skipped on the way
                // become 0, black or empty text.
                if (index >= v.size())
                    v.resize(index + 1);
                if constexpr (std::is_same_v<T, float>)
                    v[index] = float(toDouble(cell));
                else if constexpr (std::is_same_v<T, double>)
                    v[index] = toDouble(cell);
                else if constexpr (std::is_same_v<T, int>)
                    v[index] = toInt(cell);
                else if constexpr (std::is_same_v<T, ChartColour>)
                    v[index] = toColour(cell);
                else
                    v[index] = toText(cell);
            },
            values);
}

ChartValues emptyLike(const ChartCell &cell)
{
    // Relies on each alternative of ChartCell having its vector in ChartValues, so a new element
    // type has to go into both.
    return std::visit(
            [](const auto &c) -> ChartValues { return std::vector<std::decay_t<decltype(c)>>(); },
            cell);
}

} // namespace chartvalue
