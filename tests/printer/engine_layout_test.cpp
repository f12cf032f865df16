// Pagination of the report engine on hand-made measurements, and the answers a print source
// gives when it overrides nothing but the table.

#include "printer/print_metrics.h"
#include "printer/print_source.h"

#include "support/registry_values.h"
#include "tests/common/session_fixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <utility>
#include <vector>

namespace {

// Measurements with round numbers: every fixed part of a page is 10 pixels high except where a
// test says otherwise, and a body row is rowHeight pixels.
PRINT_METRICS roundMetrics(int rowHeight)
{
    PRINT_METRICS m;
    m.header.margin = 10;
    m.header.left.height = 10;
    m.title.title.height = 10;
    m.title.spacing = 10;
    m.title.subTitleSample.height = 10;
    m.info.spacing = 20;
    m.info.caption.height = 10;
    m.info.sample.height = 10;
    m.description.spacing = 10;
    m.description.caption.height = 10;
    m.settings.spacing = 10;
    m.settings.caption.height = 10;
    m.body.spacing = 10;
    m.body.captionSample.height = 10;
    m.body.rowSample.height = rowHeight;
    m.footer.left.height = 10;
    m.footer.margin = 10;
    return m;
}

// One title line and one heading row: 8 fixed parts of 10 pixels (80) on every page.
PageShape plainShape(int pageHeight)
{
    PageShape shape;
    shape.pageHeight = pageHeight;
    shape.hasTitle = 1;
    shape.headingRowCount = 1;
    return shape;
}

TEST(EngineLayout, FixedHeightCountsEverySectionAndPageOneBlocks)
{
    const PRINT_METRICS m = roundMetrics(10);
    PageShape shape = plainShape(1000);
    shape.subTitleCount = 2;
    shape.headingRowCount = 3;
    // header margin + header + title + spacing + 2 subtitles + body spacing + 3 headings
    // + footer + footer margin
    const int later = 10 + 10 + 10 + 10 + 20 + 10 + 30 + 10 + 10;
    EXPECT_EQ(QKPageLayout(m, shape).FixedHeight(2), later);
    EXPECT_EQ(QKPageLayout(m, shape).FixedHeight(1), later);

    shape.infoRowCount = 4; // 4 rows + spacing 20 + caption
    shape.descriptionLineCount = 5; // spacing + caption + 5 lines
    shape.settingsLineCount = 12; // spacing + caption + 12 lines; leaves room for 3 descriptions
    const QKPageLayout layout(m, shape);
    EXPECT_EQ(layout.FixedHeight(2), later);
    EXPECT_EQ(layout.FixedHeight(7), later);
    EXPECT_EQ(layout.FixedHeight(1), later + (40 + 30) + (20 + 30) + (20 + 120));

    shape.hasTitle = 0;
    EXPECT_EQ(QKPageLayout(m, shape).FixedHeight(2), later - 20);
}

TEST(EngineLayout, DescriptionRoomShrinksWithSettingsLines)
{
    const std::vector<std::pair<int, int>> cases = {{0, 15}, {12, 3}, {15, 0}, {16, 0}, {40, 0}};
    for (const auto &[settings, limit] : cases)
        EXPECT_EQ(DescriptionLineLimit(settings), limit) << settings << " settings lines";
}

TEST(EngineLayout, EightTenthsOfARowCountsAsARow)
{
    // Fixed height 80; the free height in rows of 20 pixels is (page - 80) / 20.
    struct Case
    {
        int pageHeight;
        int lines;
    };
    const Case cases[] = {
            {80 + 955, 47}, // 47.75 rows
            {80 + 957, 48}, // 47.85 rows
            {80 + 956, 47}, // 47.8 rows: just under 47.8 as a 32-bit float
            {80 + 940, 47}, // exactly 47
            {80 + 10, 0}, // half a row
            {80 + 16, 1}, // 0.8 of a row
            {80 - 10, 0}, // half a row short
            {80 - 17, -1}, // 0.85 of a row short
    };
    for (const Case &c : cases) {
        const QKPageLayout layout(roundMetrics(20), plainShape(c.pageHeight));
        EXPECT_EQ(layout.LinesPerPage(2), c.lines) << c.pageHeight;
    }
}

// Metrics where page 1 holds 30 lines and later pages 45 (rows of 10 pixels).
QKPageLayout thirtyAndFortyFive()
{
    PageShape shape = plainShape(80 + 450);
    shape.infoRowCount = 12; // 12 rows + spacing 20 + caption 10 = 150 pixels
    return QKPageLayout(roundMetrics(10), shape);
}

TEST(EngineLayout, PageOneHoldsFewerLinesWhenItHasBlocks)
{
    const QKPageLayout layout = thirtyAndFortyFive();
    ASSERT_EQ(layout.FirstPageLines(), 30);
    ASSERT_EQ(layout.LaterPageLines(), 45);
    ASSERT_TRUE(layout.Fits());

    const std::vector<std::pair<int, int>> pages
            = {{0, 1}, {1, 1}, {30, 1}, {31, 2}, {75, 2}, {76, 3}, {120, 3}, {121, 4}};
    for (const auto &[lines, count] : pages)
        EXPECT_EQ(layout.CountPages(lines), count) << lines << " lines";

    using Range = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(layout.PageLineRange(1), Range(1, 30));
    EXPECT_EQ(layout.PageLineRange(2), Range(31, 75));
    EXPECT_EQ(layout.PageLineRange(3), Range(76, 120));
}

TEST(EngineLayout, PagesTooSmallForARowAreRefusedNotDividedBy)
{
    // Later pages without room for one row: the job must not paginate.
    const QKPageLayout tooSmall(roundMetrics(20), plainShape(80 + 15));
    EXPECT_FALSE(tooSmall.Fits());
    EXPECT_EQ(tooSmall.LaterPageLines(), 0);

    // A row height of 0 or less gives no lines rather than an infinite quotient.
    for (const int rowHeight : {0, -5}) {
        const QKPageLayout layout(roundMetrics(rowHeight), plainShape(5000));
        EXPECT_EQ(layout.LinesPerPage(1), 0) << rowHeight;
        EXPECT_FALSE(layout.Fits()) << rowHeight;
    }

    // Page 1 so full of blocks that its line count would be negative holds none, and the
    // body starts with line 1 on page 2.
    PageShape crowded = plainShape(80 + 450);
    crowded.settingsLineCount = 80;
    const QKPageLayout layout(roundMetrics(10), crowded);
    ASSERT_LT(layout.LinesPerPage(1), 0);
    EXPECT_EQ(layout.FirstPageLines(), 0);
    EXPECT_EQ(layout.PageLineRange(2), (std::pair<std::int64_t, std::int64_t>(1, 45)));
    EXPECT_EQ(layout.CountPages(0), 1);
    EXPECT_EQ(layout.CountPages(46), 3);
}

TEST(EngineLayout, NegativeCountsFromTheSourceCountAsNone)
{
    PageShape shape = plainShape(1000);
    const std::int64_t plain = QKPageLayout(roundMetrics(10), shape).FixedHeight(1);
    shape.subTitleCount = -3;
    shape.infoRowCount = -2;
    shape.headingRowCount = -1;
    EXPECT_EQ(QKPageLayout(roundMetrics(10), shape).FixedHeight(1), plain - 10);
}

// The five questions every source must answer; everything else keeps its default.
class TableOnlySource : public QKPrintSource
{
public:
    int GetHeadingRowCount() override { return 2; }
    std::string GetHeadingCell(std::uint32_t, std::uint32_t) override { return "h"; }
    int GetColCount() override { return 4; }
    int GetLineCount() override { return 0; }
    std::string GetCell(std::uint32_t, std::uint32_t) override { return "c"; }
};

// A source whose body columns differ, to see the headings follow them.
class ShapedBodySource : public TableOnlySource
{
public:
    int GetColCount() override { return 7; }
    float GetColWidth(std::uint32_t line, std::uint32_t col) override
    {
        return float(line) + float(col) / 4.0f;
    }
    int GetCellAlign(std::uint32_t line, std::uint32_t col) override
    {
        return int((line + col) % 3);
    }
};

class EngineSourceDefaults : public qktest::SessionTest
{
};

TEST_F(EngineSourceDefaults, DefaultsOfASourceThatAnswersOnlyTheTable)
{
    TableOnlySource source;
    EXPECT_EQ(source.GetDocTitle(), "TITLE");
    EXPECT_EQ(source.HasTitle(), 1);
    EXPECT_EQ(source.GetTitle(), "TITLE");
    EXPECT_EQ(source.GetSubTitleCount(), 0);
    EXPECT_EQ(source.GetSubTitle(0), "SubTitle");
    EXPECT_EQ(source.GetLogoFile(), "");
    EXPECT_EQ(source.GetLogoScale(), 1.0f);
    EXPECT_EQ(source.GetInfoCaption(), "General Information:");
    EXPECT_EQ(source.GetInfoRowCount(), 0);
    EXPECT_EQ(source.GetInfoCell(0, 1), "");
    EXPECT_EQ(source.GetDescriptionCaption(), "Description:");
    EXPECT_EQ(source.GetDescription(), "");
    EXPECT_EQ(source.GetSettingsCaption(), "Properties:");
    EXPECT_EQ(source.GetSettings(), "");
    EXPECT_EQ(source.GetFooterRight(), "");
    EXPECT_FALSE(source.GetFooterLeft().empty());
    EXPECT_EQ(source.GetHeadingColCount(), 4);
    EXPECT_EQ(source.GetHeadingColWidth(1, 3), 1.0f);
    EXPECT_EQ(source.GetHeadingAlign(1, 3), 0);
    EXPECT_EQ(source.GetColWidth(5, 2), 1.0f);
    EXPECT_EQ(source.GetCellColor(5, 2), 0u);
    EXPECT_TRUE(source.GetCellStyles(5, 2).empty());
    EXPECT_TRUE(source.GetLineStyles(5).empty());
    EXPECT_EQ(source.GetLineColor(5), 0x00FFFFFFu);
    EXPECT_EQ(source.GetFontSize(), 10);
    EXPECT_EQ(source.GetFontName(), "Arial");
    EXPECT_FALSE(source.IsFixedPitch());
    EXPECT_EQ(source.GetCellAlign(5, 2), 0);
}

TEST_F(EngineSourceDefaults, HeadingsFollowTheBodyWithTheRowAsTheLine)
{
    ShapedBodySource source;
    EXPECT_EQ(source.GetHeadingColCount(), 7);
    for (std::uint32_t row = 0; row < 3; ++row) {
        for (std::uint32_t col = 0; col < 7; ++col) {
            EXPECT_EQ(source.GetHeadingColWidth(row, col), source.GetColWidth(row, col));
            EXPECT_EQ(source.GetHeadingAlign(row, col), source.GetCellAlign(row, col));
        }
    }
    EXPECT_EQ(source.GetHeadingColWidth(2, 1), 2.25f);
}

TEST_F(EngineSourceDefaults, ProductLineCarriesTheReleaseWhenThereIsOne)
{
    TableOnlySource source;
    const std::string name = source.GetProductLine();
    EXPECT_EQ(name.find(" V"), std::string::npos);
    // Reading the header must not create the value.
    std::string stored;
    EXPECT_FALSE(GetSuiteRegString("Common", "Halvex Release", stored, 260, false));

    ASSERT_TRUE(SetSuiteRegString("Common", "Halvex Release", ""));
    EXPECT_EQ(source.GetProductLine(), name);

    ASSERT_TRUE(SetSuiteRegString("Common", "Halvex Release", "4.2.1"));
    EXPECT_EQ(source.GetProductLine(), name + " V4.2.1");

    // A value too long for the buffer falls back to the name alone.
    ASSERT_TRUE(SetSuiteRegString("Common", "Halvex Release", std::string(300, '9')));
    EXPECT_EQ(source.GetProductLine(), name);
}

TEST_F(EngineSourceDefaults, PrintedOnIsTheLocalDateAndTime)
{
    TableOnlySource source;
    const std::string text = source.GetPrintedOn();
    EXPECT_TRUE(
            std::regex_match(text, std::regex(R"(Printed on:  \d\d/\d\d/\d{4}  \d\d:\d\d:\d\d)")))
            << text;
}

} // namespace
