#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The texts of the data window's table: the heading, the names and units rows, a data row and a
// comment row. Texts are the suite's Windows-1252 bytes; nothing here knows about windows.
namespace tabletext {

// Every table column is this many characters wide.
inline constexpr int ColumnChars = 8;

// "-------------------- <name> --------------------"
std::string HeadingText(std::string_view groupName);

// One shown column of the header: an empty slot, or a channel with its name and units.
struct HeaderCell
{
    bool empty = true;
    std::string name;
    std::string units;
};

struct HeaderRows
{
    std::string names;
    std::string units;
};

// The names and units rows for the shown columns, left to right: an empty slot takes eight
// blanks in both, a channel two blanks and its name (units).
HeaderRows HeaderLines(std::span<const HeaderCell> cells);

// A channel value as a cell shows it: two significant digits in exponent form above 99999 in
// magnitude, else the channel's decimals in a field of at least five.
std::string CellText(float value, int decimals);

// One value of a data row: the table column it stands in (0 for the leftmost shown column).
struct RowCell
{
    int column = 0;
    float value = 0.0f;
    int decimals = 0;
};

// A data row of visibleColumns columns: each value ends at the last character of its column
// (a longer one reaches into the columns on its left; nothing left of the row is written), and
// the row is cut after 8n + 6 characters.
std::string DataRow(std::span<const RowCell> cells, int visibleColumns);

// "Comment: <text>"
std::string CommentRow(std::string_view comment);

// A run of blanks, for the rows that clear the space they stand in.
std::string Blanks(int count);

} // namespace tabletext
