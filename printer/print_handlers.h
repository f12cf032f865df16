#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class MX610;

// The data a test report shows besides its table cells, collected once per print run through
// the interface library: the report heading lines, the specification values (the constants)
// and the statistics of the printed channels. Each handler is filled completely when it is
// built; afterwards it only answers.

// An index at or beyond a handler's count.
class IndexOutOfRange : public std::exception
{
public:
    const char *what() const noexcept override;
};

// The library is not bound, or it holds no data header for the data source asked for.
class UnInitializedDLL : public std::exception
{
public:
    const char *what() const noexcept override;
};

// A data source other than the live data (0) or the loaded test (1).
class InvalidBufferDLL : public std::exception
{
public:
    const char *what() const noexcept override;
};

// The report heading lines "Header 1" to "Header 5" of the suite's common settings. Line 0 is
// the title; the subtitles are the filled lines among "Header 2" to "Header 5", in their order,
// so that an empty line in between does not hide a filled one after it.
class CHeadingHandler
{
public:
    static constexpr std::uint32_t LineCount = 5;
    static constexpr std::uint32_t BufferSize = 500;

    explicit CHeadingHandler(const MX610 &library);

    // The number of subtitle lines, 0 to 4.
    std::uint32_t SubTitleCount() const { return m_subTitleCount; }
    const std::string &TitleLine() const { return m_lines[0]; }
    // Line 0 is the title, lines 1 to SubTitleCount() the subtitles, later lines are empty;
    // IndexOutOfRange beyond line 4.
    const std::string &Line(std::uint32_t index) const;

private:
    std::uint32_t m_subTitleCount = 0;
    std::array<std::string, LineCount> m_lines;
};

// One constant of a test: its name and units without surrounding blanks, and its value in the
// channel's number format.
struct TSpec
{
    std::string name;
    std::string units;
    std::string value;
};

// The valid constants (channels 77 to 99) of the live data (source 0) or of the loaded test
// (source 1), sorted by name ignoring case.
class CSpecHandler
{
public:
    static constexpr std::uint16_t FirstConstant = 77;
    static constexpr std::uint16_t LastConstant = 99;

    // InvalidBufferDLL for another source; UnInitializedDLL when the library is not bound or
    // has no data header for the source.
    CSpecHandler(const MX610 &library, std::int32_t dataSource);

    std::int32_t DataSource() const { return m_dataSource; }
    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_specs.size()); }
    // IndexOutOfRange for an index not below Count().
    const std::string &Name(std::uint32_t index) const;
    const std::string &Units(std::uint32_t index) const;
    const std::string &Value(std::uint32_t index) const;

private:
    const TSpec &at(std::uint32_t index) const;

    std::int32_t m_dataSource = 1;
    std::vector<TSpec> m_specs;
};

// The statistics of one channel over the range. The average's text is formatted from the
// double; the minimum's and maximum's from the float channel value each of them is, as its cell
// shows it.
struct TStat
{
    std::uint16_t channel = 0;
    double average = 0.0; // the sum while counting
    double minimum = 0.0;
    double maximum = 0.0;
    std::string averageText = "---";
    std::string minimumText = "---";
    std::string maximumText = "---";
};

// Average, minimum and maximum of each channel of a group over a range of recorded lines of
// the loaded test (lines count from 1). Only data lines count: comment lines and lines the
// library cannot give are left out. Building it moves the library's current loaded frame.
class CStatHandler
{
public:
    // A range that is inverted, starts before line 1 or reaches beyond the loaded lines
    // becomes the whole test, 1 to the loaded line count (1 to 0 for a test without lines,
    // whose statistics are then all 0). UnInitializedDLL when the library is not bound or holds
    // no header for the loaded test.
    CStatHandler(const MX610 &library, const std::vector<std::uint16_t> &channels,
                 std::int64_t first, std::int64_t last);

    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_stats.size()); }
    std::uint32_t First() const { return m_first; }
    std::uint32_t Last() const { return m_last; }
    // The data lines the statistics were taken over.
    std::uint32_t DataLines() const { return m_dataLines; }
    // IndexOutOfRange for an index not below Count().
    const TStat &Stat(std::uint32_t index) const;
    const std::string &AverageText(std::uint32_t index) const { return Stat(index).averageText; }
    const std::string &MinimumText(std::uint32_t index) const { return Stat(index).minimumText; }
    const std::string &MaximumText(std::uint32_t index) const { return Stat(index).maximumText; }

private:
    void compute(const MX610 &library);

    std::uint32_t m_first = 1;
    std::uint32_t m_last = 0;
    std::uint32_t m_dataLines = 0;
    std::vector<TStat> m_stats;
};
