#pragma once

#include "processing/column_statistics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

class MX610;

// The texts of the "Column Data" window: its three reports of a page's column statistics and
// the items of its two range lists. No window here; the window shows what these make. Only the
// values that become texts are formatted, each with the viewer's significant digits (the
// digits before the point plus the channel's decimals).
namespace columnreport {

inline constexpr int Averages = 0;
inline constexpr int Maximums = 1;
inline constexpr int Minimums = 2;
inline constexpr int ModeCount = 3;
// A report or a list item holds at most this many characters; what would pass it is cut.
inline constexpr std::size_t TextLimit = 999;

// The library's answers the window needs, for the loaded test (data source 1).
struct ColumnLibrary
{
    columnstats::ColumnSource source;
    // QKGetNumQKLIBLoadedDataLines: the loaded test's lines, comment lines included.
    std::function<std::int32_t()> lineCount;
    std::function<bool(std::uint16_t channel)> valid; // QKIsChannelValid(channel, 1) != 0
    std::function<std::string(std::uint16_t channel)> name;
    std::function<std::string(std::uint16_t channel)> units;
    std::function<int(std::uint16_t channel)> decimals; // low byte of the channel format
};

// The calls through the binding, which must outlive the answer.
ColumnLibrary BoundColumnLibrary(const MX610 &library);

// The value with IntegerDigits(value) + decimals significant digits, as a "%g" conversion that
// keeps its decimal point. A value below 1 in magnitude with no decimals would ask for no digit
// at all; it gets one, as "%.0g" does.
std::string NumberText(float value, int decimals);

// "Test: <name>": the shown file's name without folder and extension.
std::string TestLine(std::string_view path);

// "<line>: Comment: <text>" or "<line>: <X value>", at most TextLimit characters.
std::string RangeItemText(std::int32_t line, const columnstats::RangeLine &item, int xDecimals);

// The averages, maximums and minimums reports of a page (indexed by mode): a head with the test
// line, the page's name and the range from the first to the last data line's X value, then one
// line per channel the loaded test has. When the range ends on comment lines, the range's last
// X is the last data line's. With noData the head is followed by "No Data..." alone. Each at
// most TextLimit characters.
std::array<std::string, ModeCount> PageReports(const ColumnLibrary &library,
                                               const columnstats::PageStatistics &page,
                                               std::string_view testLine,
                                               std::string_view pageName, bool noData);

} // namespace columnreport
