/*
 * Fixes the numbers by which the plot window's commands are told apart. They follow neither the
 * declaration order nor one closed range, so a new id must be checked against the whole list.
 */
#pragma once

// The plot window's own command ids (its menu and keys); the ids it shares with the main
// window are in viewer/core/command_ids.h.
namespace plotcmd {

inline constexpr int ViewSaved = 2596;
inline constexpr int OverlayOpen = 2544;
inline constexpr int MainFile = 4000;
inline constexpr int ToggleAll = 2560;
inline constexpr int ClearAll = 2578;
inline constexpr int ExportImage = 2595;
inline constexpr int ExportData = 2597;
inline constexpr int Print = 2593;
inline constexpr int Settings = 2594;
inline constexpr int Customise = 2567;
inline constexpr int DisparateOverlays = 6014;
inline constexpr int ShowDefaults = 2564;
inline constexpr int TestDescriptions = 3306;
inline constexpr int Close = 24310;
inline constexpr int DualX = 2574;
inline constexpr int DualY = 2575;
// The three compare modes are consecutive, with the ids of NextCompareMode and DisparateOverlays
// directly after them.
inline constexpr int CompareNormal = 6010;
inline constexpr int CompareChange = 6011;
inline constexpr int CompareDifference = 6012;
inline constexpr int NextCompareMode = 6013;
// The two colour modes are not neighbours: 2577 and 2578 between them are ChangeColours and
// ClearAll, so a range test would catch those too.
inline constexpr int ColourIsTest = 2576;
inline constexpr int ColourIsChannel = 2579;
inline constexpr int OtherColourMode = 7890;
inline constexpr int ChangeColours = 2577;
inline constexpr int LineDefault = 6001;
inline constexpr int LineThin = 6002;
inline constexpr int LineMedium = 6003;
inline constexpr int LineThick = 6004;
inline constexpr int Cursor = 2569;
inline constexpr int TestDescription = 2573;
inline constexpr int Maximums = 2690;
inline constexpr int Zoom = 2566;
// Screen n is FirstScreen + n - 1, so screen 3 is 2582; no other id may fall inside this range.
inline constexpr int FirstScreen = 2580; // Screen 10 is 2589
inline constexpr int LastScreen = 2589;
inline constexpr int CursorLabel = 2545;
inline constexpr int HelpContents = 2568;
inline constexpr int HelpUsing = 2570;

} // namespace plotcmd
