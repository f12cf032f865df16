// The plot window's settings as the store holds them, the placement it opens at, and its chart
// files.

#include "viewer/core/plot_settings.h"

#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace {

using namespace plotsettings;

// Reads the store directly, since ReadPlotSettings writes defaults as it reads. A failed read
// gives "<missing>", so an absent value is not mistaken for an empty one.
std::string Stored(std::string_view name)
{
    std::string text;
    return GetSuiteRegString(OstrelSettingsKey, name, text, 512, false) ? text : "<missing>";
}

// Each text goes through all four conversions, so a word that belongs to one setting also shows
// the fallbacks of the others: LineMedium, CompareNormal, grid style 2 and shade 0. "thick" is
// known to both line and grid, while "light" is known to the shade only and gives 220. Case is
// ignored throughout.
TEST(PlotSettingTexts, EachTextHasItsValueAndAnythingElseTheFallback)
{
    const struct
    {
        const char *text;
        int line, compare, gridStyle, shade;
    } cases[] = {
            {"thick", LineThick, CompareNormal, 1, 0},
            {"THIN", LineThin, CompareNormal, 0, 0},
            {"default", LineDefault, CompareNormal, 2, 0},
            {"difference", LineMedium, CompareDifference, 2, 0},
            {"Change", LineMedium, CompareChange, 2, 0},
            {"DASH", LineMedium, CompareNormal, 3, 0},
            {"light", LineMedium, CompareNormal, 2, 220},
            {"medium", LineMedium, CompareNormal, 2, 100},
            {"bold", LineMedium, CompareNormal, 2, 0},
            {"", LineMedium, CompareNormal, 2, 0},
    };
    for (const auto &c : cases) {
        // Adds the text to every failure message below, as four checks share each row.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LineStyleCode(c.text), c.line);
        EXPECT_EQ(CompareModeCode(c.text), c.compare);
        EXPECT_EQ(GridStyleCode(c.text), c.gridStyle);
        EXPECT_EQ(GridShadeLevel(c.text), c.shade);
    }
}

TEST(PlotSettingTexts, LimitsAndColoursAreNumbersOrTheirFallbacks)
{
    // Leading blanks are accepted, and text that is no number gives the second argument. "inf" and
    // "nan" could be parsed as doubles, but an axis cannot end there, so they take the fallback
    // too.
    EXPECT_EQ(AxisLimit("12.5", 1.0), 12.5);
    EXPECT_EQ(AxisLimit(" -3", 1.0), -3.0);
    EXPECT_EQ(AxisLimit("garbage", 1.0), 1.0);
    EXPECT_EQ(AxisLimit("", 7.0), 7.0);
    EXPECT_EQ(AxisLimit("inf", 7.0), 7.0) << "not finite";
    EXPECT_EQ(AxisLimit("nan", 7.0), 7.0) << "not a number";
    // Only the low 24 bits are a colour.
    EXPECT_EQ(StoredColour("16777216", 5), 0u);
    // 4278190335 is 0xFF0000FF. Dropping the top byte leaves 0x0000FF, which is 255.
    EXPECT_EQ(StoredColour("4278190335", 5), 255u);
    EXPECT_EQ(StoredColour("225", 5), 225u);
    EXPECT_EQ(StoredColour("red", 5), 5u);
}

// A manual range survives only if both ends are finite, the minimum lies below the maximum and, on
// a logarithmic axis, the minimum is above zero. So 0 to 100 is drawable on a linear axis but
// turns automatic on a logarithmic one, where 0.1 to 100 stays.
TEST(PlotSettingTexts, RangesTheChartCannotDrawGoAutomatic)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double minimum, maximum;
        bool log;
        bool automatic;
    } cases[] = {{0, 100, false, false}, {5, 5, false, true},   {10, 1, false, true},
                 {nan, 1, false, true},  {0, inf, false, true}, {0, 100, true, true},
                 {0.1, 100, true, false}};
    for (const auto &c : cases) {
        // The range goes in as manual, so an automatic result can come only from the rule being
        // tested.
        const AxisRange drawable = DrawableRange({false, c.minimum, c.maximum}, c.log);
        EXPECT_EQ(drawable.automatic, c.automatic) << c.minimum << ".." << c.maximum;
    }
}

TEST(PlotPlacementRule, OnlyASoundStoredPlacementIsTakenAndPulledOntoTheScreen)
{
    // This is the placement used when the stored one is refused. Its x of 10 and width of 800
    // differ from the stored 100 and 700, so a single field is enough to tell which of the two was
    // taken.
    const WindowPlacement data {10, 20, 800, 600, 1};
    const ScreenArea screens[] = {{0, 0, 1920, 1080}};
    const auto record = [](WindowPlacement p) { return PlacementRecord(p); };
    const WindowPlacement stored {100, 50, 700, 500, 1};

    EXPECT_EQ(PlotPlacement(record(stored), false, data, screens).x, 100);
    EXPECT_EQ(PlotPlacement(record(stored), true, data, screens).x, 10) << "Shift held";
    EXPECT_EQ(PlotPlacement(std::nullopt, false, data, screens).width, 800);
    EXPECT_EQ(PlotPlacement(std::string(19, '\0'), false, data, screens).width, 800);
    // A width or height of zero or less refuses the whole record, and so does a show command of 0
    // or 2. The bad field is not repaired on its own: the width of 500 in the last two is dropped
    // as well.
    for (const WindowPlacement bad :
         {WindowPlacement {0, 0, 0, 500, 1}, WindowPlacement {0, 0, 500, -1, 1},
          WindowPlacement {0, 0, 500, 500, 2}, WindowPlacement {0, 0, 500, 500, 0}})
        EXPECT_EQ(PlotPlacement(record(bad), false, data, screens).width, 800);

    // Show command 3 is accepted next to 1 and is carried through to the result.
    const WindowPlacement maximised
            = PlotPlacement(record({100, 50, 700, 500, 3}), false, data, screens);
    EXPECT_EQ(maximised.showCommand, 3);
    // Far off the screen and larger than it: brought back whole.
    const WindowPlacement off
            = PlotPlacement(record({5000, -4000, 3000, 500, 1}), false, data, screens);
    // The size is cut before the place is settled: 3000 shrinks to the screen's 1920, which leaves
    // 0 as the only x where the window fits. The height of 500 fits already, so y just rises from
    // -4000 to 0.
    EXPECT_EQ(off.width, 1920);
    EXPECT_EQ(off.x, 0);
    EXPECT_EQ(off.y, 0);
    const WindowPlacement corner
            = PlotPlacement(record({1800, 1000, 400, 300, 1}), false, data, screens);
    // A window that fits keeps its size and moves by the least needed: 1800 + 400 passes the right
    // edge, so x becomes 1520, and 1000 + 300 passes the bottom, so y becomes 780.
    EXPECT_EQ(corner.x, 1920 - 400);
    EXPECT_EQ(corner.y, 1080 - 300);
}

TEST(PlotChartFiles, PropertyRecordRoundTripsAndAShortFileKeepsTheRest)
{
    PlotPropRecord record {0x01020304, 7, -5, 1, 2, 3, 4, 5};
    const std::string bytes = PlotPropBytes(record);
    // Stops the test on a wrong size, because the checks below index into the bytes and cut them
    // at fixed places.
    ASSERT_EQ(bytes.size(), PlotPropSize);
    EXPECT_EQ(bytes[4], 1) << "a flag byte is 0 or 1";
    PlotPropRecord back;
    ReadPlotProp(bytes, back);
    EXPECT_EQ(back.property3095, 0x01020304);
    EXPECT_EQ(back.property2245, 1);
    EXPECT_EQ(back.property3105, -5);
    EXPECT_EQ(back.property3202, 5);

    // Every member starts as 9, so a member that was not read can be recognised. Seven bytes hold
    // the four-byte first member, the one-byte flag and two bytes of the next member, which
    // therefore keeps its 9 instead of being half filled.
    PlotPropRecord kept {9, 9, 9, 9, 9, 9, 9, 9};
    ReadPlotProp(bytes.substr(0, 7), kept);
    EXPECT_EQ(kept.property3095, 0x01020304);
    EXPECT_EQ(kept.property2245, 1);
    EXPECT_EQ(kept.property3105, 9) << "its four bytes are not all there";
    EXPECT_EQ(kept.property3202, 9);
}

class PlotSettingsStore : public qktest::SessionTest
{
};

// Reading an empty store returns the defaults and also writes them out as text. Colours are
// written as decimal numbers with blue in the highest of the three bytes: 14745600 is 225 * 65536,
// a blue of 225.
TEST_F(PlotSettingsStore, AFirstReadWritesTheDefaultsAndTheChartFilesNeedARealTemp)
{
    const PlotSettings s = ReadPlotSettings(DefaultTestColours);
    EXPECT_TRUE(s.cursorOn);
    EXPECT_TRUE(s.colourIsChannel);
    EXPECT_FALSE(s.dualYAxes);
    EXPECT_EQ(s.lineStyle, LineMedium);
    EXPECT_TRUE(s.x.automatic);
    EXPECT_EQ(s.y.maximum, 100.0);
    EXPECT_EQ(s.testColours, DefaultTestColours);
    const struct
    {
        const char *name, *text;
    } written[] = {
            {"Plot Cursor", "ON"}, {"Plot Comments", "OFF"},        {"Color Is Channel", "true"},
            {"Y-Axis", "LEFT"},    {"LineStyle", "medium"},         {"Grid shade", "DARK"},
            {"MAX RY", "100.0"},   {"Overlay Color 0", "14745600"}, {"Overlay Color 9", "0"}};
    for (const auto &w : written)
        EXPECT_EQ(Stored(w.name), w.text) << w.name;

    // An empty folder name or a folder that does not exist gives no path. With a real folder the
    // path is formed even though the test never creates the file, so callers still have to expect
    // that it is absent.
    EXPECT_FALSE(ChartFilePath("", GlobalFileName));
    EXPECT_FALSE(ChartFilePath((workDir() / "missing").string(), GlobalFileName));
    EXPECT_EQ(ChartFilePath(workDir().string(), GlobalFileName), workDir() / "PEGLOBAL.DAT");
}

// NeedsRebuild compares a new reading with an earlier one. The grid style differs between the two
// readings and still does not count, while the axes, line style, compare mode, overlay colours and
// custom title do.
TEST_F(PlotSettingsStore, WhatChangesThePlotAsksForARebuild)
{
    const PlotSettings before = ReadPlotSettings(DefaultTestColours);
    ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, "Grid style", "DASH"));
    EXPECT_FALSE(ReadPlotSettings(before.testColours).NeedsRebuild(before))
            << "the grid is only drawn differently";
    for (const auto &[name, text] :
         {std::pair {"Y-Axis", "LEFTandRIGHT"}, std::pair {"LineStyle", "thick"},
          std::pair {"Compare Mode", "change"}, std::pair {"Overlay Color 3", "255"},
          std::pair {"User custom plot str", "Bay 3"}}) {
        SCOPED_TRACE(name);
        // Read afresh in each round, so the comparison sees one changed value only.
        const PlotSettings start = ReadPlotSettings(before.testColours);
        // The earlier readings have already stored the defaults, so this is a real text and not
        // "<missing>". Putting it back at the end of the round keeps one change from leaking into
        // the next.
        const std::string old = Stored(name);
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, name, text));
        EXPECT_TRUE(ReadPlotSettings(start.testColours).NeedsRebuild(start));
        ASSERT_TRUE(SetSuiteRegString(OstrelSettingsKey, name, old));
    }
}

} // namespace
