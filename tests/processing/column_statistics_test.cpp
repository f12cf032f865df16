// The column statistics against values computed here from a generated run: full and partial
// ranges with comment lines, one line, a range of comment lines only; each line loaded once and
// every channel read once from it; line 1 current at the end; the range rule and the stored
// numbers.
#include "processing/column_statistics.h"

#include "tools/testdata/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace {

using columnstats::ColumnSource;
using columnstats::LineRange;
using columnstats::PageStatistics;

// A scripted loaded test: lines of values per channel, some lines comments. It counts the
// loads of each line and the reads of each channel on each line.
class ScriptedTest
{
public:
    // values[line - 1] maps channel to value; an empty map is a comment line.
    std::vector<std::map<std::uint16_t, float>> values;
    std::vector<std::string> comments; // per line
    std::map<std::int32_t, int> loads;
    std::map<std::pair<std::int32_t, std::uint16_t>, int> reads;
    std::vector<std::int32_t> loadOrder;

    ColumnSource source()
    {
        ColumnSource s;
        s.loadFrame = [this](std::int32_t line) {
            ++loads[line];
            loadOrder.push_back(line);
            if (line < 1 || line > std::int32_t(values.size()))
                return 3;
            current_ = line;
            return values[std::size_t(line - 1)].empty() ? columnstats::CommentLine
                                                         : columnstats::DataLine;
        };
        s.value = [this](std::uint16_t channel) {
            ++reads[{current_, channel}];
            const auto &line = values[std::size_t(current_ - 1)];
            const auto found = line.find(channel);
            return found == line.end() ? 0.0f : found->second;
        };
        s.commentText = [this] { return comments[std::size_t(current_ - 1)]; };
        return s;
    }

private:
    std::int32_t current_ = 1;
};

// A generated run of `lines` lines with a comment line every `commentEvery`, its page the first
// nine channels with values.
struct GeneratedPage
{
    qktestdata::TestData data;
    std::vector<std::uint16_t> channels;
    ScriptedTest test;
};

GeneratedPage generatedPage(std::uint32_t lines, std::uint32_t commentEvery)
{
    qktestdata::Options options;
    options.lineCount = lines;
    options.commentEvery = commentEvery;
    GeneratedPage page {qktestdata::generateEngineRun(options), {}, {}};
    for (const qktestdata::Channel &channel : page.data.channels) {
        if (page.channels.size() < 9 && page.data.expectedValue(1, channel.number))
            page.channels.push_back(channel.number);
    }
    for (std::uint32_t line = 1; line <= lines; ++line) {
        std::map<std::uint16_t, float> row;
        if (!page.data.isComment(line)) {
            for (std::uint16_t c : page.channels)
                row[c] = float(page.data.expectedValue(line, c).value_or(0.0));
        }
        page.test.values.push_back(row);
        page.test.comments.push_back(page.data.isComment(line) ? page.data.commentText(line)
                                                               : std::string());
    }
    return page;
}

TEST(ColumnStatistics, FullAndPartialRangesMatchTheValuesWithCommentLinesSkipped)
{
    GeneratedPage page = generatedPage(120, 7);
    ASSERT_EQ(page.channels.size(), 9u);
    ASSERT_TRUE(page.data.isComment(7));
    ASSERT_TRUE(page.data.isComment(14));
    const struct
    {
        LineRange range;
        const char *what;
    } cases[] = {
            {{1, 120}, "every line"},
            {{5, 30}, "a part with comment lines inside"},
            {{8, 14}, "a part that ends on a comment line"},
            {{7, 20}, "a part that starts on a comment line"},
            {{3, 3}, "one line"},
            {{120, 120}, "the last line"},
    };
    for (const auto &c : cases) {
        page.test.loads.clear();
        page.test.reads.clear();
        page.test.loadOrder.clear();
        const PageStatistics stats
                = columnstats::ComputePage(page.test.source(), page.channels, c.range);
        SCOPED_TRACE(c.what);

        // Computed here: the data lines of the range and each channel's values on them.
        std::vector<std::uint32_t> dataLines;
        for (auto line = std::uint32_t(c.range.first); line <= std::uint32_t(c.range.last);
             ++line) {
            if (!page.data.isComment(line))
                dataLines.push_back(line);
        }
        ASSERT_FALSE(dataLines.empty());
        const auto valueOf = [&](std::uint32_t line, std::uint16_t channel) {
            return float(*page.data.expectedValue(line, channel));
        };
        const std::uint16_t x = page.channels[0];
        EXPECT_EQ(stats.channelCount, 9);
        EXPECT_EQ(stats.dataLines, std::int32_t(dataLines.size()));
        EXPECT_EQ(stats.firstDataLine, std::int32_t(dataLines.front()));
        EXPECT_EQ(stats.lastDataLine, std::int32_t(dataLines.back()));
        EXPECT_EQ(stats.firstX, valueOf(dataLines.front(), x));
        EXPECT_EQ(stats.lastX, valueOf(dataLines.back(), x));
        for (std::size_t s = 0; s < page.channels.size(); ++s) {
            const std::uint16_t channel = page.channels[s];
            double sum = 0.0;
            std::uint32_t maxLine = dataLines.front();
            std::uint32_t minLine = dataLines.front();
            for (std::uint32_t line : dataLines) {
                const float v = valueOf(line, channel);
                sum += v;
                if (v > valueOf(maxLine, channel))
                    maxLine = line;
                if (v < valueOf(minLine, channel))
                    minLine = line;
            }
            const columnstats::ChannelStatistics &got = stats.columns[s];
            EXPECT_EQ(got.average, float(sum / double(dataLines.size()))) << "slot " << s;
            EXPECT_EQ(got.maximum, valueOf(maxLine, channel)) << "slot " << s;
            EXPECT_EQ(got.minimum, valueOf(minLine, channel)) << "slot " << s;
            EXPECT_EQ(got.maximumLine, std::int32_t(maxLine)) << "slot " << s;
            EXPECT_EQ(got.minimumLine, std::int32_t(minLine)) << "slot " << s;
            EXPECT_EQ(got.xAtMaximum, valueOf(maxLine, x)) << "slot " << s;
            EXPECT_EQ(got.xAtMinimum, valueOf(minLine, x)) << "slot " << s;
        }

        // Each line of the range loaded once, every channel read once from each data line and
        // never from a comment line; line 1 current at the end.
        for (std::int32_t line = c.range.first; line <= c.range.last; ++line) {
            const int extra = line == 1 ? 1 : 0;
            EXPECT_EQ(page.test.loads[line], 1 + extra) << "line " << line;
            for (std::uint16_t channel : page.channels) {
                const int reads = page.test.reads[{line, channel}];
                EXPECT_EQ(reads, page.data.isComment(std::uint32_t(line)) ? 0 : 1)
                        << "line " << line << " channel " << channel;
            }
        }
        EXPECT_EQ(page.test.loads.size(),
                  std::size_t(c.range.last - c.range.first + 1) + (c.range.first == 1 ? 0 : 1));
        ASSERT_FALSE(page.test.loadOrder.empty());
        EXPECT_EQ(page.test.loadOrder.back(), 1);
    }
}

TEST(ColumnStatistics, ARangeOfCommentLinesOnlyGivesZerosAndNoDataLine)
{
    ScriptedTest test;
    test.values = {{{1, 5.0f}, {2, 6.0f}}, {}, {}, {{1, 7.0f}, {2, 8.0f}}};
    test.comments = {"", "first note", "second note", ""};
    const std::uint16_t channels[] = {1, 2};
    const PageStatistics stats = columnstats::ComputePage(test.source(), channels, {2, 3});
    EXPECT_EQ(stats.dataLines, 0);
    EXPECT_EQ(stats.firstDataLine, 0);
    EXPECT_EQ(stats.lastDataLine, 0);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(stats.columns[std::size_t(s)].average, 0.0f);
        EXPECT_EQ(stats.columns[std::size_t(s)].maximum, 0.0f);
        EXPECT_EQ(stats.columns[std::size_t(s)].minimum, 0.0f);
        EXPECT_EQ(stats.columns[std::size_t(s)].maximumLine, 0);
    }
    EXPECT_TRUE(test.reads.empty());
    EXPECT_EQ(test.loadOrder.back(), 1);
}

TEST(ColumnStatistics, TheAverageOfManyLinesKeepsTheFloatItWouldHaveInExactArithmetic)
{
    // 65,535 lines of 0.1 (as a float): a float running sum drifts far enough to change the
    // mean's float, a double one does not.
    constexpr std::int32_t Lines = 65535;
    ScriptedTest test;
    // Channel 2 alternates 2^24 and 1: a float sum of 2^24 no longer grows by 1.
    test.values.resize(Lines);
    double exactSum = 0.0;
    for (std::int32_t i = 0; i < Lines; ++i) {
        const float big = i % 2 == 0 ? 16777216.0f : 1.0f;
        test.values[std::size_t(i)] = {{1, 0.1f}, {2, big}};
        exactSum += big;
    }
    test.comments.assign(Lines, "");
    float floatSum = 0.0f;
    for (std::int32_t i = 0; i < Lines; ++i)
        floatSum += 0.1f;
    ASSERT_NE(floatSum / float(Lines), 0.1f) << "the case no longer shows the drift";

    const std::uint16_t channels[] = {1, 2};
    const PageStatistics stats = columnstats::ComputePage(test.source(), channels, {1, Lines});
    EXPECT_EQ(stats.dataLines, Lines);
    EXPECT_EQ(stats.columns[0].average, 0.1f);
    EXPECT_EQ(stats.columns[1].average, float(exactSum / Lines));
}

TEST(ColumnStatistics, TiesKeepTheFirstLineAndANotANumberNeverMovesTheExtremes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ScriptedTest test;
    // Channel 1 is X; channel 2 ties at 9 on lines 1 and 3 and at 1 on lines 2 and 4; channel 3
    // has a NaN on line 2.
    test.values = {{{1, 10.0f}, {2, 9.0f}, {3, 2.0f}},
                   {{1, 20.0f}, {2, 1.0f}, {3, nan}},
                   {{1, 30.0f}, {2, 9.0f}, {3, 4.0f}},
                   {{1, 40.0f}, {2, 1.0f}, {3, 0.5f}}};
    test.comments.assign(4, "");
    const std::uint16_t channels[] = {1, 2, 3};
    const PageStatistics stats = columnstats::ComputePage(test.source(), channels, {1, 4});
    EXPECT_EQ(stats.columns[1].maximumLine, 1);
    EXPECT_EQ(stats.columns[1].xAtMaximum, 10.0f);
    EXPECT_EQ(stats.columns[1].minimumLine, 2);
    EXPECT_EQ(stats.columns[1].xAtMinimum, 20.0f);
    EXPECT_EQ(stats.columns[1].average, 5.0f);
    EXPECT_EQ(stats.columns[2].maximum, 4.0f);
    EXPECT_EQ(stats.columns[2].maximumLine, 3);
    EXPECT_EQ(stats.columns[2].minimum, 0.5f);
    EXPECT_EQ(stats.columns[2].minimumLine, 4);
    EXPECT_TRUE(std::isnan(stats.columns[2].average));
}

TEST(ColumnStatistics, APageUsesAtMostNineChannelsAndAnEmptyPageReadsNothing)
{
    ScriptedTest test;
    std::map<std::uint16_t, float> row;
    for (std::uint16_t c = 1; c <= 12; ++c)
        row[c] = float(c);
    test.values.assign(3, row);
    test.comments.assign(3, "");
    std::vector<std::uint16_t> twelve;
    for (std::uint16_t c = 1; c <= 12; ++c)
        twelve.push_back(c);
    const PageStatistics nine = columnstats::ComputePage(test.source(), twelve, {1, 3});
    EXPECT_EQ(nine.channelCount, 9);
    EXPECT_EQ(nine.columns[8].average, 9.0f);
    EXPECT_EQ(test.reads.count({1, 10}), 0u);

    test.reads.clear();
    const PageStatistics none = columnstats::ComputePage(test.source(), {}, {1, 3});
    EXPECT_EQ(none.channelCount, 0);
    EXPECT_EQ(none.dataLines, 3);
    EXPECT_TRUE(test.reads.empty());
}

TEST(ColumnStatistics, TheRangeListsReadEachLineOnceWithCommentTexts)
{
    GeneratedPage page = generatedPage(30, 7);
    const std::uint16_t x = page.channels[0];
    const std::vector<columnstats::RangeLine> lines
            = columnstats::ReadRangeLines(page.test.source(), x, 30);
    ASSERT_EQ(lines.size(), 30u);
    for (std::uint32_t line = 1; line <= 30; ++line) {
        const columnstats::RangeLine &item = lines[line - 1];
        EXPECT_EQ(item.comment, page.data.isComment(line)) << line;
        if (item.comment)
            EXPECT_EQ(item.commentText, page.data.commentText(line)) << line;
        else
            EXPECT_EQ(item.x, float(*page.data.expectedValue(line, x))) << line;
        EXPECT_EQ(page.test.loads[std::int32_t(line)], line == 1 ? 2 : 1) << line;
    }
    EXPECT_EQ(page.test.loadOrder.back(), 1);
}

TEST(ColumnStatistics, TheStoredRangeIsKeptOnlyWhenItFitsTheTest)
{
    using R = std::optional<std::int32_t>;
    const struct
    {
        bool persist;
        R first;
        R last;
        std::int32_t lines;
        LineRange want;
    } cases[] = {
            {true, 10, 20, 50, {10, 20}},
            {true, 5, 5, 50, {5, 5}},
            {true, 1, 50, 50, {1, 50}},
            {false, 10, 20, 50, {1, 50}}, // not maintained
            {true, 10, 20, 15, {1, 15}}, // the test is shorter than the range
            {true, 0, 20, 50, {1, 50}}, // first below 1 (hand-edited)
            {true, -3, 20, 50, {1, 50}},
            {true, 20, 10, 50, {1, 50}}, // inverted (hand-edited)
            {true, std::nullopt, 20, 50, {1, 50}}, // unreadable
            {true, 10, std::nullopt, 50, {1, 50}},
            {true, 1, 1, 0, {1, 0}}, // no lines
    };
    for (const auto &c : cases) {
        const LineRange got = columnstats::ResolveRange(c.persist, c.first, c.last, c.lines);
        EXPECT_EQ(got.first, c.want.first)
                << c.first.value_or(-99) << " " << c.last.value_or(-99) << " of " << c.lines;
        EXPECT_EQ(got.last, c.want.last)
                << c.first.value_or(-99) << " " << c.last.value_or(-99) << " of " << c.lines;
    }
}

TEST(ColumnStatistics, StoredNumbersAreWholeDecimalTexts)
{
    const struct
    {
        const char *text;
        std::optional<std::int32_t> want;
    } cases[] = {
            {"0", 0},
            {"17", 17},
            {" 42 ", 42},
            {"+3", 3},
            {"-1", -1},
            {"2147483647", 2147483647},
            {"2147483648", std::nullopt},
            {"", std::nullopt},
            {"  ", std::nullopt},
            {"12abc", std::nullopt},
            {"1.5", std::nullopt},
            {"0x10", std::nullopt},
            {"--1", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(columnstats::ParseDecimal(c.text), c.want) << '"' << c.text << '"';
}

} // namespace
