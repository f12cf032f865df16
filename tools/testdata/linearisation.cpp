/*
 * Turns raw thermocouple readings into values by straight-line interpolation between neighbouring
 * table points. The newer tables are worked in whole tenths and the older ones in floating point,
 * and the rounding of each is part of the result.
 */
#include "tools/testdata/linearisation.h"

#include "support/linearisation_tables.h"

#include <array>

namespace qktestdata {

std::int32_t currentTablePoint(int k, int index)
{
    return CurrentLinearisationTables.at(k).at(index);
}

std::int32_t currentTableLimit(int k)
{
    return CurrentLinearisationLimits.at(k);
}

std::optional<float> currentLinearisedValue(int k, std::int32_t r)
{
    if (k < 0 || k >= LinearisationTables || r < 0)
        return std::nullopt;
    const std::int32_t h = r >> 8;
    const std::int32_t f = r & 0xFF;
    if (h + 1 >= CurrentTablePoints)
        return std::nullopt;
    const auto &table = CurrentLinearisationTables[k];
    // The division drops the remainder: points 100 and 105 with f = 128 give 102, not 102.5.
    const std::int32_t t = table[h] + ((table[h + 1] - table[h]) * f) / 256;
    if (t < CurrentLinearisationLimits[k])
        return 0.0f;
    return static_cast<float>(t * 0.1);
}

double olderTablePoint(int k, int index)
{
    return OlderLinearisationTables.at(k).at(index);
}

double olderLinearisedValue(int k, std::uint16_t r)
{
    const auto &e = OlderLinearisationTables.at(k);
    for (int i = 0; i < OlderSegments; ++i) {
        // A reading on a breakpoint ends the lower segment: 273 gives e[1] from segment 0.
        if (r <= (i + 1) * OlderStep)
            return e[i] + (r - i * OlderStep) * (e[i + 1] - e[i]) / OlderStep;
    }
    return 0.0;
}

} // namespace qktestdata
