/*
 * Builds each line of the export in one reused string and hands it whole to the sink. The methods
 * for headings, test lines and the closing mark fill that string and end in Emit, which calls the
 * sink and remembers a failure. Nothing here checks the order of calls, so the caller must ask for
 * the headings first and the closing mark last.
 */
#include "processing/csv_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace csv {

namespace {

// The longest "%.*f" of a double: 309 integer digits, a sign, a point and 255 decimals.
constexpr std::size_t FixedBufferSize = 600;

} // namespace

void AppendFixed(std::string &out, double value, int decimals)
{
    const int precision = std::clamp(decimals, 0, 255);
    std::array<char, FixedBufferSize> buffer;
    if (std::isfinite(value)) {
        // to_chars in fixed form is defined as printf's "%.*f" in the C locale, without the
        // locale and the format parsing.
        const std::to_chars_result result
                = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                std::chars_format::fixed, precision);
        // The longest result, 1 + 309 + 1 + 255 = 566 characters, fits the buffer, so finite
        // values leave here.
        if (result.ec == std::errc()) {
            out.append(buffer.data(), result.ptr);
            return;
        }
    }
    // Infinities and NaNs, spelled as printf spells them.
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.*f", precision, value);
    // snprintf answers the length it wanted, which may exceed what it stored; a negative answer is
    // an error and adds nothing.
    if (length > 0)
        out.append(buffer.data(), std::min<std::size_t>(std::size_t(length), buffer.size() - 1));
}

void AppendField(std::string &out, std::string_view text)
{
    // Only the part added here is cleaned, so separators already in out survive; "A\r\nB" becomes
    // "A", two blanks, "B".
    const std::size_t start = out.size();
    out.append(text);
    std::replace_if(
            out.begin() + std::ptrdiff_t(start), out.end(),
            [](char c) { return c == '\r' || c == '\n'; }, ' ');
}

CsvWriter::CsvWriter(std::vector<Column> columns, Sink sink)
    : columns_(std::move(columns))
    , sink_(std::move(sink))
{
    line_.reserve(64 + columns_.size() * 16);
}

bool CsvWriter::Emit()
{
    if (failed_)
        return false;
    // An empty sink counts as a failed write, since calling it would throw.
    if (!sink_ || !sink_(line_))
        failed_ = true;
    line_.clear();
    return !failed_;
}

bool CsvWriter::WriteHeadings()
{
    line_ = "Line,";
    for (const Column &column : columns_) {
        AppendField(line_, column.name);
        line_ += ',';
    }
    line_ += LineEnd;
    if (!Emit())
        return false;
    line_ = "no,";
    for (const Column &column : columns_) {
        AppendField(line_, column.units);
        line_ += ',';
    }
    line_ += LineEnd;
    return Emit();
}

bool CsvWriter::WriteDataLine(std::int32_t number, std::span<const double> values)
{
    // After a failure Emit returns before its own clear, and this method only appends, so without
    // this the text would pile up.
    line_.clear();
    std::array<char, 16> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    line_.append(digits.data(), end);
    line_ += ',';
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        AppendFixed(line_, c < values.size() ? values[c] : 0.0, columns_[c].decimals);
        line_ += ',';
    }
    line_ += LineEnd;
    return Emit();
}

bool CsvWriter::WriteCommentLine(std::string_view text)
{
    line_ = "Comment: ";
    AppendField(line_, text);
    line_ += LineEnd;
    return Emit();
}

bool CsvWriter::WriteBareLine(std::int32_t number)
{
    line_ = std::to_string(number);
    line_ += ',';
    line_ += LineEnd;
    return Emit();
}

bool CsvWriter::Finish()
{
    line_.assign(1, EndOfFileMark);
    return Emit();
}

} // namespace csv
