#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// The common range of a reference channel over the tests to be averaged, and the line on which
// each test enters it. The values come from the interface library's loaded test (each test is
// loaded in turn), through ReferenceSource, so this file links no library and tests can feed
// values by hand.
namespace average {

inline constexpr std::size_t MaxFiles = 10;

// What the averaging command fills and the averaging reads.
struct AverageParams
{
    std::int16_t fileCount = 0; // 2 to 10
    std::int16_t referenceChannel = 0;
    float rangeMinimum = 0.0f;
    float rangeMaximum = 0.0f;
    float interval = 0.0f; // |step| of the reference channel between two data lines
};

// The per-file first lines of the common range, indexes from 0 among all of the file's lines.
using StartLines = std::array<std::int32_t, MaxFiles>;

// The library's loaded test as the range scan reads it.
struct ReferenceSource
{
    // QKLoadStoredData(path, 0): 0 when the file is now the loaded test.
    std::function<std::int32_t(const std::string &path)> load;
    // The loaded test's line count, comment lines included.
    std::function<std::int32_t()> lineCount;
    // QKLoadStoredDataFrame(line from 1, 0): 0 a data line, -1 a comment line, else a failure.
    std::function<std::int32_t(std::int32_t line)> loadFrame;
    // QKGetChannelValue(1, channel) of the current frame.
    std::function<float(std::uint16_t channel)> value;
};

enum RangeCode : int {
    RangeUsable = 0,
    RangeUneven = 1,
    RangeNone = 2,
    RangeLoadError = 3,
};
// The texts of the codes above ("No error." for 0); empty for other codes.
std::string_view RangeErrorText(int code);

// Scans every file's data lines (comment lines are skipped) for the reference channel's range
// and step. The step comes from file 1's first two data lines; every step of every file must
// equal it, so a file that runs the other way is uneven. The range is the overlap of the
// files' ranges; each file's start line is its first data line inside it, and the files must
// enter it on the same reference value, else their lines would be averaged out of step.
// Answers RangeNone when file 1 has fewer than two data lines, the overlap is empty or the
// files do not line up, else RangeUneven for an uneven step, else RangeUsable. RangeLoadError
// when a file cannot be loaded or a frame gives an answer other than data or comment.
// params.rangeMinimum, rangeMaximum and interval (the step's magnitude) are filled whenever
// the files could be scanned; start only on RangeUsable.
int FindCommonReferenceRange(std::span<const std::string> paths, std::uint16_t channel,
                             const ReferenceSource &source, AverageParams &params,
                             StartLines &start);

} // namespace average
