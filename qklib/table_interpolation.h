#pragma once

#include "support/byte_order.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

// The two forms of interpolation table that the data header records for the table channels 130
// to 139, read where they lie in the header. Inline: a formula through a table reads its table
// at every value, as the header is handed out for writing.
namespace qklib {

inline constexpr int FirstTableChannel = 130;
inline constexpr int LastTableChannel = 139;
inline constexpr std::size_t TablesOffset = 1532;
inline constexpr std::size_t TableSize = 170;
// The types of the table channels in the configuration's channel table.
inline constexpr std::uint8_t PairsTableType = 126;
inline constexpr std::uint8_t StepsTableType = 127;
// Table results smaller than this in magnitude are 0.0.
inline constexpr float SmallestTableResult = 0.0001f;

namespace interpolation {
inline float readBEFloat(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    const std::uint32_t bits = qkbytes::readBE32(qkbytes::asText(bytes), offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace interpolation

// A pairs table (a 16-bit point count, 21 abscissas, 21 ordinates; big-endian) at v: linear
// between the two points around v, the first or last segment beyond the ends. 0.0 for fewer
// than 2 points; more than 21 are read as 21.
inline float InterpolatePairs(std::span<const std::uint8_t, TableSize> table, float v)
{
    constexpr std::size_t MaxPoints = 21;
    constexpr std::size_t AbscissasOffset = 2;
    constexpr std::size_t OrdinatesOffset = 86;
    const std::size_t points = qkbytes::readBE16(qkbytes::asText(table), 0);
    if (points < 2)
        return 0.0f;
    const std::size_t n = points > MaxPoints ? MaxPoints : points;
    const auto x = [&](std::size_t i) {
        return interpolation::readBEFloat(table, AbscissasOffset + 4 * i);
    };
    const auto y = [&](std::size_t i) {
        return interpolation::readBEFloat(table, OrdinatesOffset + 4 * i);
    };

    std::size_t i = n - 1;
    if (v < x(0)) {
        i = 1;
    } else if (!(v > x(n - 1))) {
        for (std::size_t k = 1; k <= n - 2; ++k) {
            if (v <= x(k)) {
                i = k;
                break;
            }
        }
    }
    const float run = x(i) - x(i - 1);
    const float slope = run == 0.0f ? 0.0f : (y(i) - y(i - 1)) / run;
    return slope * v + (y(i) - slope * x(i));
}

// An equal-steps table (a step s, then 21 ordinates at 0, s, 2s, ...; big-endian floats) at v:
// linear inside its step, the first or last step beyond the ends. 0.0 when s is 0.
inline float InterpolateSteps(std::span<const std::uint8_t, TableSize> table, float v)
{
    constexpr std::size_t OrdinatesOffset = 4;
    constexpr int LastStep = 19;
    const float s = interpolation::readBEFloat(table, 0);
    if (s == 0.0f)
        return 0.0f;
    const auto value
            = [&](int k) { return interpolation::readBEFloat(table, OrdinatesOffset + 4 * k); };
    // The quotient is limited before it becomes an index (it may be huge or not a number).
    const float q = v / s;
    int k = 0;
    if (q >= float(LastStep))
        k = LastStep;
    else if (q > 0.0f)
        k = static_cast<int>(q);
    const float slope = (value(k + 1) - value(k)) / s;
    return slope * v + (value(k) - float(k) * slope * s);
}

// v in the table of a form with the results below SmallestTableResult in magnitude made 0.0.
template<typename Interpolate>
inline float TableResult(Interpolate interpolate, std::span<const std::uint8_t, TableSize> table,
                         float v)
{
    const float result = interpolate(table, v);
    return std::fabs(result) < SmallestTableResult ? 0.0f : result;
}

// v in the table of channel t of that form, which the header holds, as InterpolateTableChannel.
inline float InterpolateTableForm(std::uint8_t form, std::span<const std::uint8_t> header,
                                  int tableChannel, float v)
{
    if (tableChannel < FirstTableChannel || tableChannel > LastTableChannel)
        return 0.0f;
    const std::size_t offset = TablesOffset + TableSize * std::size_t(tableChannel - 130);
    if (offset + TableSize > header.size())
        return 0.0f;
    const std::span<const std::uint8_t, TableSize> table
            = header.subspan(offset).first<TableSize>();
    switch (form) {
    case PairsTableType:
        return TableResult(InterpolatePairs, table, v);
    case StepsTableType:
        return TableResult(InterpolateSteps, table, v);
    default:
        return 0.0f;
    }
}

} // namespace qklib
