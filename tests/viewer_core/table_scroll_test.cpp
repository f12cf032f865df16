/*
 * Checks the arithmetic that places the table in its window: how much fits, where each scroll code
 * leads, which table entry a column shows and where printed pages begin. The functions are called
 * with plain numbers, so no window is needed. The results depend on one another: the visible rows
 * and columns set the scroll maxima, these limit the scroll codes, and the resulting top line and
 * first column decide the table index and the page boxes.
 */
#include "viewer/core/table_scroll.h"

#include "viewer/core/scroll_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace scroll;
using tablescroll::ColumnPosition;

// Sizes may be smaller than one row, or negative, while a window is being resized, so such values
// appear among the inputs and must give usable counts.
TEST(TableScroll, VisibleRowsColumnsAndRanges)
{
    EXPECT_EQ(tablescroll::VisibleRows(400, 16), 25);
    EXPECT_EQ(tablescroll::VisibleRows(15, 16), 0);
    EXPECT_EQ(tablescroll::VisibleRows(-4, 16), 0);

    // With characters 8 pixels wide a column takes 64. A column that is partly in view counts, so
    // 63 pixels give 1 and 64 already give 2; nine columns are the most.
    const std::pair<int, int> columns[]
            = {{0, 1}, {63, 1}, {64, 2}, {192, 4}, {511, 8}, {512, 9}, {5000, 9}};
    for (const auto &[width, count] : columns)
        EXPECT_EQ(tablescroll::VisibleColumns(width, 8), count) << "width " << width;

    EXPECT_EQ(tablescroll::VerticalMaximum(100, 30), 76);
    EXPECT_EQ(tablescroll::VerticalMaximum(24, 30), 1);
    EXPECT_EQ(tablescroll::VerticalMaximum(0, 30), 1);
    EXPECT_EQ(tablescroll::VerticalMaximum(0, 0), 6);

    // A page is six rows less than the window, 30 - 6 = 24, and at least 1, so that paging moves
    // in a small window too.
    EXPECT_EQ(tablescroll::PageStep(30), 24);
    EXPECT_EQ(tablescroll::PageStep(7), 1);
    EXPECT_EQ(tablescroll::PageStep(3), 1);

    // 192 pixels show four columns, and 9 - 4 + 1 = 6. Three channels in a window that shows nine
    // would give -5, which is held at 0.
    EXPECT_EQ(tablescroll::HorizontalMaximum(9, 192, 8), 6);
    EXPECT_EQ(tablescroll::HorizontalMaximum(3, 1000, 8), 0);
    EXPECT_EQ(tablescroll::HorizontalMaximum(0, 0, 8), 0);
}

TEST(TableScroll, VerticalCodes)
{
    // 100 lines in 30 rows: the last top line is 76, a page 24 lines.
    const struct
    {
        int code;
        int top;
        int thumb;
        int next;
    } cases[] = {
            {SB_LINEUP, 1, 0, 1},
            {SB_LINEUP, 10, 0, 9},
            {SB_LINEDOWN, 10, 0, 11},
            {SB_LINEDOWN, 76, 0, 76},
            {SB_PAGEUP, 20, 0, 1},
            {SB_PAGEUP, 30, 0, 6},
            {SB_PAGEDOWN, 10, 0, 34},
            {SB_PAGEDOWN, 60, 0, 76},
            {SB_THUMBPOSITION, 10, 50, 50},
            {SB_THUMBPOSITION, 10, -3, 1},
            {SB_TOP, 50, 0, 1},
            {SB_BOTTOM, 5, 0, 76},
            {SB_THUMBTRACK, 10, 50, 10},
            {SB_ENDSCROLL, 10, 50, 10},
    };
    // Each move is held between 1 and 76: page up from 20 gives -4 and ends at 1, page down from
    // 60 gives 84 and ends at 76. SB_THUMBTRACK and SB_ENDSCROLL leave the top line alone, even
    // with a thumb value at hand; the table moves on SB_THUMBPOSITION.
    for (const auto &c : cases)
        EXPECT_EQ(tablescroll::ScrollTopLine(c.code, c.top, c.thumb, 100, 30), c.next)
                << "code " << c.code << " from " << c.top;
    // A window of six rows or fewer still pages forward.
    EXPECT_EQ(tablescroll::ScrollTopLine(SB_PAGEDOWN, 1, 0, 100, 6), 2);
    // Two rows minus six is negative, and the least step of 1 still moves the table down one line.
    EXPECT_EQ(tablescroll::ScrollTopLine(SB_PAGEDOWN, 1, 0, 100, 2), 2);
    // Fewer lines than rows: nowhere to go.
    EXPECT_EQ(tablescroll::ScrollTopLine(SB_LINEDOWN, 1, 0, 10, 30), 1);
    // Here 10 - 30 + 6 is below 1, so the bottom is the same line as the top.
    EXPECT_EQ(tablescroll::ScrollTopLine(SB_BOTTOM, 1, 0, 10, 30), 1);
}

// The page codes move by a single column here, just like the line codes. A ColumnPosition carries
// the first column and the bar's position, and in these cases both must change together.
TEST(TableScroll, HorizontalCodes)
{
    // Nine channels, four columns in view, the bar's range 0 to 6: the last first column is 6.
    const struct
    {
        int code;
        ColumnPosition from;
        int thumb;
        ColumnPosition to;
    } cases[] = {
            {SB_LINELEFT, {0, 0}, 0, {0, 0}},      {SB_LINELEFT, {3, 3}, 0, {2, 2}},
            {SB_PAGELEFT, {3, 3}, 0, {2, 2}},      {SB_LINERIGHT, {5, 5}, 0, {6, 6}},
            {SB_LINERIGHT, {6, 6}, 0, {6, 6}},     {SB_PAGERIGHT, {2, 2}, 0, {3, 3}},
            {SB_THUMBPOSITION, {0, 0}, 4, {4, 4}}, {SB_LEFT, {5, 5}, 0, {0, 0}},
            {SB_RIGHT, {0, 0}, 0, {6, 6}},         {SB_THUMBTRACK, {2, 2}, 5, {2, 2}},
    };
    for (const auto &c : cases) {
        const ColumnPosition next = tablescroll::ScrollColumn(c.code, c.from, c.thumb, 9, 4, 0, 6);
        EXPECT_EQ(next.firstColumn, c.to.firstColumn) << "code " << c.code;
        EXPECT_EQ(next.position, c.to.position) << "code " << c.code;
    }
    // A thumb position from a message names a slot of the page at most.
    EXPECT_EQ(tablescroll::ScrollColumn(SB_THUMBPOSITION, {0, 0}, 20, 9, 4, 0, 6).firstColumn, 8);
    // The upper limit for a thumb is the page's last slot, 8, and not the bar's maximum of 6; a
    // negative thumb is held at 0.
    EXPECT_EQ(tablescroll::ScrollColumn(SB_THUMBPOSITION, {3, 3}, -2, 9, 4, 0, 6).firstColumn, 0);
    // A page narrower than the window: its last column lies below 0 and the table stays at 0.
    for (int code : {SB_RIGHT, SB_LINERIGHT, SB_PAGERIGHT}) {
        // Three channels with nine columns in view make the last first column 3 - 9 + 1 = -5.
        // Moving right must not take up that negative value.
        const ColumnPosition next = tablescroll::ScrollColumn(code, {0, 0}, 0, 3, 9, 0, 0);
        EXPECT_EQ(next.firstColumn, 0) << "code " << code;
        EXPECT_EQ(next.position, 0) << "code " << code;
    }
    EXPECT_EQ(tablescroll::ScrollColumn(SB_RIGHT, {0, 0}, 0, 0, 9, 0, 0).firstColumn, 0);
}

// The index is page * 9 + first + column, so page 2 with first column 3 and column 2 gives 23.
// Page 2 with 7 and 2 would give 27, which belongs to page 3, and is answered with -1. An index
// also has to lie below the fill: 89 is valid for a fill of 90 but not of 89, and a fill of 900
// does not open a page 10.
TEST(TableScroll, TableIndexOfAColumn)
{
    const struct
    {
        int page;
        int first;
        int column;
        int fill;
        int index;
    } cases[] = {
            {0, 0, 0, 90, 0},   {2, 3, 2, 90, 23},  {2, 7, 2, 90, -1},  {0, 0, 0, 0, -1},
            {9, 0, 8, 89, -1},  {9, 0, 8, 90, 89},  {0, -1, 0, 90, -1}, {10, 0, 0, 900, -1},
            {-1, 0, 0, 90, -1}, {9, 0, 8, 900, 89},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tablescroll::TableIndex(c.page, c.first, c.column, c.fill), c.index)
                << c.page << "/" << c.first << "/" << c.column << " fill " << c.fill;
}

TEST(TableScroll, HeadingPositionAndVisibleRows)
{
    // The heading is centred over nine columns of 64 pixels: (576 - 200) / 2 = 188. With the flag
    // set, the two columns scrolled off take away 128, leaving 60. Halves are cut toward zero, so
    // a text of 701 pixels starts at -62.
    EXPECT_EQ(tablescroll::HeadingX(8, 200, 2, true), 60);
    EXPECT_EQ(tablescroll::HeadingX(8, 200, 2, false), 188);
    EXPECT_EQ(tablescroll::HeadingX(8, 201, 0, true), 187);
    EXPECT_EQ(tablescroll::HeadingX(8, 701, 0, false), -62);

    // Below the five heading rows, data row 0 starts at pixel 50. An area ending at 50 still
    // touches it, one ending at 49 does not, and one starting at 61 lies past it.
    EXPECT_TRUE(tablescroll::DataRowVisible(0, 10, 0, 50));
    EXPECT_FALSE(tablescroll::DataRowVisible(0, 10, 0, 49));
    EXPECT_FALSE(tablescroll::DataRowVisible(0, 10, 61, 200));
}

// For one scroll position, holds the numbered page boxes and the window rows that carry a rule.
struct MarkCase
{
    int top;
    int first;
    std::vector<tablescroll::PageMark> marks;
    std::vector<int> rules;
};

TEST(TableScroll, PrintedPagesInView)
{
    // Rows 10 pixels high, columns 64 wide; a box spans 40 rows and the nine columns.
    const MarkCase cases[] = {
            {1, 0, {{1, {0, 20, 576, 420}}, {2, {0, 420, 576, 820}}}, {39, 79}},
            {40, 0, {{2, {0, 30, 576, 430}}, {3, {0, 430, 576, 830}}}, {0, 40, 80}},
            {41, 0, {{2, {0, 20, 576, 420}}, {3, {0, 420, 576, 820}}}, {39, 79}},
            {80, 2, {{3, {-128, 30, 448, 430}}, {4, {-128, 430, 448, 830}}}, {0, 40, 80}},
            {75, 0, {{2, {0, -320, 576, 80}}, {3, {0, 80, 576, 480}}}, {5, 45}},
    };
    for (const MarkCase &c : cases) {
        const std::vector<tablescroll::PageMark> marks
                = tablescroll::PageMarks(c.top, c.first, 10, 8);
        // The loop indexes both lists, so a different number of marks must end the test first.
        ASSERT_EQ(marks.size(), c.marks.size()) << "top " << c.top;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(marks[i].number, c.marks[i].number) << "top " << c.top << " mark " << i;
            EXPECT_EQ(marks[i].box.left, c.marks[i].box.left) << "top " << c.top;
            EXPECT_EQ(marks[i].box.top, c.marks[i].box.top) << "top " << c.top;
            EXPECT_EQ(marks[i].box.right, c.marks[i].box.right) << "top " << c.top;
            EXPECT_EQ(marks[i].box.bottom, c.marks[i].box.bottom) << "top " << c.top;
        }
        EXPECT_EQ(tablescroll::RuleRows(c.top), c.rules) << "top " << c.top;
    }
    // A rule lies on the last pixel of its row: row 0 covers 50 to 59, and row 39 ends at 449.
    EXPECT_EQ(tablescroll::RuleY(0, 10), 59);
    EXPECT_EQ(tablescroll::RuleY(39, 10), 449);
}

} // namespace
