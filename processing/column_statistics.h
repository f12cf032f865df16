#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The column statistics of a channel page over a range of lines: for each channel of the page
// its average, maximum and minimum, and the page's X value on the lines where the maximum and the
// minimum occur. The values come from the interface library's loaded test through ColumnSource,
// so this file links no library and tests feed values by hand. The library holds one current
// frame per process: a pass loads each line of the range once, reads every channel of the page
// from it, and leaves line 1 loaded at the end, since the data window paints from that frame.
namespace columnstats {

inline constexpr int MaxSlots = 9; // channels of a page; slot 0 is its X channel

// The library's loaded test (data source 1) as a pass reads it.
struct ColumnSource
{
    // QKLoadStoredDataFrame(line from 1, 0): 0 a data line, -1 a comment line; any other answer
    // (nothing loaded, past the end) makes no line current.
    std::function<std::int32_t(std::int32_t line)> loadFrame;
    // QKGetChannelValue(1, channel) of the current frame.
    std::function<float(std::uint16_t channel)> value;
    // QKGetCommentLine: the current comment line's text.
    std::function<std::string()> commentText;
};

inline constexpr std::int32_t DataLine = 0;
inline constexpr std::int32_t CommentLine = -1;

struct LineRange
{
    std::int32_t first = 1;
    std::int32_t last = 1;
};

// A stored decimal number (the whole text, optionally signed, surrounding blanks allowed); none
// when the text is no such number or outside 32 bits.
std::optional<std::int32_t> ParseDecimal(std::string_view text);

// The range to compute over a test of `lines` lines, from the stored one: kept only when asked
// to persist and both ends are known and 1 <= first <= last <= lines, else 1 to lines. A first
// line below 1 or an inverted range (possible through hand-edited settings) would make the
// library answer no frame, and the values read would be those of a stale line.
LineRange ResolveRange(bool persist, std::optional<std::int32_t> first,
                       std::optional<std::int32_t> last, std::int32_t lines);

struct ChannelStatistics
{
    float average = 0.0f; // the sum in double precision over the data lines, stored as float
    float maximum = 0.0f;
    float minimum = 0.0f;
    float xAtMaximum = 0.0f; // the X channel's value on the maximum's line
    float xAtMinimum = 0.0f;
    std::int32_t maximumLine = 0; // 0 when the range holds no data line
    std::int32_t minimumLine = 0;
};

struct PageStatistics
{
    int channelCount = 0; // 0 to MaxSlots
    std::array<std::uint16_t, MaxSlots> channels {};
    std::array<ChannelStatistics, MaxSlots> columns {};
    std::int32_t dataLines = 0; // data lines in the range
    // The first and the last data line of the range (0 when there is none) and the X values on
    // them. When the range ends on comment lines, the last data line is the one before them.
    std::int32_t firstDataLine = 0;
    std::int32_t lastDataLine = 0;
    float firstX = 0.0f;
    float lastX = 0.0f;
};

// One pass over the range: each line loaded once and every channel read from it; lines that are
// no data line are skipped. The maximum and minimum start at the first data line's value and move
// only on a strictly larger or smaller value, so ties keep the first line. An average over no
// data line is 0 (the count taken as 1), as are the maximum and minimum. A NaN value adds NaN to
// the average and never moves the maximum or minimum after the first data line. Ends on line 1.
// channels holds the page's entries (slot 0 the X channel); at most MaxSlots are used.
PageStatistics ComputePage(const ColumnSource &source, std::span<const std::uint16_t> channels,
                           LineRange range);

// One line of the range lists: a comment with its text, or the X channel's value.
struct RangeLine
{
    bool comment = false;
    float x = 0.0f;
    std::string commentText;
};

// Lines 1 to lines, each loaded once, with the X channel's value or the comment text; a line
// that does not load counts as a data line of the value current then. Ends on line 1.
std::vector<RangeLine> ReadRangeLines(const ColumnSource &source, std::uint16_t xChannel,
                                      std::int32_t lines);

} // namespace columnstats
