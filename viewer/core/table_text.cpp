#include "viewer/core/table_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tabletext {

namespace {

// The C library's own conversion, without a fixed buffer: the decimals come from a data file's
// channel format, up to 255 of them.
template<typename... Args>
std::string format(const char *pattern, Args... args)
{
    const int size = std::snprintf(nullptr, 0, pattern, args...);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// The row buffer of the table: longer than nine columns and any value placed in them.
constexpr int RowBufferChars = 499;

} // namespace

std::string HeadingText(std::string_view groupName)
{
    const std::string dashes(20, '-');
    std::string text = dashes;
    text += ' ';
    text += groupName;
    text += ' ';
    text += dashes;
    return text;
}

HeaderRows HeaderLines(std::span<const HeaderCell> cells)
{
    HeaderRows rows;
    for (const HeaderCell &cell : cells) {
        if (cell.empty) {
            rows.names += Blanks(ColumnChars);
            rows.units += Blanks(ColumnChars);
        } else {
            rows.names += "  " + cell.name;
            rows.units += "  " + cell.units;
        }
    }
    return rows;
}

std::string CellText(float value, int decimals)
{
    const double shown = value;
    // NaN is not above the limit and prints as "nan" through "%f"; infinities are and print
    // as "inf" through "%g": the C library's spellings, kept as the table has always shown them.
    if (std::fabs(shown) > 99999.0)
        return format("%5.2g", shown);
    return format("%5.*f", std::clamp(decimals, 0, 255), shown);
}

std::string DataRow(std::span<const RowCell> cells, int visibleColumns)
{
    std::string row = Blanks(RowBufferChars);
    for (const RowCell &cell : cells) {
        if (cell.column < 0 || cell.column >= visibleColumns)
            continue;
        const std::string text = CellText(cell.value, cell.decimals);
        const int last = ColumnChars * cell.column + ColumnChars - 1;
        const int length = static_cast<int>(text.size());
        for (int i = 0; i < length; ++i) {
            const int at = last - (length - 1) + i;
            if (at >= 0 && at < RowBufferChars)
                row[at] = text[i];
        }
    }
    const int end = std::clamp(ColumnChars * visibleColumns + 6, 0, RowBufferChars);
    row.resize(static_cast<std::size_t>(end));
    return row;
}

std::string CommentRow(std::string_view comment)
{
    std::string text = "Comment: ";
    text += comment;
    return text;
}

std::string Blanks(int count)
{
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ' ');
}

} // namespace tabletext
