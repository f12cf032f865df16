/*
 * Turns window sizes, scroll codes and line numbers into table positions. It keeps no state: the
 * current position comes in as an argument and the new one is returned. Vertical scrolling takes
 * its limits from VerticalMaximum and PageStep, which both allow for the header rows. Horizontal
 * sizes rest on columnPixels, and PageMarks and RuleRows both start from the top line's place
 * within its printed page.
 */
#include "viewer/core/table_scroll.h"

#include "viewer/core/scroll_codes.h"

#include <algorithm>

namespace tablescroll {

namespace {

int columnPixels(int charWidth)
{
    // A column is eight characters wide. The result is at least 8, so callers can divide by it.
    return 8 * std::max(charWidth, 1);
}

// The top line can come from a thumb position; stay clear of overflow in the arithmetic.
std::int32_t clampLine(std::int64_t line)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(line, 1, INT32_MAX));
}

} // namespace

int VisibleRows(int clientHeight, int lineHeight)
{
    return std::max(clientHeight, 0) / std::max(lineHeight, 1);
}

int VisibleColumns(int clientWidth, int charWidth)
{
    // At 8 pixels a character a column takes 64, so a width of 200 holds three whole columns and
    // part of a fourth: 4.
    return std::min(std::max(clientWidth, 0) / columnPixels(charWidth) + 1, MaxColumns);
}

int VerticalMaximum(std::int32_t lineCount, int visibleRows)
{
    return clampLine(std::int64_t(lineCount) - visibleRows + HeaderRows + 1);
}

int PageStep(int visibleRows)
{
    // 25 visible rows hold 20 data rows and give a step of 19.
    return std::max(1, visibleRows - HeaderRows - 1);
}

int HorizontalMaximum(int channelCount, int clientWidth, int charWidth)
{
    // Only whole columns count as fitting here, unlike in VisibleColumns: 9 channels in 200 pixels
    // at 64 a column leave 6.
    return std::max(0, channelCount - std::max(clientWidth, 0) / columnPixels(charWidth));
}

std::int32_t ScrollTopLine(int code, std::int32_t topLine, int thumbPosition,
                           std::int32_t lineCount, int visibleRows)
{
    const std::int64_t maximum = VerticalMaximum(lineCount, visibleRows);
    const std::int64_t step = PageStep(visibleRows);
    const std::int64_t top = topLine;
    // Codes without a case below, such as SB_THUMBTRACK and SB_ENDSCROLL, keep the current line.
    std::int64_t next = top;
    switch (code) {
    case scroll::SB_LINEUP:
        next = std::max<std::int64_t>(top - 1, 1);
        break;
    case scroll::SB_LINEDOWN:
        next = std::min(top + 1, maximum);
        break;
    case scroll::SB_PAGEUP:
        next = std::max<std::int64_t>(top - step, 1);
        break;
    case scroll::SB_PAGEDOWN:
        next = std::min(top + step, maximum);
        break;
    case scroll::SB_THUMBPOSITION:
        next = thumbPosition;
        break;
    case scroll::SB_TOP:
        next = 1;
        break;
    case scroll::SB_BOTTOM:
        next = maximum;
        break;
    default:
        break;
    }
    return clampLine(next);
}

ColumnPosition ScrollColumn(int code, ColumnPosition current, int thumbPosition, int channelCount,
                            int visibleColumns, int rangeMin, int rangeMax)
{
    // visibleColumns includes a partly visible column, hence the 1 added: 9 channels with 4
    // visible give 6, so slots 6 to 8 show whole.
    const int last = channelCount - visibleColumns + 1;
    ColumnPosition next = current;
    switch (code) {
    // A page code moves one column, just as a line code does. The column and the thumb position
    // step separately, each against its own limit.
    case scroll::SB_LINELEFT:
    case scroll::SB_PAGELEFT:
        next.firstColumn = std::max(current.firstColumn - 1, 0);
        next.position = current.position > rangeMin ? current.position - 1 : rangeMin;
        break;
    case scroll::SB_LINERIGHT:
    case scroll::SB_PAGERIGHT:
        next.firstColumn = current.firstColumn < last ? current.firstColumn + 1 : last;
        next.position = std::min(current.position + 1, rangeMax);
        break;
    case scroll::SB_THUMBPOSITION:
        next.firstColumn = thumbPosition;
        next.position = thumbPosition;
        break;
    case scroll::SB_LEFT:
        next.firstColumn = 0;
        next.position = 0;
        break;
    case scroll::SB_RIGHT:
        next.firstColumn = last;
        next.position = rangeMax;
        break;
    default:
        break;
    }
    // A page narrower than the window gives a last column below 0, and a thumb position can be
    // anything a message carried; the first column always names a slot of the page.
    next.firstColumn = std::clamp(next.firstColumn, 0, std::max(0, channelCount - 1));
    return next;
}

int TableIndex(int page, int firstColumn, int column, std::int32_t fill)
{
    const int slot = firstColumn + column;
    // Without the slot check a column past the ninth would show an entry of the next page.
    if (page < 0 || page >= 10 || slot < 0 || slot >= MaxColumns)
        return -1;
    // Pages lie one after another, nine entries each: page 2, slot 3 is entry 21, shown only when
    // fill is at least 22.
    const int index = MaxColumns * page + slot;
    return index < std::min<std::int32_t>(fill, 10 * MaxColumns) ? index : -1;
}

int HeadingX(int charWidth, int textWidth, int horzPosition, bool hasFrame)
{
    // 72 is nine columns of eight characters. With 8-pixel characters, a 200-pixel text starts at
    // 188.
    const int x = (72 * charWidth - textWidth) / 2;
    return hasFrame ? x - horzPosition * columnPixels(charWidth) : x;
}

bool DataRowVisible(int row, int lineHeight, int clientTop, int clientBottom)
{
    // Compares the row's lower edge with the client's top and its upper edge with the bottom; a
    // row that just touches either still counts.
    return (row + HeaderRows + 1) * lineHeight >= clientTop
            && (row + HeaderRows) * lineHeight <= clientBottom;
}

std::vector<PageMark> PageMarks(std::int32_t topLine, int firstColumn, int lineHeight,
                                int charWidth)
{
    std::vector<PageMark> marks;
    const int m = topLine % LinesPerPage;
    const int b = MaxColumns - firstColumn;
    const int pageOfTop
            = static_cast<int>((std::int64_t(topLine) + LinesPerPage - 1) / LinesPerPage);
    for (int k = 0; k < 2; ++k) {
        // The rows left of the top line's page, then the whole next page.
        const int rows = LinesPerPage - m + LinesPerPage * k;
        if (rows <= 0)
            continue;
        PageMark mark;
        mark.number = pageOfTop + k + (m == 0 ? 1 : 0);
        // This comes to minus firstColumn columns, so the box keeps its nine-column width and
        // slides left with the table.
        mark.box.left = (b - MaxColumns) * columnPixels(charWidth);
        mark.box.right = b * columnPixels(charWidth);
        mark.box.bottom = (rows + 3) * lineHeight;
        mark.box.top = mark.box.bottom - LinesPerPage * lineHeight;
        marks.push_back(mark);
    }
    return marks;
}

std::vector<int> RuleRows(std::int32_t topLine)
{
    std::vector<int> rows;
    const int m = topLine % LinesPerPage;
    for (int k = -1; k <= 1; ++k) {
        const int row = LinesPerPage * k + LinesPerPage - m;
        if (row >= 0)
            rows.push_back(row);
    }
    return rows;
}

int RuleY(int row, int lineHeight)
{
    // The last pixel line inside the row: with 16-pixel lines, row 0 covers 80 to 95 and its rule
    // is at 95.
    return (row + HeaderRows + 1) * lineHeight - 1;
}

} // namespace tablescroll
