/*
 * Turns a page's finished column statistics into the three report texts and the range list items.
 * PageReports asks a ColumnLibrary for names, units and decimals, formats values through
 * NumberText and builds its lines with Append, which keeps each text within the limit.
 * BoundColumnLibrary supplies those answers from the real library, but another set of functions
 * can take its place.
 */
#include "viewer/document/column_report.h"

#include "viewer/core/view_rules.h"
#include "viewer/document/loaded_channel_texts.h"

#include "datamodel/integer_digits.h"
#include "datamodel/mx610.h"
#include "processing/plot_values.h"
#include "qklib/config.h"
#include "support/path.h"

#include <algorithm>

namespace columnreport {

namespace {

// Indexed by mode, so the order must match Averages, Maximums and Minimums.
constexpr std::string_view Heads[ModeCount]
        = {"COLUMN AVERAGES", "COLUMN MAXIMUMS", "COLUMN MINIMUMS"};
constexpr std::string_view HeadIndent = "          "; // ten blanks
constexpr std::size_t NameWidth = 6;
constexpr std::size_t NumberWidth = 6;

// Appends as much of the part as fits within TextLimit.
void Append(std::string &text, std::string_view part)
{
    // Needed before the subtraction below: the sizes are unsigned, and a text already over the
    // limit would make the remaining room a huge number.
    if (text.size() >= TextLimit)
        return;
    // With 995 characters present, 4 of the 999 are left, so "abcdef" adds "abcd".
    text.append(part.substr(0, TextLimit - text.size()));
}

// Removes blanks only; tabs and line ends stay. A text of nothing but blanks becomes empty.
std::string Trimmed(std::string_view text)
{
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return {};
    const auto end = text.find_last_not_of(' ');
    return std::string(text.substr(start, end - start + 1));
}

// Filled with blanks on the right to the width and cut at it.
std::string Field(std::string_view text, std::size_t width)
{
    // At width 6, "RPM" gets three blanks and "PRESSURE" becomes "PRESSU".
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// Right-aligned in the width; a longer text stays whole.
std::string RightAligned(const std::string &text, std::size_t width)
{
    if (text.size() >= width)
        return text;
    return std::string(width - text.size(), ' ') + text;
}

} // namespace

// The lambdas refer to the library and do not copy it, so each answer reflects the test loaded at
// the time of the call.
ColumnLibrary BoundColumnLibrary(const MX610 &library)
{
    ColumnLibrary l;
    l.source.loadFrame
            = [&library](std::int32_t line) { return library.LoadStoredDataFrame(line, 0); };
    l.source.value = [&library](std::uint16_t channel) {
        return library.GetChannelValue(qklib::LoadedSource, channel);
    };
    l.source.commentText = [&library] { return view::LibraryText(library.GetCommentLine()); };
    l.lineCount = [&library] { return library.GetNumQKLIBLoadedDataLines(); };
    l.valid = [&library](std::uint16_t channel) {
        return library.IsChannelValid(channel, qklib::LoadedSource) != 0;
    };
    l.name = [&library](std::uint16_t channel) { return LoadedChannelName(library, channel); };
    l.units = [&library](std::uint16_t channel) { return LoadedChannelUnits(library, channel); };
    l.decimals = [&library](std::uint16_t channel) {
        return LoadedChannelDecimals(library, channel);
    };
    return l;
}

std::string NumberText(float value, int decimals)
{
    // For 123.4 with two decimals this asks for 3 + 2 = 5 significant digits.
    return plotvalues::SignificantText(value, std::max(1, IntegerDigits(value) + decimals));
}

std::string TestLine(std::string_view path)
{
    return "Test: " + PathName(path);
}

std::string RangeItemText(std::int32_t line, const columnstats::RangeLine &item, int xDecimals)
{
    std::string text = std::to_string(line) + ": ";
    Append(text, item.comment ? "Comment: " + item.commentText : NumberText(item.x, xDecimals));
    return text;
}

std::array<std::string, ModeCount> PageReports(const ColumnLibrary &library,
                                               const columnstats::PageStatistics &page,
                                               std::string_view testLine,
                                               std::string_view pageName, bool noData)
{
    std::array<std::string, ModeCount> reports;
    // Keeps the loop below within the page's slots, whatever count the page carries.
    const int k = std::clamp(page.channelCount, 0, columnstats::MaxSlots);
    // Slot 0 is the page's X channel. The loop starts at 0 as well, so X also gets a line of its
    // own among the columns.
    const std::uint16_t x = page.channels[0];
    // The X channel's units and decimals serve the range and the X values of every line.
    const std::string xUnits = Trimmed(library.units(x));
    const int xDecimals = library.decimals(x);
    std::string firstX;
    std::string lastX;
    // Without data lines there are no X values to show, and the range keeps just its units: with
    // "s" it reads "Range:  s -  s".
    if (page.dataLines > 0) {
        firstX = NumberText(page.firstX, xDecimals);
        lastX = NumberText(page.lastX, xDecimals);
    }
    const std::string range = "Range: " + firstX + " " + xUnits + " - " + lastX + " " + xUnits;
    for (int mode = 0; mode < ModeCount; ++mode) {
        std::string &report = reports[std::size_t(mode)];
        Append(report, HeadIndent);
        Append(report, Heads[mode]);
        Append(report, "\r\n\r\n ");
        Append(report, testLine);
        Append(report, "\r\n ");
        Append(report, pageName);
        Append(report, "\r\n ");
        Append(report, range);
        // Each later line begins with its own line break, so this one leaves a blank line between
        // the head and what follows.
        Append(report, "\r\n");
        if (noData)
            Append(report, "\r\n No Data...");
    }
    if (noData)
        return reports;

    for (int s = 0; s < k; ++s) {
        const std::uint16_t c = page.channels[std::size_t(s)];
        // An invalid channel is left out of all three reports, so they list the same channels in
        // the same order.
        if (!library.valid(c))
            continue;
        const columnstats::ChannelStatistics &stats = page.columns[std::size_t(s)];
        // Names are cut or filled to six characters so that the colons stand in one column.
        const std::string name = Field(Trimmed(library.name(c)), NameWidth);
        const std::string units = Trimmed(library.units(c));
        const int decimals = library.decimals(c);
        Append(reports[Averages],
               "\r\n " + name + ": "
                       + RightAligned(NumberText(stats.average, decimals), NumberWidth) + " "
                       + units);
        // Shared by maximums and minimums. The units are padded here, unlike in the averages,
        // because the X position follows them and its "@" should line up. The X value uses the X
        // channel's decimals, not those of the column.
        const auto extreme = [&](float value, float atX) {
            return "\r\n " + name + ": " + RightAligned(NumberText(value, decimals), NumberWidth)
                    + " " + Field(units, NameWidth) + " @" + NumberText(atX, xDecimals) + " "
                    + xUnits;
        };
        Append(reports[Maximums], extreme(stats.maximum, stats.xAtMaximum));
        Append(reports[Minimums], extreme(stats.minimum, stats.xAtMinimum));
    }
    return reports;
}

} // namespace columnreport
