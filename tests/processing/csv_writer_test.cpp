// The comma separated export's bytes: a generated test against the same lines formatted here
// with the C library, the fixed layout on a small test byte for byte, and the edge cases of
// values, texts and failed writes.

#include "processing/csv_writer.h"

#include "tools/testdata/test_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string printfFixed(double value, int decimals)
{
    std::vector<char> buffer(1024);
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// A writer that collects what it is handed, and how many writes.
struct Collected
{
    std::string bytes;
    int writes = 0;
    csv::Sink sink()
    {
        return [this](std::string_view part) {
            bytes.append(part);
            ++writes;
            return true;
        };
    }
};

TEST(CsvWriterTest, AGeneratedTestIsWrittenAsTheCLibraryFormatsItsLines)
{
    qktestdata::Options options;
    options.lineCount = 400;
    options.commentEvery = 37;
    const qktestdata::TestData data = qktestdata::generateEngineRun(options);

    // The configured channels with values, then empty slots up to 90 as the library shows them.
    std::vector<std::uint16_t> numbers;
    std::vector<csv::Column> columns;
    for (const qktestdata::Channel &channel : data.channels) {
        if (columns.size() == 90)
            break;
        if (!data.expectedValue(1, channel.number))
            continue;
        numbers.push_back(channel.number);
        columns.push_back({channel.name, channel.units, channel.decimals});
    }
    ASSERT_GE(columns.size(), 10u) << "the generated run has channels of its own";
    while (columns.size() < 90)
        columns.push_back({"------", "------", 0});

    std::string expected = "Line,";
    for (const csv::Column &c : columns)
        expected += c.name + ",";
    expected += "\r\nno,";
    for (const csv::Column &c : columns)
        expected += c.units + ",";
    expected += "\r\n";

    Collected out;
    csv::CsvWriter writer(columns, out.sink());
    ASSERT_TRUE(writer.WriteHeadings());
    int comments = 0;
    for (std::uint32_t line = 1; line <= options.lineCount; ++line) {
        if (data.isComment(line)) {
            ++comments;
            ASSERT_TRUE(writer.WriteCommentLine(data.commentText(line)));
            expected += "Comment: " + data.commentText(line) + "\r\n";
            continue;
        }
        std::vector<double> values(columns.size(), 0.0);
        expected += std::to_string(line) + ",";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c < numbers.size())
                values[c] = *data.expectedValue(line, numbers[c]);
            expected += printfFixed(values[c], columns[c].decimals) + ",";
        }
        expected += "\r\n";
        ASSERT_TRUE(writer.WriteDataLine(static_cast<std::int32_t>(line), values));
    }
    ASSERT_TRUE(writer.Finish());
    expected += '\x1A';

    EXPECT_GT(comments, 5);
    EXPECT_EQ(out.bytes, expected);
    // One write per line: two headings, the lines and the mark.
    EXPECT_EQ(out.writes, 2 + static_cast<int>(options.lineCount) + 1);
}

TEST(CsvWriterTest, TheLayoutOfAThreeLineTestWithACommentIsFixedToTheByte)
{
    Collected out;
    csv::CsvWriter writer({{"Speed", "rpm", 0}, {"Torque", "Nm", 2}, {"------", "------", 0}},
                          out.sink());
    ASSERT_TRUE(writer.WriteHeadings());
    const std::vector<double> first {1500.0, 3.14159, 0.0};
    const std::vector<double> third {1750.4, -12.005, 0.0};
    ASSERT_TRUE(writer.WriteDataLine(1, first));
    ASSERT_TRUE(writer.WriteCommentLine("Throttle at 80%, fan on"));
    ASSERT_TRUE(writer.WriteDataLine(3, third));
    ASSERT_TRUE(writer.WriteBareLine(4));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(out.bytes,
              "Line,Speed,Torque,------,\r\n"
              "no,rpm,Nm,------,\r\n"
              "1,1500,3.14,0,\r\n"
              "Comment: Throttle at 80%, fan on\r\n"
              "3,1750,-12.01,0,\r\n"
              "4,\r\n"
              "\x1A");
}

TEST(CsvWriterTest, ValuesAreWrittenAsPrintfWritesThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        int decimals;
    } cases[] = {
            {3.14159, 2}, {0.0, 0},      {-0.0, 2},        {2.5, 0},   {3.5, 0},
            {0.125, 2},   {0.375, 2},    {-1.005, 2},      {1e20, 3},  {1.0e-7, 6},
            {123.456, 9}, {1.0 / 3, 30}, {-987654.321, 1}, {1e308, 2}, {5e-324, 255},
            {inf, 2},     {-inf, 0},     {65535.0, 0},     {0.1f, 8},  {42.0, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(printfFixed(c.value, 17) + " with " + std::to_string(c.decimals));
        std::string out;
        csv::AppendFixed(out, c.value, c.decimals);
        EXPECT_EQ(out, printfFixed(c.value, c.decimals));
    }
    std::string nan;
    csv::AppendFixed(nan, std::nan(""), 3);
    EXPECT_EQ(nan, printfFixed(std::nan(""), 3));
    // The precision is a byte: nothing outside 0 to 255 reaches the formatting.
    std::string clamped;
    csv::AppendFixed(clamped, 1.25, -4);
    EXPECT_EQ(clamped, "1");
}

TEST(CsvWriterTest, LineBreaksInsideTextsBecomeBlanksAndNothingElseChanges)
{
    Collected out;
    csv::CsvWriter writer({{"Air\r\nT", "deg\nC", 1}, {"\"Q\",x", "a;b", 0}}, out.sink());
    ASSERT_TRUE(writer.WriteHeadings());
    ASSERT_TRUE(writer.WriteCommentLine("first\rsecond\nthird"));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(out.bytes,
              "Line,Air  T,\"Q\",x,\r\n"
              "no,deg C,a;b,\r\n"
              "Comment: first second third\r\n"
              "\x1A");
}

TEST(CsvWriterTest, AnEmptyTestAndShortValueListsStillGiveEveryColumn)
{
    Collected empty;
    csv::CsvWriter none({{"A", "u", 1}}, empty.sink());
    ASSERT_TRUE(none.WriteHeadings());
    ASSERT_TRUE(none.Finish());
    EXPECT_EQ(empty.bytes, "Line,A,\r\nno,u,\r\n\x1A");

    Collected out;
    csv::CsvWriter writer({{"A", "u", 1}, {"B", "v", 3}}, out.sink());
    const std::vector<double> one {2.25};
    ASSERT_TRUE(writer.WriteDataLine(65535, one));
    EXPECT_EQ(out.bytes, "65535,2.2,0.000,\r\n");
}

TEST(CsvWriterTest, ARefusedWriteStopsTheWriter)
{
    for (int refusedAt = 1; refusedAt <= 4; ++refusedAt) {
        SCOPED_TRACE("write " + std::to_string(refusedAt) + " refused");
        int calls = 0;
        csv::CsvWriter writer({{"A", "u", 0}}, [&](std::string_view) {
            ++calls;
            return calls != refusedAt;
        });
        const std::vector<double> values {1.0};
        const bool all
                = writer.WriteHeadings() && writer.WriteDataLine(1, values) && writer.Finish();
        EXPECT_FALSE(all);
        EXPECT_TRUE(writer.Failed());
        EXPECT_EQ(calls, std::min(refusedAt, 4));
        // Nothing more reaches the sink once a write failed.
        EXPECT_FALSE(writer.WriteCommentLine("late"));
        EXPECT_FALSE(writer.Finish());
        EXPECT_EQ(calls, std::min(refusedAt, 4));
    }
}

} // namespace
