#pragma once

// The plot window's own command ids (its menu and keys); the viewer-wide ones are in
// viewer/core/command_ids.h.
namespace plotcmd {

inline constexpr int ChangeColours = 2577;
inline constexpr int Print = 2593;
inline constexpr int Settings = 2594;
inline constexpr int TestDescriptions = 3306;
inline constexpr int CompareNormal = 6010;
inline constexpr int CompareChange = 6011;
inline constexpr int CompareDifference = 6012;

} // namespace plotcmd
