#pragma once

#include <cstdint>
#include <vector>

// The data window's geometry and scrolling arithmetic: how many rows and columns fit, the scroll
// ranges, where each scroll code takes the table, and where the printed pages show (the light
// page numbers behind the rows and the rules under every 40th line). Sizes are in pixels of the
// table font; nothing here knows about windows.
namespace tablescroll {

// Rows above the data: heading, names, units and two clearing rows.
inline constexpr int HeaderRows = 5;
// Lines of one printed page.
inline constexpr int LinesPerPage = 40;
inline constexpr int MaxColumns = 9;

// Whole text rows in the client height, the header rows included.
int VisibleRows(int clientHeight, int lineHeight);
// Table columns that fit, the partly visible one included: 1 to 9.
int VisibleColumns(int clientWidth, int charWidth);

// The last top line: the last line shows in the last row. At least 1.
int VerticalMaximum(std::int32_t lineCount, int visibleRows);
// A page scroll keeps a few rows of the previous page in view, and always moves.
int PageStep(int visibleRows);
// The horizontal scroll range's maximum: the columns of the page that do not fit. At least 0.
int HorizontalMaximum(int channelCount, int clientWidth, int charWidth);

// The top line after a vertical scroll code (scroll_codes.h); never below 1.
std::int32_t ScrollTopLine(int code, std::int32_t topLine, int thumbPosition,
                           std::int32_t lineCount, int visibleRows);

struct ColumnPosition
{
    int firstColumn = 0; // slot in the leftmost column
    int position = 0; // thumb position of the horizontal bar
};

// The first column and the horizontal position after a horizontal scroll code, for a page of
// channelCount channels with the horizontal range rangeMin to rangeMax. The first column stays
// within the page's slots (0 to channelCount - 1; 0 for an empty page).
ColumnPosition ScrollColumn(int code, ColumnPosition current, int thumbPosition, int channelCount,
                            int visibleColumns, int rangeMin, int rangeMax);

// The entry of the display table that column `column` of the table shows on `page` (0 to 9),
// or -1 when nothing is shown there: its slot lies beyond the group or the entry beyond the
// table fill.
int TableIndex(int page, int firstColumn, int column, std::int32_t fill);

// The heading's left edge: centred over the nine columns, moved with the columns when the
// window has a frame (and so a horizontal scroll bar).
int HeadingX(int charWidth, int textWidth, int horzPosition, bool hasFrame);

// A data row r (0 for the first under the header) is drawn when it reaches into the client.
bool DataRowVisible(int row, int lineHeight, int clientTop, int clientBottom);

struct Box
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A printed page's number, centred in the box of the 40 rows it spans.
struct PageMark
{
    int number = 0;
    Box box;
};

// The page numbers behind the rows shown from topLine on (at most two pages are in view).
std::vector<PageMark> PageMarks(std::int32_t topLine, int firstColumn, int lineHeight,
                                int charWidth);

// The data rows (0 for the first under the header) that show a line whose number is a multiple
// of 40, the last line of a printed page; the rule goes under each of them.
std::vector<int> RuleRows(std::int32_t topLine);
// The rule's y under data row `row`.
int RuleY(int row, int lineHeight);

} // namespace tablescroll
