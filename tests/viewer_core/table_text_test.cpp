/*
 * Checks the fixed-width text of the data table: heading and comment rows, the rows of names and
 * units, single values and whole data rows. CellText formats one value, and DataRow places such
 * texts so that each ends at its column's right edge, eight characters per column. Values wider
 * than a column are the hard case, and several tests pin down what they may cover and where they
 * are cut.
 */
#include "viewer/core/table_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using tabletext::HeaderCell;
using tabletext::RowCell;

// The name stands between two dashed runs, each with its own blank, so an empty name leaves two
// blanks. The byte 0xE9 must pass through unchanged, as the rows are made of single bytes and not
// of UTF-8.
TEST(TableText, HeadingAndCommentRows)
{
    EXPECT_EQ(tabletext::HeadingText("Group 1"),
              "-------------------- Group 1 --------------------");
    EXPECT_EQ(tabletext::HeadingText(""), "--------------------  --------------------");
    EXPECT_EQ(tabletext::CommentRow("Full-load \xE9tape"), "Comment: Full-load \xE9tape");
    EXPECT_EQ(tabletext::CommentRow(""), "Comment: ");
}

TEST(TableText, NamesAndUnitsRows)
{
    // The flag marks an empty column. It still takes up room as blanks in both rows, so that later
    // names do not move into its place, and nothing is padded after the last name.
    const std::vector<HeaderCell> cells = {
            {false, "RPM", "rpm"},
            {true, "", ""},
            {false, "Torque", "Nm"},
    };
    const tabletext::HeaderRows rows = tabletext::HeaderLines(cells);
    EXPECT_EQ(rows.names,
              "  RPM        "
              "  Torque");
    EXPECT_EQ(rows.units,
              "  rpm        "
              "  Nm");
    EXPECT_EQ(tabletext::HeaderLines({}).names, "");
}

// Texts are padded on the left to five characters but may grow wider, as -99999.0 does. 99999 is
// still written out, while 123456 changes to an exponent with two digits, whatever decimals were
// asked for.
TEST(TableText, CellTexts)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float value;
        int decimals;
        const char *text;
    } cases[] = {
            {123456.0f, 2, "1.2e+05"},  {-123456.0f, 0, "-1.2e+05"}, {-5.5f, 1, " -5.5"},
            {3.14159f, 2, " 3.14"},     {0.0f, 0, "    0"},          {99999.0f, 0, "99999"},
            {-99999.0f, 1, "-99999.0"}, {12.5f, 3, "12.500"},        {nan, 2, "  nan"},
            {inf, 2, "  inf"},          {-inf, 0, " -inf"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tabletext::CellText(c.value, c.decimals), c.text)
                << c.value << " with " << c.decimals << " decimals";
    // A format byte's decimals can be anything up to 255.
    const std::string many = tabletext::CellText(1.0f, 255);
    // One digit, the point and 255 decimals make 257 characters, so the text must not depend on a
    // small fixed buffer.
    EXPECT_EQ(many.size(), 257u);
    EXPECT_EQ(many.substr(0, 4), "1.00");
}

TEST(TableText, DataRowPlacesEachValueAtTheEndOfItsColumn)
{
    // A RowCell is column, value and decimals. Column 1 has no cell and stays blank. The row is
    // three times eight characters plus six at the end, 30 in all.
    const std::vector<RowCell> cells = {{0, 1.5f, 1}, {2, -5.5f, 1}};
    EXPECT_EQ(tabletext::DataRow(cells, 3),
              "     1.5"
              "        "
              "    -5.5"
              "      ");
    // Nine columns end after 78 characters, the last value at 71.
    const std::string nine = tabletext::DataRow(std::vector<RowCell> {{8, 42.0f, 0}}, 9);
    EXPECT_EQ(nine.size(), 78u);
    EXPECT_EQ(nine.substr(64, 8), "      42");
    // The two digits of 42 take positions 70 and 71, the end of the ninth column.
    EXPECT_EQ(nine.find_first_not_of(' '), 70u);
}

// 12345.5 with six decimals is twelve characters. Ending at position 8 it would start at -4, so
// its first four are dropped; ending at 16 it starts at 4 and overwrites the 1 that column 0 had
// placed at position 7.
TEST(TableText, LongValuesReachLeftButNeverBeforeTheRow)
{
    // Twelve characters: in column 0 only the last eight are written.
    EXPECT_EQ(tabletext::DataRow(std::vector<RowCell> {{0, 12345.5f, 6}}, 1), "5.500000      ");
    // In column 1 the value covers column 0 from position 4.
    EXPECT_EQ(tabletext::DataRow(std::vector<RowCell> {{0, 1.0f, 0}, {1, 12345.5f, 6}}, 2),
              "    12345.500000      ");
    // 255 decimals do not overrun anything; the row keeps its length.
    const std::string row = tabletext::DataRow(std::vector<RowCell> {{8, 1.0f, 255}}, 9);
    EXPECT_EQ(row.size(), 78u);
    // Of the 257 characters the last 72 fit before the column's end, and all of these are
    // decimals, hence zeros.
    EXPECT_EQ(row.substr(0, 72), std::string(72, '0'));
    // Columns beyond the visible ones are left out.
    EXPECT_EQ(tabletext::DataRow(std::vector<RowCell> {{3, 7.0f, 0}, {-1, 7.0f, 0}}, 2),
              std::string(22, ' '));
}

} // namespace
