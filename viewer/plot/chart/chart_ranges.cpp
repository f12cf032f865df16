/*
 * Turns a pair of axis ends into a range that can be drawn. The repair in usable relies on its
 * order: finite ends first, then ascending order, then enough width. What fixed adds is a refusal
 * of non-finite ends, for which usable would quietly substitute a default range.
 */
#include "viewer/plot/chart/chart_ranges.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace chartrange {

namespace {

constexpr double LogFloor = 1e-300;

} // namespace

ChartRange usable(ChartRange range, bool logarithmic)
{
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper))
        return logarithmic ? ChartRange {1, 10} : ChartRange {0, 1};
    if (range.lower > range.upper)
        std::swap(range.lower, range.upper);
    if (logarithmic) {
        if (range.upper <= LogFloor)
            return ChartRange {1, 10};
        if (range.lower <= LogFloor)
            range.lower = range.upper / 1000;
        // Nearly equal ends are spread by a factor, since a logarithmic axis works in ratios: 5 to
        // 5 becomes 2.5 to 10.
        if (!(range.upper > range.lower * (1 + 1e-12)))
            return ChartRange {range.lower / 2, range.upper * 2};
        return range;
    }
    const double magnitude = std::max(std::fabs(range.lower), std::fabs(range.upper));
    if (!(range.upper - range.lower > magnitude * 1e-12)) {
        // The margin is 5 percent of the larger magnitude, so 100 to 100 becomes 95 to 105. With
        // both ends 0 there is no scale to go by, and the result is -0.5 to 0.5.
        const double half = magnitude > 0 ? magnitude * 0.05 : 0.5;
        return ChartRange {range.lower - half, range.upper + half};
    }
    if (!std::isfinite(range.upper - range.lower))
        return ChartRange {range.lower / 2, range.upper / 2}; // the width itself overflows
    return range;
}

std::optional<ChartRange> fixed(double lower, double upper, bool logarithmic)
{
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return std::nullopt;
    return usable(ChartRange {lower, upper}, logarithmic);
}

} // namespace chartrange
