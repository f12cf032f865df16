#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The comma separated text export of a test: bytes only, no files and no library. The layout is
// what users' spreadsheets and macros read, so it is fixed to the byte: a heading line "Line,"
// with each column's name and a comma, a units line "no," with each column's units and a
// comma, one line per test line (its number, a comma, then each value with the column's
// decimals and a comma; or "Comment: " and the comment's text; or the number and a comma
// alone), and one end-of-file byte 0x1A without a line end. Every line ends with CR LF. Names,
// units and comments are written as they are, except that a CR or LF inside one becomes a
// blank, so a text can never break the line structure.
namespace csv {

inline constexpr char EndOfFileMark = '\x1A';
inline constexpr std::string_view LineEnd = "\r\n";

struct Column
{
    std::string name;
    std::string units;
    int decimals = 0; // 0 to 255
};

// Each finished line is handed to the sink whole, in one call; false from the sink is a failed
// write, after which the writer writes nothing more.
using Sink = std::function<bool(std::string_view bytes)>;

class CsvWriter
{
public:
    CsvWriter(std::vector<Column> columns, Sink sink);

    // The heading and units lines.
    bool WriteHeadings();
    // A data line: number, then one value per column (extra values are ignored, missing ones
    // are written as 0 with the column's decimals).
    bool WriteDataLine(std::int32_t number, std::span<const double> values);
    bool WriteCommentLine(std::string_view text);
    // A line the library could not make current: its number and a comma alone.
    bool WriteBareLine(std::int32_t number);
    // The end-of-file mark.
    bool Finish();

    bool Failed() const { return failed_; }
    const std::vector<Column> &Columns() const { return columns_; }

private:
    bool Emit();

    std::vector<Column> columns_;
    Sink sink_;
    std::string line_;
    bool failed_ = false;
};

// A value as the C format "%.*f" writes it in the C locale, decimals clamped to 0 to 255.
void AppendFixed(std::string &out, double value, int decimals);
// The text with every CR and LF replaced by a blank.
void AppendField(std::string &out, std::string_view text);

} // namespace csv
