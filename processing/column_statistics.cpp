#include "processing/column_statistics.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace columnstats {

std::optional<std::int32_t> ParseDecimal(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // The plus sign is dropped by hand because from_chars does not accept one.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::int32_t value = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    // Requires the whole text to be used: "12a" stops early and is refused, as is a number too
    // large for 32 bits.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

LineRange ResolveRange(bool persist, std::optional<std::int32_t> first,
                       std::optional<std::int32_t> last, std::int32_t lines)
{
    const std::int32_t n = std::max<std::int32_t>(lines, 0);
    // The bounds are taken together or not at all: 5 to 20 in a file of 10 lines gives 1 to 10,
    // not 5 to 10. With no lines the result is 1 to 0, which ComputePage's loop runs through zero
    // times.
    if (persist && first && last && *first >= 1 && *first <= *last && *last <= n)
        return {*first, *last};
    return {1, n};
}

PageStatistics ComputePage(const ColumnSource &source, std::span<const std::uint16_t> channels,
                           LineRange range)
{
    PageStatistics page;
    // Channels beyond MaxSlots are dropped, which keeps every slot index inside the fixed arrays.
    const int k = static_cast<int>(std::min<std::size_t>(channels.size(), MaxSlots));
    page.channelCount = k;
    std::copy_n(channels.begin(), k, page.channels.begin());
    std::array<double, MaxSlots> sums {};
    std::array<float, MaxSlots> values {};
    for (std::int32_t line = std::max<std::int32_t>(range.first, 1); line <= range.last; ++line) {
        if (source.loadFrame(line) != DataLine)
            continue;
        // Slot 0 is the X channel: read once, it is also the X of every extreme.
        for (int s = 0; s < k; ++s)
            values[std::size_t(s)] = source.value(page.channels[std::size_t(s)]);
        const float x = k > 0 ? values[0] : 0.0f;
        const bool first = page.dataLines == 0;
        for (int s = 0; s < k; ++s) {
            const float v = values[std::size_t(s)];
            ChannelStatistics &c = page.columns[std::size_t(s)];
            // The first data line sets both extremes, so the initial values never compete. Later
            // ones must be strictly greater or smaller, so a tie keeps the earliest line and its
            // X.
            if (first || v > c.maximum) {
                c.maximum = v;
                c.xAtMaximum = x;
                c.maximumLine = line;
            }
            if (first || v < c.minimum) {
                c.minimum = v;
                c.xAtMinimum = x;
                c.minimumLine = line;
            }
            sums[std::size_t(s)] += v;
        }
        if (first) {
            page.firstDataLine = line;
            page.firstX = x;
        }
        page.lastDataLine = line;
        page.lastX = x;
        ++page.dataLines;
    }
    // Dividing by 1 when no data line was found leaves the averages at 0 instead of dividing 0 by
    // 0.
    const double count = page.dataLines == 0 ? 1.0 : double(page.dataLines);
    for (int s = 0; s < k; ++s)
        page.columns[std::size_t(s)].average = static_cast<float>(sums[std::size_t(s)] / count);
    source.loadFrame(1);
    return page;
}

std::vector<RangeLine> ReadRangeLines(const ColumnSource &source, std::uint16_t xChannel,
                                      std::int32_t lines)
{
    std::vector<RangeLine> out;
    // A negative line count is raised to 0 first, as the cast would turn it into a huge size.
    out.reserve(std::size_t(std::max<std::int32_t>(lines, 0)));
    for (std::int32_t line = 1; line <= lines; ++line) {
        RangeLine item;
        if (source.loadFrame(line) == CommentLine) {
            item.comment = true;
            item.commentText = source.commentText();
        } else {
            item.x = source.value(xChannel);
        }
        out.push_back(std::move(item));
    }
    source.loadFrame(1);
    return out;
}

} // namespace columnstats
