#pragma once

#include "viewer/core/placement.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The plot window's settings under Applications\Ostrel, as texts become values; the placement it
// opens at; and its two chart files in the Temp folder. No window here: the plot window applies
// what this reads.
namespace plotsettings {

inline constexpr std::uint32_t ValueSize = 26; // 25 characters and the terminator
inline constexpr std::uint32_t CustomStringSize = 81;
inline constexpr int TestColourCount = 10;

// Line styles and compare modes by the codes the plot uses.
inline constexpr int LineDefault = 99;
inline constexpr int LineThin = 5;
inline constexpr int LineMedium = 10;
inline constexpr int LineThick = 6;
inline constexpr int CompareNormal = 0;
inline constexpr int CompareChange = 1;
inline constexpr int CompareDifference = 2;

// A colour as the suite stores it: red in the low byte, then green and blue.
using Colour = std::uint32_t;
constexpr Colour Rgb(int r, int g, int b)
{
    return Colour(r & 0xFF) | Colour(g & 0xFF) << 8 | Colour(b & 0xFF) << 16;
}

// The ten test colours before the store has its own.
extern const std::array<Colour, TestColourCount> DefaultTestColours;

struct AxisRange
{
    bool automatic = true; // range mode 0; fixed is 3
    double minimum = 0.0;
    double maximum = 100.0;
};

struct PlotSettings
{
    bool cursorOn = true;
    bool commentsOn = false;
    bool showStylePage = false;
    bool colourIsChannel = true;
    bool legendIsDetailed = false;
    bool chTextIsMinMax = true;
    bool dualYAxes = false;
    bool topXAxis = false;
    int lineStyle = LineMedium;
    int compareMode = CompareNormal;
    bool rightGrid = false; // "GRID" 1, ticks 0
    bool leftGrid = false;
    int rightScale = 1; // "LOG" 2, linear 1
    int leftScale = 1;
    int gridStyle = 0; // "THICK" 1, "THIN" 0, "DASH" 3, else 2
    int gridShade = 0; // grey level: "LIGHT" 220, "MEDIUM" 100, else 0
    std::string customString;
    bool portrait = false;
    AxisRange x;
    AxisRange y;
    AxisRange rightY;
    std::array<Colour, TestColourCount> testColours = DefaultTestColours;
    bool disparateOverlays = false;
    bool showMaximums = false;
    bool sortByX = false; // the active system's draw order, which the window reads

    // What changes the plot itself (so it is built again) rather than only how it is drawn.
    bool NeedsRebuild(const PlotSettings &before) const;
};

// Every value read (a missing one written with its default); the test colours start from
// `current`, which a missing "Overlay Color N" stores.
PlotSettings ReadPlotSettings(const std::array<Colour, TestColourCount> &current);

// The texts' values, one rule each, as the settings store holds them (compared ignoring case).
int LineStyleCode(std::string_view text);
int CompareModeCode(std::string_view text);
int GridStyleCode(std::string_view text);
int GridShadeLevel(std::string_view text);
// A fixed axis limit: the text's decimal number; no number, or one that is not finite, gives
// the fallback.
double AxisLimit(std::string_view text, double fallback);
// A stored colour: the decimal number's low 24 bits; no number gives the fallback.
Colour StoredColour(std::string_view text, Colour fallback);

// A range the chart can draw: finite, the minimum below the maximum, and above 0 on a log
// axis; otherwise the axis goes automatic.
AxisRange DrawableRange(const AxisRange &range, bool logarithmic);

// The placement the plot window opens at: the stored 20-byte record unless Shift is held or it
// is unusable (another size, a size not above 0, a show command other than normal (1) or
// maximised (3)), pulled onto the screen that holds most of it (or the first); else the data
// window's own rectangle.
WindowPlacement PlotPlacement(std::optional<std::string_view> stored, bool shiftHeld,
                              const WindowPlacement &dataWindow,
                              std::span<const ScreenArea> screens);

// The chart files' names in the Temp folder, and where they are: nothing unless Temp names an
// existing folder.
inline constexpr std::string_view GlobalFileName = "PEGLOBAL.DAT";
inline constexpr std::string_view PropertyFileName = "PLOTPROP.DAT";
std::optional<std::filesystem::path> ChartFilePath(std::string_view tempFolder,
                                                   std::string_view fileName);

// PLOTPROP.DAT: eight chart properties in 14 bytes, PC order, no header.
struct PlotPropRecord
{
    std::int32_t property3095 = 0;
    std::uint8_t property2245 = 0;
    std::int32_t property3105 = 0;
    std::uint8_t property3115 = 0;
    std::uint8_t property3635 = 0;
    std::uint8_t property3125 = 0;
    std::uint8_t property3220 = 0;
    std::uint8_t property3202 = 0;
};
inline constexpr std::size_t PlotPropSize = 14;

std::string PlotPropBytes(const PlotPropRecord &record);
// The fields the bytes hold are read over `record`; a short file leaves the rest as it was.
void ReadPlotProp(std::string_view bytes, PlotPropRecord &record);

} // namespace plotsettings
