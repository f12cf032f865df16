/*
 * Turns stored texts into typed plot settings, fits a remembered window rectangle onto the
 * screens, and packs the chart property record to and from bytes. ReadPlotSettings drives most of
 * it: each text comes in through Read or one of its two wrappers, then goes through a word test or
 * a small parser that has an answer for unknown text. The parsers, DrawableRange and PlotPlacement
 * depend only on their arguments. Reading can also write to the settings store, since missing
 * values are filled in on the way.
 */
#include "viewer/core/plot_settings.h"

#include "platform/files.h"
#include "support/byte_order.h"
#include "support/registry_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace plotsettings {

// Index i is the starting colour of "Overlay Color i", so reordering the table reassigns colours.
// The entries are constant expressions, which fills the table before any dynamic initialiser can
// build a PlotSettings from it.
const std::array<Colour, TestColourCount> DefaultTestColours = {
        Rgb(0, 0, 225),   Rgb(225, 0, 0),   Rgb(0, 160, 0),   Rgb(160, 0, 160), Rgb(160, 160, 0),
        Rgb(0, 160, 160), Rgb(255, 0, 255), Rgb(0, 255, 255), Rgb(255, 255, 0), Rgb(0, 0, 0),
};

namespace {

bool Is(std::string_view text, std::string_view word)
{
    return platform::equalsIgnoringCase(text, word);
}

// The value's text, its default written back when missing; nothing when it cannot be read.
std::optional<std::string> Read(std::string_view name, std::string_view fallback,
                                std::uint32_t size = ValueSize)
{
    // The default goes in as the string's starting text and the same string carries the result
    // out, so a call that succeeds without touching it yields the default.
    std::string text(fallback);
    if (!GetSuiteRegString(OstrelSettingsKey, name, text, size, true))
        return std::nullopt;
    return text;
}

// What a value that cannot be read counts as: its default for the drawing values, empty text
// for the others.
std::string ReadOrEmpty(std::string_view name, std::string_view fallback)
{
    // Empty text matches none of the tested words, so an unreadable flag does not behave like a
    // missing one: "Color Is Channel" is true when missing but false when unreadable.
    return Read(name, fallback).value_or(std::string());
}

std::string ReadOrDefault(std::string_view name, std::string_view fallback)
{
    // The distinction matters for "Grid style": its default "THIN" gives 0, while empty text would
    // fall through to 2.
    return Read(name, fallback).value_or(std::string(fallback));
}

// Reads a number at the start of the text and ignores what follows it. Exponents are not taken in,
// so "1e3" gives 1. No number, or one too large for a double, gives nothing.
std::optional<double> Decimal(std::string_view text)
{
    // from_chars skips no blanks and accepts no leading '+', so both are removed first: " +2.5"
    // becomes "2.5".
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                              std::chars_format::fixed);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The limits are read even when the range is automatic, and their order is not checked here;
// DrawableRange does that. An unreadable automatic flag makes the range fixed.
AxisRange ReadRange(std::string_view autoName, std::string_view minName, std::string_view maxName)
{
    AxisRange range;
    range.automatic = Is(ReadOrEmpty(autoName, "true"), "true");
    range.minimum = AxisLimit(ReadOrEmpty(minName, "0.0"), 0.0);
    range.maximum = AxisLimit(ReadOrEmpty(maxName, "100.0"), 100.0);
    return range;
}

// The screen that holds most of the rectangle, else the first.
const ScreenArea *BestScreen(const WindowPlacement &p, std::span<const ScreenArea> screens)
{
    const ScreenArea *best = screens.empty() ? nullptr : &screens.front();
    // Starts below any real area, so that the first screen is taken even when it shares nothing
    // with the rectangle (0 > -1).
    long long bestArea = -1;
    for (const ScreenArea &s : screens) {
        // Overlap is the nearer right edge less the farther left edge: x 100 and width 800 against
        // a screen from 0 to 640 gives 640 - 100 = 540. Holding it at 0 keeps two negative gaps
        // from multiplying into a positive area.
        const long long w = std::max(0LL,
                                     std::min<long long>(p.x + p.width, s.x + s.width)
                                             - std::max<long long>(p.x, s.x));
        const long long h = std::max(0LL,
                                     std::min<long long>(p.y + p.height, s.y + s.height)
                                             - std::max<long long>(p.y, s.y));
        // Strictly greater, so of two screens with equal shares the earlier one stays.
        if (w * h > bestArea) {
            bestArea = w * h;
            best = &s;
        }
    }
    return best;
}

} // namespace

// Medium is the answer for every unlisted word, "medium" itself included. The codes do not rise
// with thickness (thin 5, thick 6, medium 10), so they can only be compared for equality.
int LineStyleCode(std::string_view text)
{
    if (Is(text, "thick"))
        return LineThick;
    if (Is(text, "thin"))
        return LineThin;
    if (Is(text, "default"))
        return LineDefault;
    return LineMedium;
}

int CompareModeCode(std::string_view text)
{
    if (Is(text, "difference"))
        return CompareDifference;
    if (Is(text, "change"))
        return CompareChange;
    return CompareNormal;
}

int GridStyleCode(std::string_view text)
{
    if (Is(text, "THICK"))
        return 1;
    if (Is(text, "THIN"))
        return 0;
    if (Is(text, "DASH"))
        return 3;
    return 2;
}

// "DARK", the stored default, has no test of its own and reaches 0 with all other words.
int GridShadeLevel(std::string_view text)
{
    if (Is(text, "LIGHT"))
        return 220;
    if (Is(text, "MEDIUM"))
        return 100;
    return 0;
}

double AxisLimit(std::string_view text, double fallback)
{
    const std::optional<double> value = Decimal(text);
    // The finite test is needed because from_chars also accepts "inf" and "nan".
    return value && std::isfinite(*value) ? *value : fallback;
}

Colour StoredColour(std::string_view text, Colour fallback)
{
    // Parsed in 64 bits and then masked, so large and negative numbers still give a colour:
    // 16777217 becomes 1 and -1 becomes 0xFFFFFF. Leading blanks are not skipped here, unlike in
    // Decimal, so " 255" gives the fallback.
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return fallback;
    return static_cast<Colour>(static_cast<unsigned long long>(value) & 0xFFFFFF);
}

// Only the automatic flag changes; the limits stay as given. Equal limits count as undrawable, and
// 0 to 100 is drawable on a linear axis but not on a logarithmic one. NaN needs the finite tests,
// since it passes both comparisons unnoticed.
AxisRange DrawableRange(const AxisRange &range, bool logarithmic)
{
    AxisRange drawable = range;
    if (!std::isfinite(range.minimum) || !std::isfinite(range.maximum)
        || range.minimum >= range.maximum || (logarithmic && range.minimum <= 0.0))
        drawable.automatic = true;
    return drawable;
}

// A field left out of this list, such as the ranges, grids or scales, never asks for a rebuild. A
// new setting that alters the plot itself has to be added here.
bool PlotSettings::NeedsRebuild(const PlotSettings &before) const
{
    return colourIsChannel != before.colourIsChannel || legendIsDetailed != before.legendIsDetailed
            || chTextIsMinMax != before.chTextIsMinMax || dualYAxes != before.dualYAxes
            || lineStyle != before.lineStyle || compareMode != before.compareMode
            || customString != before.customString || testColours != before.testColours
            || sortByX != before.sortByX;
}

// sortByX is not read and stays false, so the caller has to set it before asking NeedsRebuild.
PlotSettings ReadPlotSettings(const std::array<Colour, TestColourCount> &current)
{
    PlotSettings s;
    // Tested against "OFF", so any other text leaves the cursor on, whereas the flags below need
    // their exact word to be set.
    s.cursorOn = !Is(ReadOrEmpty("Plot Cursor", "ON"), "OFF");
    s.commentsOn = Is(ReadOrEmpty("Plot Comments", "OFF"), "ON");
    s.showStylePage = Is(ReadOrEmpty("ShowStylePage", "OFF"), "ON");
    s.colourIsChannel = Is(ReadOrEmpty("Color Is Channel", "true"), "true");
    s.legendIsDetailed = Is(ReadOrEmpty("Legend Is Detailed", "false"), "true");
    s.chTextIsMinMax = Is(ReadOrEmpty("ChText Is MinMax", "true"), "true");
    s.dualYAxes = Is(ReadOrEmpty("Y-Axis", "LEFT"), "LEFTandRIGHT");
    s.topXAxis = Is(ReadOrEmpty("X-Axis", "BOTTOM"), "TOPandBOTTOM");
    s.lineStyle = LineStyleCode(ReadOrEmpty("LineStyle", "medium"));
    s.compareMode = CompareModeCode(ReadOrEmpty("Compare Mode", "normal"));
    s.rightGrid = Is(ReadOrDefault("RY Grid", "TICKS"), "GRID");
    s.leftGrid = Is(ReadOrDefault("LY Grid", "TICKS"), "GRID");
    s.rightScale = Is(ReadOrDefault("RY-Axis", "LINEAR"), "LOG") ? 2 : 1;
    s.leftScale = Is(ReadOrDefault("LY-Axis", "LINEAR"), "LOG") ? 2 : 1;
    s.gridStyle = GridStyleCode(ReadOrDefault("Grid style", "THIN"));
    s.gridShade = GridShadeLevel(ReadOrDefault("Grid shade", "DARK"));
    // Calls Read directly because the wrappers are fixed to the 26-character size.
    s.customString = Read("User custom plot str", "", CustomStringSize).value_or(std::string());
    s.portrait = Is(ReadOrEmpty("Print plot as portrait", "false"), "true");
    s.x = ReadRange("Auto X-Axis", "MIN X", "MAX X");
    s.y = ReadRange("Auto Y-Axis", "MIN Y", "MAX Y");
    s.rightY = ReadRange("Auto RY-Axis", "MIN RY", "MAX RY");
    for (int i = 0; i < TestColourCount; ++i) {
        const std::string name = "Overlay Color " + std::to_string(i);
        // The current colour, as a decimal number, serves as the default text: Rgb(225, 0, 0) is
        // stored as "225". Unreadable or non-numeric text also keeps the current colour.
        const std::optional<std::string> text
                = Read(name, std::to_string(current[static_cast<std::size_t>(i)]));
        s.testColours[static_cast<std::size_t>(i)] = text
                ? StoredColour(*text, current[static_cast<std::size_t>(i)])
                : current[static_cast<std::size_t>(i)];
    }
    s.disparateOverlays = Is(ReadOrEmpty("Disparate overlays", "false"), "true");
    s.showMaximums = Is(ReadOrEmpty("Plot show max", "false"), "true");
    return s;
}

WindowPlacement PlotPlacement(std::optional<std::string_view> stored, bool shiftHeld,
                              const WindowPlacement &dataWindow,
                              std::span<const ScreenArea> screens)
{
    if (shiftHeld || !stored)
        return dataWindow;
    std::optional<WindowPlacement> p = PlacementFromRecord(*stored);
    if (!p || p->width <= 0 || p->height <= 0
        || (p->showCommand != platform::SW_SHOWNORMAL
            && p->showCommand != platform::SW_SHOWMAXIMIZED))
        return dataWindow;
    // With no screens listed, the stored rectangle is returned unmoved.
    if (const ScreenArea *screen = BestScreen(*p, screens)) {
        // Pulled onto the screen: no larger than it, and inside it.
        p->width = std::min(p->width, screen->width);
        p->height = std::min(p->height, screen->height);
        // The size has to be cut down first: clamp needs its upper bound at or above its lower
        // one. On a screen from 0 to 1920, a window 800 wide at x 1500 moves to 1120.
        p->x = std::clamp(p->x, screen->x, screen->x + screen->width - p->width);
        p->y = std::clamp(p->y, screen->y, screen->y + screen->height - p->height);
    }
    return *p;
}

std::optional<std::filesystem::path> ChartFilePath(std::string_view tempFolder,
                                                   std::string_view fileName)
{
    if (tempFolder.empty())
        return std::nullopt;
    const std::filesystem::path folder = platform::nativePath(tempFolder);
    // The error_code form reports a failed lookup as false instead of throwing. Only the folder is
    // checked; the file may not exist yet.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return std::nullopt;
    return folder / std::string(fileName);
}

// Fields are placed by offset because property3105 starts at byte 5, where the struct's own layout
// would have padding. property2245 is reduced to 0 or 1, so a 7 comes back as 1.
std::string PlotPropBytes(const PlotPropRecord &r)
{
    std::string bytes(PlotPropSize, '\0');
    qkbytes::writeLE32(bytes.data(), 0, static_cast<std::uint32_t>(r.property3095));
    bytes[4] = static_cast<char>(r.property2245 != 0 ? 1 : 0);
    qkbytes::writeLE32(bytes.data(), 5, static_cast<std::uint32_t>(r.property3105));
    bytes[9] = static_cast<char>(r.property3115);
    bytes[10] = static_cast<char>(r.property3635);
    bytes[11] = static_cast<char>(r.property3125);
    bytes[12] = static_cast<char>(r.property3220);
    bytes[13] = static_cast<char>(r.property3202);
    return bytes;
}

void ReadPlotProp(std::string_view bytes, PlotPropRecord &r)
{
    const auto byte = [&](std::size_t at, std::uint8_t &field) {
        if (at < bytes.size())
            field = static_cast<std::uint8_t>(bytes[at]);
    };
    // A four-byte field is taken only when all its bytes are there: 7 bytes set property3095 and
    // property2245 and leave property3105 and the rest alone.
    if (bytes.size() >= 4)
        r.property3095 = static_cast<std::int32_t>(qkbytes::readLE32(bytes, 0));
    byte(4, r.property2245);
    if (bytes.size() >= 9)
        r.property3105 = static_cast<std::int32_t>(qkbytes::readLE32(bytes, 5));
    byte(9, r.property3115);
    byte(10, r.property3635);
    byte(11, r.property3125);
    byte(12, r.property3220);
    byte(13, r.property3202);
}

} // namespace plotsettings
