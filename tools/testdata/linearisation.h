#pragma once

#include <cstdint>
#include <optional>

// The controller's fixed thermocouple tables, chosen by k = 2 x table kind + unit selector
// (0 to 7), and the readings they give, worked out the way the controller's readers work them
// out, so that expected values match a reader exactly.
namespace qktestdata {

inline constexpr int LinearisationTables = 8;

// Formats from 50: 33 points in tenths of the unit, indexed by an 8.8 fixed-point reading.
inline constexpr int CurrentTablePoints = 33;
std::int32_t currentTablePoint(int k, int index);
std::int32_t currentTableLimit(int k);
// The value for the fixed-point index r (0 to 8191): 0.0 below the table's limit; nothing
// outside the table.
std::optional<float> currentLinearisedValue(int k, std::int32_t r);

// Older formats: 16 segments of 273 counts between 17 breakpoints.
inline constexpr int OlderSegments = 16;
inline constexpr std::int32_t OlderStep = 273;
double olderTablePoint(int k, int index);
// The value for the unsigned reading r; 0.0 beyond the last segment.
double olderLinearisedValue(int k, std::uint16_t r);

} // namespace qktestdata
