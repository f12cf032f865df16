#include "printer/file_info.h"
#include "printer/number_text.h"
#include "printer/print_handlers.h"
#include "printer/print_source_data.h"

#include "datamodel/mx610.h"
#include "support/byte_order.h"
#include "support/registry_values.h"
#include "tests/common/session_fixture.h"
#include "tools/testdata/qkd_image.h"
#include "tools/testdata/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Page p starts at p * 309, and its entry i at 104 + 17 * i from there. Nine entries end at 104 +
// 153 = 257, inside the page.
constexpr std::size_t PageSize = 309;
constexpr std::size_t EntriesOffset = 104;
constexpr std::size_t EntrySize = 17;
// Transmission values of a format-53 line: big-endian floats from 266, channel 140 first.
constexpr std::size_t TransmissionOffset = 266;
// The registry key that holds the persisted statistics range; persistRange() writes the three
// values the reports read.
constexpr std::string_view Settings = "Applications\\Ostrel";

// A page of a channel order block: its name (written over the 100-byte field as given, so a
// name of 100 bytes has no terminator), the count field and the entries.
void setPage(FileSummary &summary, int page, const std::string &name, std::uint16_t count,
             const std::vector<std::uint16_t> &channels)
{
    char *bytes = reinterpret_cast<char *>(summary.channelOrder.data()) + page * PageSize;
    // Only the name's own bytes are copied. What follows a shorter name stays as the block held
    // it, so a page should be named once per test.
    std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), 100));
    // The count is written as given and need not match the number of channels, which lets a test
    // claim 12 entries on a page of nine.
    qkbytes::writeLE16(bytes, 100, count);
    for (std::size_t i = 0; i < channels.size() && i < 9; ++i)
        qkbytes::writeLE16(bytes, EntriesOffset + i * EntrySize, channels[i]);
}

// The number a cell shows, without its thousands separators and the range mark.
std::optional<double> cellNumber(std::string text)
{
    // "1,234**" becomes "1234**" here, "1234" after the mark is cut, and then the number 1234.
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "**") == 0)
        text.resize(text.size() - 2);
    if (text.empty())
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text has to be used up, so "Comment:" or "---" gives no number. strtod does accept
    // "INF" and "NAN", so those cells are compared as texts in the tests.
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// Counts the digits after the point and stops at the first other character, so "12.50**" gives 2
// and a text without a point gives 0.
std::size_t decimalsShown(const std::string &text)
{
    const std::size_t point = text.find('.');
    if (point == std::string::npos)
        return 0;
    std::size_t digits = 0;
    while (point + 1 + digits < text.size() && std::isdigit(text[point + 1 + digits]))
        ++digits;
    return digits;
}

// A cell shows the expected value rounded to the channel's decimals, with exactly that many
// decimals. The library computes in single precision, so the check allows for a last-place
// difference at a rounding boundary.
void expectShows(const std::string &cell, double expected, int decimals, const std::string &where)
{
    const std::optional<double> shown = cellNumber(cell);
    ASSERT_TRUE(shown.has_value()) << where << ": \"" << cell << "\"";
    EXPECT_EQ(decimalsShown(cell), static_cast<std::size_t>(decimals)) << where << ": " << cell;
    const double step = std::pow(10.0, -decimals);
    // Half a step is the rounding itself, the relative part covers single precision, and the last
    // term keeps the bound above zero. For 100 with one decimal the cell may be off by 0.05 +
    // 0.001.
    EXPECT_LE(std::fabs(*shown - expected), 0.5 * step + 1e-5 * std::fabs(expected) + 1e-9)
            << where << ": \"" << cell << "\" for " << expected;
}

// Holds one bound library, the summary and the path of the loaded test. A test fills summary_ with
// setPage(), calls load(), and then builds reports with source(). Reports work on pointers to
// library_ and summary_, so both must outlive them.
class SourceTest : public qktest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        if (HasFatalFailure())
            return;
        ::setenv("QK_LIBRARY_DIR", QK_QKLIB_DIR, 1);
        // The library folder has to be in the environment before this object is made: an MX610
        // made while the variable names a folder without the library has no handle.
        library_ = std::make_unique<MX610>();
        ASSERT_NE(library_->GetHandle(), 0u) << "QKLIB32.DLL did not bind";
    }

    void TearDown() override
    {
        // Released in the reverse order of SetUp(), while the session still stands. A test may
        // have reset the pointer already, and a second reset does nothing.
        library_.reset();
        SessionTest::TearDown();
    }

    // commentEvery makes each line whose number is a multiple of it a comment line: 7 over 20
    // lines gives comments at 7 and 14, and 0 gives none. The default version is the one
    // TransmissionOffset applies to.
    static qktestdata::TestData generate(std::uint32_t lines, std::uint32_t commentEvery,
                                         std::uint16_t version = 53)
    {
        qktestdata::Options options;
        options.formatVersion = version;
        options.lineCount = lines;
        options.commentEvery = commentEvery;
        return qktestdata::generateEngineRun(options);
    }

    // Writes the test as a QKD file, loads it into this process and makes the summary the
    // host would have of it.
    void load(const qktestdata::TestData &data, const std::string &name = "run.qkd")
    {
        qktestdata::QkdSections sections;
        sections.config = data.config;
        sections.data = data.header;
        // The data section is the header followed directly by the lines in order, with nothing
        // between them.
        for (const std::string &line : data.lines)
            sections.data += line;
        // The block is copied from the summary at this point. A page set after load() would be in
        // summary_ but not in the file.
        sections.channelOrder.assign(reinterpret_cast<const char *>(summary_.channelOrder.data()),
                                     summary_.channelOrder.size());
        path_ = writeFile(name, qktestdata::qkdImage(sections)).string();
        // A failed ASSERT leaves only load(), not the test that called it, and the summary then
        // keeps its earlier line count and title.
        ASSERT_EQ(library_->LoadStoredData(path_.c_str(), 0), 0);
        // The line count is the generator's and not asked of the library, so a test can later
        // raise it above what the library holds.
        summary_.lines = static_cast<std::uint32_t>(data.lines.size());
        summary_.title = data.options.configName;
        summary_.path = path_;
    }

    // The summary goes in by pointer, so changes made to summary_ after load() are seen by reports
    // built later.
    PrintSourceContext context(std::int32_t group) const
    {
        PrintSourceContext context;
        context.library = library_.get();
        context.path = path_;
        context.group = group;
        context.summary = &summary_;
        return context;
    }

    std::unique_ptr<PrintSourceDATA> source(std::int32_t group, const PrintSections &sections = {})
    {
        return std::make_unique<PrintSourceDATA>(context(group), sections);
    }

    // The ends are passed as texts so that tests can also store values that are no line numbers,
    // such as "x" or "-2".
    static void persistRange(const std::string &persist, const std::string &first,
                             const std::string &last)
    {
        ASSERT_TRUE(SetSuiteRegString(Settings, "ColumnAvgRngPersist", persist));
        ASSERT_TRUE(SetSuiteRegString(Settings, "ColumnAvgRngMin", first));
        ASSERT_TRUE(SetSuiteRegString(Settings, "ColumnAvgRngMax", last));
    }

    // Taken from the generator's channel table and not from the library, so that the expected
    // decimals do not depend on the code under test. The channel must exist in the data.
    static int decimalsOf(const qktestdata::TestData &data, std::uint16_t channel)
    {
        return data.channel(channel)->decimals;
    }

    // Held by pointer so that it can be let go before the fixture ends, as the test with an
    // unbound library does.
    std::unique_ptr<MX610> library_;
    FileSummary summary_;
    std::string path_;
};

// Sets the three statistic flags by position and leaves the other sections at their defaults.
PrintSections statistics(bool averages, bool minimums, bool maximums)
{
    PrintSections sections;
    sections.averages = averages;
    sections.minimums = minimums;
    sections.maximums = maximums;
    return sections;
}

// Channels of four kinds with 0, 1, 2 and 1 decimals: measured, measured, measured, calculated.
const std::vector<std::uint16_t> GroupChannels {1, 2, 4, 100};

TEST_F(SourceTest, CellsShowEachLinesValuesAndCommentLinesTheirText)
{
    const qktestdata::TestData data = generate(30, 10);
    setPage(summary_, 3, "Power page", 4, GroupChannels);
    load(data);
    std::unique_ptr<PrintSourceDATA> report = source(3);

    ASSERT_EQ(report->GetColCount(), 4);
    ASSERT_EQ(report->GetLineCount(), 30);
    // Backwards, so that every cell has to make its own line current.
    for (std::uint32_t line = 30; line >= 1; --line) {
        // Lines count from 1 and rows from 0. The loop runs on the line number because an unsigned
        // row counted down would wrap at 0 and never end.
        const std::uint32_t row = line - 1;
        // A comment line uses two cells: the label in a normal column of 7.5 / 9 and the text
        // across the full 7.5. The other columns stay empty, so nothing of a data line may show
        // there.
        if (data.isComment(line)) {
            EXPECT_EQ(report->GetCell(row, 0), "Comment:") << line;
            EXPECT_EQ(report->GetCell(row, 1), data.commentText(line)) << line;
            // Makes sure the comparison before it was made with a real text and not with two empty
            // ones.
            EXPECT_FALSE(data.commentText(line).empty());
            EXPECT_EQ(report->GetCell(row, 2), "") << line;
            EXPECT_EQ(report->GetCell(row, 3), "") << line;
            EXPECT_FLOAT_EQ(report->GetColWidth(row, 1), 7.5f);
            EXPECT_FLOAT_EQ(report->GetColWidth(row, 0), 7.5f / 9.0f);
            continue;
        }
        for (std::uint32_t col = 0; col < 4; ++col) {
            const std::uint16_t channel = GroupChannels[col];
            const std::optional<double> expected = data.expectedValue(line, channel);
            ASSERT_TRUE(expected.has_value()) << line << "/" << channel;
            expectShows(report->GetCell(row, col), *expected, decimalsOf(data, channel),
                        "line " + std::to_string(line) + " channel " + std::to_string(channel));
        }
        // The width of column 1 depends on the row: after a comment row it has to be back to one
        // ninth for a data row.
        EXPECT_FLOAT_EQ(report->GetColWidth(row, 1), 7.5f / 9.0f);
        EXPECT_TRUE(report->GetLineStyles(row).empty());
    }
    // No statistic enabled: no range marks, no extra rows.
    EXPECT_EQ(report->StatHandler(), nullptr);
    EXPECT_EQ(report->GetCell(0, 0).find("**"), std::string::npos);
}

TEST_F(SourceTest, ThousandsSeparatorsAndDecimalsComeFromTheChannelFormat)
{
    // Turbo speed (0 decimals) runs above a thousand and air flow has 2 decimals.
    const qktestdata::TestData data = generate(12, 0);
    setPage(summary_, 0, "Turbo", 2, {8, 9});
    load(data);
    std::unique_ptr<PrintSourceDATA> report = source(0);
    // Records that a value of a thousand or more was met. Without it the test would pass on data
    // that never needs a separator.
    bool grouped = false;
    for (std::uint32_t line = 1; line <= 12; ++line) {
        const std::string turbo = report->GetCell(line - 1, 0);
        expectShows(turbo, *data.expectedValue(line, 8), 0, "turbo line " + std::to_string(line));
        // The check goes one way only, as 999.7 can round up to "1,000". From 1000.0 on the comma
        // has to be there.
        if (*data.expectedValue(line, 8) >= 1000.0) {
            EXPECT_NE(turbo.find(','), std::string::npos) << turbo;
            grouped = true;
        }
        expectShows(report->GetCell(line - 1, 1), *data.expectedValue(line, 9), 2,
                    "air flow line " + std::to_string(line));
    }
    EXPECT_TRUE(grouped) << "no turbo speed of a thousand or more in the data";
}

TEST_F(SourceTest, HeadingsAreTheChannelsNamesAndUnitsWithoutBlanks)
{
    const qktestdata::TestData data = generate(5, 0);
    setPage(summary_, 1, "Page", 4, GroupChannels);
    load(data);
    std::unique_ptr<PrintSourceDATA> report = source(1);
    ASSERT_EQ(report->GetHeadingRowCount(), 2);
    for (std::uint32_t col = 0; col < 4; ++col) {
        const qktestdata::Channel *channel = data.channel(GroupChannels[col]);
        EXPECT_EQ(report->GetHeadingCell(0, col), channel->name);
        EXPECT_EQ(report->GetHeadingCell(1, col), channel->units);
        // The division here can differ in the last place from the product checked below, so this
        // check allows a few units in the last place and only the one below is exact.
        EXPECT_FLOAT_EQ(report->GetHeadingColWidth(0, col), 7.5f / 9.0f);
    }
    // Only four columns are filled. Headings asked for past them are empty texts and not errors.
    EXPECT_EQ(report->GetHeadingCell(0, 4), "");
    EXPECT_EQ(report->GetHeadingCell(1, 8), "");
    // The widths are single-precision arithmetic on the fixed page: (8.5 - 1.0) x (1 / 9).
    EXPECT_EQ(PrintSourceDATA::ColumnWidth(), 7.5f * (1.0f / 9.0f));
}

TEST_F(SourceTest, GroupNameInformationAndTitles)
{
    const qktestdata::TestData data = generate(20, 0);
    setPage(summary_, 2, "Exhaust temperatures", 2, {13, 14});
    // The description is set in the summary alone, since load() writes no comments section into
    // the file. The report therefore has to take it from the summary.
    summary_.description = "Run on the new dyno.\r\nSecond line.";
    load(data, "Engine 12.qkd");
    summary_.title = " ENGINE1 "; // the summary keeps the configuration name as the file has it
    PrintSections sections;
    sections.comments = true;
    std::unique_ptr<PrintSourceDATA> report = source(2, sections);

    const std::string groupLine = "\"Exhaust temperatures\" from test Engine 12.qkd";
    EXPECT_EQ(report->GroupName(), "Exhaust temperatures");
    EXPECT_EQ(report->GetDocTitle(), groupLine);
    EXPECT_EQ(report->GetInfoCaption(), "Test Information:");
    ASSERT_EQ(report->GetInfoRowCount(), 3);
    // The configuration name is trimmed and given its extension: " ENGINE1 " is shown as
    // "ENGINE1.cfa". The file name appears without its folder.
    const char *const cells[3][2] = {
            {"File name:", "Engine 12.qkd  (ENGINE1.cfa)"},
            {"Data page:", "Exhaust temperatures - 20 lines total"},
            {"Tested on:", "Mar 14, 2024"}, // the generated run starts on 14 March 2024
    };
    for (std::uint32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(report->GetInfoCell(row, 0), cells[row][0]) << row;
        EXPECT_EQ(report->GetInfoCell(row, 1), cells[row][1]) << row;
        // Column 1 alone holds the values; column 2 gives the row's label again, the same as
        // column 0.
        EXPECT_EQ(report->GetInfoCell(row, 2), cells[row][0]) << row;
    }
    EXPECT_EQ(report->GetInfoCell(3, 1), "");
    EXPECT_EQ(report->GetDescriptionCaption(), "Test Description:");
    EXPECT_EQ(report->GetDescription(), summary_.description);

    // The heading flag is off: no title block, but the job is still named after the group.
    EXPECT_EQ(report->HasTitle(), 0);
    EXPECT_EQ(report->GetSubTitleCount(), 0);
    // The fallback title is given even with the heading off, so GetTitle() cannot tell whether
    // there is a title block; HasTitle() does.
    EXPECT_EQ(report->GetTitle(), "Halvex Test Data");
    EXPECT_EQ(report->GetLogoFile(), "");

    // Without the comments flag there is no description.
    EXPECT_EQ(source(2)->GetDescription(), "");
}

TEST_F(SourceTest, TestDateComesFromTheHeadersDateBytes)
{
    struct DateCase
    {
        std::int8_t year, month, day;
        const char *expected;
    };
    // Two-digit years turn over at 80: 80 is 1980 and 98 is 1998, while 5 is 2005 and 79 is 2079.
    // A month outside 1 to 12 gives an empty text and not a guessed date; -3 shows that the byte
    // is taken as signed or refused for its size.
    const DateCase cases[] = {
            {98, 3, 15, "Mar 15, 1998"},
            {5, 12, 1, "Dec 1, 2005"},
            {79, 1, 31, "Jan 31, 2079"},
            {80, 6, 2, "Jun 2, 1980"},
            {24, 0, 9, ""},
            {24, 13, 9, ""},
            {24, -3, 9, ""},
    };
    setPage(summary_, 0, "Page", 1, {1});
    for (const DateCase &c : cases) {
        // The data is generated afresh and loaded again for each case, because load() puts no date
        // into the summary and the bytes only reach the report through the loaded test.
        qktestdata::TestData data = generate(3, 0);
        data.header[4] = static_cast<char>(c.year);
        data.header[5] = static_cast<char>(c.month);
        data.header[6] = static_cast<char>(c.day);
        load(data);
        EXPECT_EQ(source(0)->GetInfoCell(2, 1), c.expected)
                << int(c.year) << "-" << int(c.month) << "-" << int(c.day);
    }
}

TEST_F(SourceTest, UntrustedGroupFieldsAreBounded)
{
    const qktestdata::TestData data = generate(4, 0);
    // A name that fills its field without a terminator, and a count of 12 in a page of nine
    // entries.
    const std::string fullName(100, 'N');
    setPage(summary_, 9, fullName, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The next page would be read as more entries (and as the rest of the name).
    setPage(summary_, 8, "Other", 2, {21, 22});
    // A description block without a zero.
    summary_.description.assign(FileSummary::DescriptionSize, 'd');
    load(data);
    PrintSections sections;
    sections.comments = true;
    std::unique_ptr<PrintSourceDATA> report = source(9, sections);

    EXPECT_EQ(report->GroupName(), fullName);
    EXPECT_EQ(report->GetColCount(), 9);
    EXPECT_EQ(report->GroupChannels(), (std::vector<std::uint16_t> {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(report->GetHeadingCell(0, 9), "");
    EXPECT_EQ(report->GetCell(0, 9), "");
    EXPECT_EQ(report->GetDescription().size(), FileSummary::DescriptionSize);

    // Groups outside the block's ten pages have no channels and no lines.
    for (std::int32_t group : {10, -1, 1000}) {
        std::unique_ptr<PrintSourceDATA> outside = source(group);
        EXPECT_EQ(outside->GetColCount(), 0) << group;
        EXPECT_EQ(outside->GetLineCount(), 0) << group;
        EXPECT_EQ(outside->GroupName(), "") << group;
    }
}

TEST_F(SourceTest, AGroupWithoutChannelsHasNoLinesEvenWithStatistics)
{
    const qktestdata::TestData data = generate(10, 0);
    setPage(summary_, 4, "Empty", 0, {});
    load(data);
    // Three statistics would add nine rows, and the ten data lines would count too, but without a
    // column there is nothing to show and the count stays 0.
    EXPECT_EQ(source(4, statistics(true, true, true))->GetLineCount(), 0);
}

TEST_F(SourceTest, ATestWithoutLinesHasNoRowsAndZeroStatistics)
{
    const qktestdata::TestData data = generate(0, 0);
    setPage(summary_, 0, "Page", 2, {1, 2});
    load(data);
    std::unique_ptr<PrintSourceDATA> report = source(0, statistics(true, true, true));
    // With no lines the statistics rows are left out as well, although all three are enabled. The
    // handler is still made.
    EXPECT_EQ(report->GetLineCount(), 0);
    const CStatHandler *stats = report->StatHandler();
    ASSERT_NE(stats, nullptr);
    // First 1 and last 0 form an empty range, so no line is visited. The zero results keep each
    // channel's decimals: "0" for channel 1 and "0.0" for channel 2.
    EXPECT_EQ(stats->First(), 1u);
    EXPECT_EQ(stats->Last(), 0u);
    EXPECT_EQ(stats->DataLines(), 0u);
    EXPECT_EQ(stats->AverageText(0), "0");
    EXPECT_EQ(stats->MaximumText(1), "0.0");
}

TEST_F(SourceTest, LinesTheLibraryCannotGivePrintEmptyCells)
{
    const qktestdata::TestData data = generate(6, 0);
    setPage(summary_, 0, "Page", 3, {1, 2, 4});
    load(data);
    // The summary counts more lines than the loaded test holds.
    summary_.lines = 8;
    std::unique_ptr<PrintSourceDATA> report = source(0);
    ASSERT_EQ(report->GetLineCount(), 8);
    for (std::uint32_t row : {6u, 7u}) {
        // A data line made current just before must not show through.
        ASSERT_NE(report->GetCell(5, 0), "");
        for (std::uint32_t col = 0; col < 3; ++col)
            EXPECT_EQ(report->GetCell(row, col), "") << row << "/" << col;
        // A line that cannot be loaded is laid out like a data line and not like a comment, so
        // column 1 keeps its normal width.
        EXPECT_FLOAT_EQ(report->GetColWidth(row, 1), 7.5f / 9.0f);
    }
}

// The statistics of one channel over data lines first to last, as the generator meant them.
struct Expected
{
    // The zeros stand when a range has no data line, which matches what the handler shows for such
    // a range.
    double average = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
};

// Works the statistics out from the generator's values, independently of the handler. Both ends of
// the range are included, and comment lines count neither in the sum nor in the divisor.
Expected expectedStatistics(const qktestdata::TestData &data, std::uint16_t channel,
                            std::uint32_t first, std::uint32_t last)
{
    Expected e;
    int count = 0;
    for (std::uint32_t line = first; line <= last; ++line) {
        if (data.isComment(line))
            continue;
        // Each value is narrowed to float first, as the library hands out single precision, and
        // then summed in double.
        const double v = static_cast<float>(*data.expectedValue(line, channel));
        e.average += v;
        // The first data line sets minimum and maximum. Starting from the zeros would give a
        // minimum of 0 for a channel that is always positive.
        e.minimum = count == 0 ? v : std::min(e.minimum, v);
        e.maximum = count == 0 ? v : std::max(e.maximum, v);
        ++count;
    }
    // A range of comment lines only would otherwise divide by zero.
    if (count > 0)
        e.average /= count;
    return e;
}

TEST_F(SourceTest, StatisticsRowsFollowTheLinesOverThePersistedRange)
{
    const qktestdata::TestData data = generate(20, 7); // lines 7 and 14 are comments
    setPage(summary_, 5, "Stats", 4, GroupChannels);
    load(data);
    // The range has to be stored before the report is built, as its statistics are worked out over
    // the range it finds then.
    persistRange("1", "5", "16");
    std::unique_ptr<PrintSourceDATA> report = source(5, statistics(true, true, true));

    ASSERT_NE(report->StatHandler(), nullptr);
    EXPECT_EQ(report->StatHandler()->First(), 5u);
    EXPECT_EQ(report->StatHandler()->Last(), 16u);
    EXPECT_EQ(report->StatHandler()->DataLines(), 10u); // 12 lines less the two comments
    // 20 lines and three rows for each of three statistics: 20 + 9 = 29.
    ASSERT_EQ(report->GetLineCount(), 29);

    // The ends of the range carry the mark in the first column only.
    for (std::uint32_t line = 1; line <= 20; ++line) {
        if (data.isComment(line))
            continue;
        const std::string first = report->GetCell(line - 1, 0);
        // The size test asks for something in front of the mark, so a cell of just "**" would not
        // pass as a marked value.
        const bool marked = first.size() > 2 && first.compare(first.size() - 2, 2, "**") == 0;
        EXPECT_EQ(marked, line == 5 || line == 16) << line << ": " << first;
        EXPECT_EQ(report->GetCell(line - 1, 1).find("**"), std::string::npos);
    }

    const char *const labels[3] = {"Avg**", "Min**", "Max**"};
    for (std::uint32_t s = 0; s < 3; ++s) {
        // The blocks start at rows 20, 23 and 26. In each, the first row is blank, the second has
        // the label in column 0, and the third has the values. Blank cells hold three spaces and
        // are not empty.
        const std::uint32_t base = 20 + 3 * s;
        for (std::uint32_t col = 0; col < 4; ++col) {
            EXPECT_EQ(report->GetCell(base, col), "   ");
            EXPECT_EQ(report->GetCell(base + 1, col), col == 0 ? labels[s] : "   ");
            const std::uint16_t channel = GroupChannels[col];
            const Expected e = expectedStatistics(data, channel, 5, 16);
            const double value = s == 0 ? e.average : s == 1 ? e.minimum : e.maximum;
            expectShows(report->GetCell(base + 2, col), value, decimalsOf(data, channel),
                        std::string(labels[s]) + " of channel " + std::to_string(channel));
        }
        const QKPrintStyles plain {prnBold, prnItalic};
        // Only the label row is underlined; the blank row and the value row are just bold and
        // italic.
        const QKPrintStyles ruled {prnBold, prnItalic, prnUnderline};
        EXPECT_EQ(report->GetLineStyles(base), plain);
        EXPECT_EQ(report->GetLineStyles(base + 1), ruled);
        EXPECT_EQ(report->GetLineStyles(base + 2), plain);
    }
    EXPECT_TRUE(report->GetLineStyles(19).empty());
    // The minimum and maximum differ for a running engine: the rows are not one value thrice.
    EXPECT_NE(report->GetCell(25, 0), report->GetCell(28, 0));
}

TEST_F(SourceTest, EachEnabledStatisticGetsItsThreeRowsInOrder)
{
    const qktestdata::TestData data = generate(10, 0);
    setPage(summary_, 0, "Page", 2, {1, 2});
    load(data);
    struct Case
    {
        PrintSections sections;
        std::vector<std::string> labels;
    };
    // A statistic that is off leaves no gap: with average and maximum on, "Max**" moves up to row
    // 10 + 3 + 1 = 14.
    const Case cases[] = {
            {statistics(true, false, false), {"Avg**"}},
            {statistics(false, true, false), {"Min**"}},
            {statistics(false, false, true), {"Max**"}},
            {statistics(true, false, true), {"Avg**", "Max**"}},
            {statistics(false, true, true), {"Min**", "Max**"}},
            {statistics(true, true, false), {"Avg**", "Min**"}},
    };
    for (const Case &c : cases) {
        std::unique_ptr<PrintSourceDATA> report = source(0, c.sections);
        const std::uint32_t rows = static_cast<std::uint32_t>(3 * c.labels.size());
        ASSERT_EQ(report->GetLineCount(), static_cast<int>(10 + rows)) << c.labels[0];
        for (std::size_t s = 0; s < c.labels.size(); ++s)
            EXPECT_EQ(report->GetCell(10 + 3 * s + 1, 0), c.labels[s]);
        // The value row of the last statistic is the maximum when it is on.
        if (c.labels.back() == "Max**") {
            // The value row is the last of its block, so it is also the last row of the report:
            // row 12 with one statistic, row 15 with two.
            EXPECT_EQ(report->GetCell(10 + rows - 1, 1), report->StatHandler()->MaximumText(1));
        }
        // A row past the ninth would read "---".
        EXPECT_EQ(report->GetCell(10 + 9, 0), "---");
    }
}

TEST_F(SourceTest, ARangeThatDoesNotFitTheLoadedLinesBecomesTheWholeTest)
{
    const qktestdata::TestData data = generate(12, 0);
    setPage(summary_, 0, "Page", 1, {1});
    load(data);
    struct Case
    {
        const char *persist, *first, *last;
        std::uint32_t expectedFirst, expectedLast;
    };
    const Case cases[] = {
            {"1", "3", "9", 3, 9},   {"1", "12", "12", 12, 12}, {"1", "5", "3", 1, 12}, // inverted
            {"1", "0", "4", 1, 12}, // starts before line 1
            {"1", "-2", "4", 1, 12}, {"1", "5", "13", 1, 12}, // beyond the last line
            {"1", "x", "y", 1, 12}, // not numbers: 0
            {"0", "3", "9", 1, 12}, // not persisted
            {"", "3", "9", 1, 12},
    };
    for (const Case &c : cases) {
        persistRange(c.persist, c.first, c.last);
        std::unique_ptr<PrintSourceDATA> report = source(0, statistics(false, false, true));
        EXPECT_EQ(report->StatHandler()->First(), c.expectedFirst)
                << c.persist << " " << c.first << ".." << c.last;
        EXPECT_EQ(report->StatHandler()->Last(), c.expectedLast)
                << c.persist << " " << c.first << ".." << c.last;
    }
}

TEST_F(SourceTest, MissingRangeValuesAreStoredWithTheirDefaults)
{
    const qktestdata::TestData data = generate(7, 0);
    setPage(summary_, 0, "Page", 1, {1});
    load(data);
    // The report is dropped at once: building it is enough to store the missing value.
    source(0, statistics(true, false, false));
    std::string persist;
    ASSERT_TRUE(GetSuiteRegString(Settings, "ColumnAvgRngPersist", persist, 25, false));
    EXPECT_EQ(persist, "0");

    ASSERT_TRUE(SetSuiteRegString(Settings, "ColumnAvgRngPersist", "1"));
    // With the range switched on, the ends are needed too. Their defaults are the first and the
    // last line of the loaded test, here 1 and 7, and they are stored as texts.
    std::unique_ptr<PrintSourceDATA> report = source(0, statistics(true, false, false));
    std::string first;
    std::string last;
    ASSERT_TRUE(GetSuiteRegString(Settings, "ColumnAvgRngMin", first, 25, false));
    ASSERT_TRUE(GetSuiteRegString(Settings, "ColumnAvgRngMax", last, 25, false));
    EXPECT_EQ(first, "1");
    EXPECT_EQ(last, "7");
    EXPECT_EQ(report->StatHandler()->Last(), 7u);
}

TEST_F(SourceTest, SpecificationsAreTheConstantsSortedByNameIgnoringCase)
{
    qktestdata::TestData data = generate(3, 0);
    // Name one constant in lower case: sorted by bytes it would come last.
    const std::size_t bore = data.config.find("Bore");
    ASSERT_NE(bore, std::string::npos);
    ASSERT_EQ(data.config.find("Bore", bore + 1), std::string::npos);
    data.config[bore] = 'b';
    // The record's word at 2 is the 16-bit sum of its bytes from 4 on.
    std::uint16_t sum = 0;
    for (std::size_t i = 4; i < data.config.size(); ++i)
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint8_t>(data.config[i]));
    qkbytes::writeBE16(data.config.data(), 2, sum);
    setPage(summary_, 0, "Page", 1, {1});
    load(data);
    PrintSections sections;
    sections.constants = true;
    std::unique_ptr<PrintSourceDATA> report = source(0, sections);

    const CSpecHandler &specs = report->SpecHandler();
    ASSERT_EQ(specs.Count(), 5u);
    const char *const names[] = {"Baro", "bore", "Displ", "FuelSG", "Stroke"};
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(specs.Name(i), names[i]) << i;
    EXPECT_EQ(report->GetSettingsCaption(), "Specifications:");
    EXPECT_EQ(report->GetSettings(),
              "Baro 29.38 inHg,   bore 4.000 in,   Displ 350.0 cu in,   "
              "FuelSG 0.745 ,   Stroke 3.480 in\r\n");
    EXPECT_THROW(specs.Name(5), IndexOutOfRange);
    EXPECT_THROW(specs.Value(99), IndexOutOfRange);

    // Without the constants flag there is no block.
    EXPECT_EQ(source(0)->GetSettings(), "");
}

TEST_F(SourceTest, HeadingLinesGiveTheTitleAndTheFilledSubtitlesInOrder)
{
    const qktestdata::TestData data = generate(3, 0);
    setPage(summary_, 6, "Page 7", 1, {1});
    load(data, "t.qkd");
    const std::string groupLine = "\"Page 7\" from test t.qkd";
    struct Case
    {
        std::vector<std::string> headers; // "Header 1" to "Header 5"
        std::string title;
        std::vector<std::string> subtitles;
    };
    const Case cases[] = {
            {{"Korvath Dyno Lab", "Bay 3", "", "Customer X", ""},
             "Korvath Dyno Lab",
             {"Bay 3", "Customer X"}},
            {{"Lab", "a", "b", "c", "d"}, "Lab", {"a", "b", "c", "d"}},
            {{"", "", "", "", "only"}, "Halvex Test Data", {"only"}},
            {{"", "", "", "", ""}, "Halvex Test Data", {}},
            {{std::string(499, 'T'), "", "", "", ""}, std::string(499, 'T'), {}},
    };
    PrintSections sections;
    sections.heading = true;
    for (const Case &c : cases) {
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(
                    SetSuiteRegString("Common", "Header " + std::to_string(i + 1), c.headers[i]));
        std::unique_ptr<PrintSourceDATA> report = source(6, sections);
        const std::uint32_t count = static_cast<std::uint32_t>(c.subtitles.size());
        EXPECT_EQ(report->HeadingHandler().SubTitleCount(), count);
        EXPECT_EQ(report->HasTitle(), 1);
        EXPECT_EQ(report->GetTitle(), c.title);
        ASSERT_EQ(report->GetSubTitleCount(), static_cast<int>(count + 2));
        for (std::uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(report->GetSubTitle(i), c.subtitles[i]) << i;
        EXPECT_EQ(report->GetSubTitle(count), "");
        EXPECT_EQ(report->GetSubTitle(count + 1), groupLine);
        EXPECT_EQ(report->GetDocTitle(), groupLine);
    }
    EXPECT_THROW(source(6, sections)->HeadingHandler().Line(5), IndexOutOfRange);
}

TEST_F(SourceTest, LogoFollowsTheHostsFlag)
{
    const qktestdata::TestData data = generate(3, 0);
    setPage(summary_, 0, "Page", 1, {1});
    load(data);
    // source() builds its context without logo fields, so this test fills one of its own and hands
    // it to the report directly.
    PrintSourceContext withLogo = context(0);
    withLogo.logoPath = "/tmp/logo.bmp";
    withLogo.logoScale = 2.5f;
    withLogo.printLogo = true;
    PrintSourceDATA shown(withLogo, {});
    EXPECT_EQ(shown.GetLogoFile(), "/tmp/logo.bmp");
    EXPECT_FLOAT_EQ(shown.GetLogoScale(), 2.5f);
    // The path stays set; only the flag changes, and that alone has to hide the logo.
    withLogo.printLogo = false;
    PrintSourceDATA hidden(withLogo, {});
    EXPECT_EQ(hidden.GetLogoFile(), "");
}

// Infinities (a calculated channel can give them) print as texts, in cells and statistics.
TEST_F(SourceTest, InfinitiesPrintAsTexts)
{
    qktestdata::TestData data = generate(4, 0);
    // Overwrites the channel's value in one stored line, counted from 1. The float's bits are
    // copied out with memcpy and written in big-endian order, so infinities pass unchanged.
    const auto putValue = [&data](std::uint32_t line, float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        qkbytes::writeBE32(data.lines[line - 1].data(), TransmissionOffset, bits);
    };
    const float inf = std::numeric_limits<float>::infinity();
    putValue(1, 10.0f);
    putValue(2, inf);
    putValue(3, -inf);
    putValue(4, 12345.0f);
    setPage(summary_, 0, "Transmission", 1, {140});
    load(data);
    std::unique_ptr<PrintSourceDATA> report = source(0);
    // The format is asked of the library here, since it is only needed to build the same text that
    // the cell should show.
    const std::uint8_t decimals = library_->GetChannelFormat(140, 1);
    EXPECT_EQ(report->GetCell(0, 0), FormatChannelNumber(10.0f, decimals));
    EXPECT_EQ(report->GetCell(1, 0), "INF");
    EXPECT_EQ(report->GetCell(2, 0), "-INF");
    expectShows(report->GetCell(3, 0), 12345.0, decimals, "line 4");

    const CStatHandler stats(*library_, {140}, 1, 3);
    EXPECT_EQ(stats.MinimumText(0), "-INF");
    EXPECT_EQ(stats.MaximumText(0), "INF");
    EXPECT_EQ(stats.AverageText(0), "NAN"); // inf - inf
}

// The library itself gives 0 for a value that is not a number, so a stand-in for its value
// export hands out NaNs here, line by line.
namespace nanlines {
// Indexed by line number, so slot 0 belongs to no line. Both variables are shared by the two
// functions below, and the test fills the values before it builds a handler.
float values[7];
std::int32_t current = 0;

std::int32_t loadFrame(std::int32_t line, std::int32_t)
{
    // Lines outside 1 to 6 give a nonzero code and leave the current line as it was.
    if (line < 1 || line > 6)
        return 3;
    current = line;
    return 0;
}

// Ignores its arguments and gives the value of the line loadFrame() made current last, so a frame
// has to be loaded before each read.
float value(std::int32_t, std::uint16_t)
{
    return values[current];
}
} // namespace nanlines

// A NaN replaces the maximum but never the minimum, as the statistics have always treated it:
// it stays the minimum only when it comes first, and becomes the maximum whenever it is last.
TEST_F(SourceTest, StatisticsKeepTheirNaNAsymmetry)
{
    load(generate(6, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float lines[7] = {0.0f, 10.0f, 20.0f, nan, 40.0f, 30.0f, -5.0f};
    std::copy(std::begin(lines), std::end(lines), std::begin(nanlines::values));
    library_->QKLoadStoredDataFrame = &nanlines::loadFrame;
    library_->QKGetChannelValue = &nanlines::value;
    const std::uint8_t decimals = library_->GetChannelFormat(1, 1);
    const auto text = [decimals](float v) { return FormatChannelNumber(v, decimals); };

    struct Case
    {
        std::int64_t first, last;
        std::string minimum, maximum;
    };
    const Case cases[] = {
            {1, 3, text(10.0f), "NAN"}, // NaN last: it becomes the maximum
            {3, 5, "NAN", text(40.0f)}, // NaN first: it stays the minimum
            {2, 4, text(20.0f), text(40.0f)}, // NaN between: the maximum moves on from it
            {3, 6, "NAN", text(40.0f)},       {1, 6, text(-5.0f), text(40.0f)},
    };
    for (const Case &c : cases) {
        const CStatHandler stats(*library_, {1}, c.first, c.last);
        EXPECT_EQ(stats.MinimumText(0), c.minimum) << c.first << ".." << c.last;
        EXPECT_EQ(stats.MaximumText(0), c.maximum) << c.first << ".." << c.last;
        EXPECT_EQ(stats.AverageText(0), "NAN") << c.first << ".." << c.last;
    }
    const CStatHandler clean(*library_, {1}, 4, 5);
    EXPECT_EQ(clean.AverageText(0), text(35.0f));
}

// A stand-in for the library's frame and value exports that hands out chosen line values with
// a chosen decimal count.
namespace chosenlines {
std::vector<float> values;
std::int32_t current = 0;
std::uint8_t decimals = 0;

std::int32_t loadFrame(std::int32_t line, std::int32_t)
{
    if (line < 1 || line > std::int32_t(values.size()))
        return 3;
    current = line;
    return 0;
}

float value(std::int32_t, std::uint16_t)
{
    return values[current - 1];
}

std::uint8_t format(std::uint16_t, std::int32_t)
{
    return decimals;
}
} // namespace chosenlines

// The average is printed from its double; narrowed to a float first it would round twice. The
// minimum and maximum are line values and print as their cells do.
TEST_F(SourceTest, StatisticsPrintTheAverageFromItsDouble)
{
    load(generate(9, 0)); // as many lines as the longest case has values
    library_->QKLoadStoredDataFrame = &chosenlines::loadFrame;
    library_->QKGetChannelValue = &chosenlines::value;
    library_->QKGetChannelFormat = &chosenlines::format;
    struct Case
    {
        std::vector<float> values;
        std::uint8_t decimals;
        const char *average, *minimum, *maximum;
    };
    const std::vector<float> nine(9, 1234567.875f);
    const std::vector<float> nineBelow(9, -1234567.875f);
    const Case cases[] = {
            // As a float the average reads 1234567.9.
            {nine, 2, "1,234,567.88", "1,234,567.90", "1,234,567.90"},
            {nineBelow, 2, "-1,234,567.88", "-1,234,567.90", "-1,234,567.90"},
            {{1234567.75f, 1234568.0f}, 2, "1,234,567.88", "1,234,567.80", "1,234,568.00"},
            // No float holds 16777217.
            {{16777216.0f, 16777218.0f}, 0, "16,777,217", "16,777,216", "16,777,218"},
            // 5/3 as a float reads 1.6666666.
            {{1.0f, 2.0f, 2.0f}, 7, "1.6666667", "1.0000000", "2.0000000"},
            {{10.0f, 20.0f, 40.0f}, 1, "23.3", "10.0", "40.0"},
    };
    for (const Case &c : cases) {
        chosenlines::values = c.values;
        chosenlines::decimals = c.decimals;
        const CStatHandler stats(*library_, {1}, 1, std::int64_t(c.values.size()));
        ASSERT_EQ(stats.DataLines(), c.values.size());
        EXPECT_EQ(stats.AverageText(0), c.average) << c.average;
        EXPECT_EQ(stats.MinimumText(0), c.minimum) << c.average;
        EXPECT_EQ(stats.MaximumText(0), c.maximum) << c.average;
        EXPECT_EQ(stats.MinimumText(0), FormatChannelNumber(c.values.front(), c.decimals));
    }
}

TEST_F(SourceTest, StatisticsCountOnlyDataLines)
{
    const qktestdata::TestData data = generate(12, 4); // lines 4, 8 and 12 are comments
    load(data);
    const std::vector<std::uint16_t> channels {1, 2};

    // A range that starts on a comment line: minimum and maximum start from the next line.
    const CStatHandler fromComment(*library_, channels, 4, 6);
    EXPECT_EQ(fromComment.DataLines(), 2u);
    for (std::uint32_t k = 0; k < 2; ++k) {
        const Expected e = expectedStatistics(data, channels[k], 5, 6);
        const int d = decimalsOf(data, channels[k]);
        expectShows(fromComment.MinimumText(k), e.minimum, d, "minimum");
        expectShows(fromComment.MaximumText(k), e.maximum, d, "maximum");
        expectShows(fromComment.AverageText(k), e.average, d, "average");
        EXPECT_EQ(fromComment.Stat(k).channel, channels[k]);
    }

    // Only comment lines: all three are zero in the channel's format.
    const CStatHandler onlyComments(*library_, channels, 8, 8);
    EXPECT_EQ(onlyComments.DataLines(), 0u);
    EXPECT_EQ(onlyComments.AverageText(1), "0.0");
    EXPECT_EQ(onlyComments.MinimumText(1), "0.0");
    EXPECT_EQ(onlyComments.MaximumText(0), "0");

    // Line 0 is not a line: the range is the whole test, and only its nine data lines count.
    const CStatHandler fromZero(*library_, channels, 0, 3);
    // The end at 3 is dropped together with the bad start: the range becomes 1 to 12 and not 1 to
    // 3.
    EXPECT_EQ(fromZero.First(), 1u);
    EXPECT_EQ(fromZero.Last(), 12u);
    EXPECT_EQ(fromZero.DataLines(), 9u);
    // Two channels have the indexes 0 and 1, so 2 is out of range.
    EXPECT_THROW(fromZero.Stat(2), IndexOutOfRange);
    EXPECT_THROW(fromZero.AverageText(2), IndexOutOfRange);
}

TEST_F(SourceTest, HandlersNeedALoadedTest)
{
    // Nothing loaded yet: no data header for the loaded test.
    EXPECT_THROW(CSpecHandler(*library_, 1), UnInitializedDLL);
    EXPECT_THROW(CStatHandler(*library_, {1}, 1, 1), UnInitializedDLL);
    EXPECT_THROW(PrintSourceDATA(context(0), {}), UnInitializedDLL);
    // The number is checked even though nothing is loaded: 2 and -1 are refused as buffers, while
    // 1 is accepted as a number and fails only for want of a test.
    EXPECT_THROW(CSpecHandler(*library_, 2), InvalidBufferDLL);
    EXPECT_THROW(CSpecHandler(*library_, -1), InvalidBufferDLL);
    // The program's entry catches them as standard exceptions.
    try {
        CSpecHandler specs(*library_, 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception &e) {
        // Caught by reference, the exception keeps its own type, so the cast can tell which one
        // arrived behind the standard base.
        EXPECT_NE(dynamic_cast<const UnInitializedDLL *>(&e), nullptr);
    }
}

TEST_F(SourceTest, HandlersRefuseAnUnboundLibrary)
{
    // The bound library is let go first, and the variable then points to a folder without one.
    // SetUp() sets the variable again for the next test.
    library_.reset();
    ::setenv("QK_LIBRARY_DIR", workDir().c_str(), 1);
    const MX610 unbound;
    ASSERT_EQ(unbound.GetHandle(), 0u);
    EXPECT_THROW(CSpecHandler(unbound, 1), UnInitializedDLL);
    EXPECT_THROW(CStatHandler(unbound, {1}, 1, 1), UnInitializedDLL);
    // Unlike the other two, the heading handler does not throw without a library: it has no title
    // and no subtitles.
    const CHeadingHandler headings(unbound);
    EXPECT_EQ(headings.SubTitleCount(), 0u);
    EXPECT_EQ(headings.TitleLine(), "");
}

} // namespace
